#pragma once
// Plain file operations of the file layer. Every operation resolves its paths with
// set_path_to_full first and reports by result code (0, an errno value or a code of
// FILE_errors.h); none raises an alert. error_str gives the sentence for a code.
#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

#include "FILE_errors.h"
#include "FILE_paths.h"

// Creates one folder (mode 0755; its parent must exist); one trailing '/' is dropped.
// 0 or errno (17 when it exists, 2 when the parent is missing). Any thread.
int make_folder(const std::string& path);
// True when a make_folder code is a failure worth reporting (neither 0 nor EEXIST).
bool show_make_dir_err(int code);

// True for the errors of a look at a folder's path that mean the folder met there before is not
// there any more: nothing (or no folder) at the path, or its file system gone. Any thread.
bool FILE_identity_lost(int err);

// Removes one entry: a path ending in '/' names an empty folder (rmdir), anything else is
// unlinked (a link itself, never its target). 2 for an empty path; 0 or errno. Any thread.
int delete_file(const std::string& path);
// The folders below one open folder (a copy being installed into) as a pass meets them. A
// folder is matched as the path rules match it (its exact spelling when that entry exists, else
// the first entry of its parent equal to it without regard to ASCII case) and opened relative to
// its parent, one component at a time, following a link or crossing a mount point that stands
// there: the identity (device and inode) of each folder as the pass first opens it is recorded,
// keyed by its path below the base as matched. That first meeting is the user's arrangement (a
// folder moved to another disk and linked back, a disk mounted there), and later opens follow
// it; a folder whose identity differs at a later open or check (replaced, turned into a link,
// mounted over, unmounted, removed) is replaced: from then on nothing is opened through it, and
// it is kept as the first replaced folder. Spellings are kept once matched, so a folder is read
// for a case variant once, not for every file. A folder met before is reached again by its path
// as matched and compared as a whole (open and check), so its cost does not grow with its depth;
// only a folder seen changed is looked at one level at a time again, to find which folder on
// its way it was. (A folder on the way replaced while the folder met still stands at its path
// through it, moved into the new one, is thus found by check_all rather than by open or check;
// what is placed meanwhile lands in the folder met.) Serves one base folder; any thread, and
// threads looking up folders met before share the walk's lock (only a first meeting or a change
// takes it alone).
class folder_walk {
 public:
  // Opens the folder rel below base ("" for base itself, else ending in '/') as above, and sets
  // fd (the caller's to close). With matched, gets rel as matched. Returns 0;
  // err_folder_replaced for a folder recorded before that is not there as recorded (or was
  // replaced before); EINVAL for an empty, "." or ".." component; else the errno of the failed
  // open (ENOENT for a folder on the way that does not exist and was never met).
  int open(int base, const std::string& rel, int& fd, std::string* matched = nullptr);
  // Records the folder rel below base (and the folders on its way), as open does, without
  // keeping it open. 0 or open's code.
  int meet(int base, const std::string& rel);
  // 0 while every recorded folder on the way to rel (rel itself included) is still at its path
  // as recorded (a stat through the base, links followed); err_folder_replaced otherwise, with
  // the folder kept as replaced. A folder that cannot be looked at for another reason (no
  // permission) is not taken for replaced.
  int check(int base, const std::string& rel);
  // check for every recorded folder. Returns replaced().
  std::string check_all(int base);
  // The first folder seen replaced (its path below the base as matched, ending in '/'), or "".
  std::string replaced() const;
  // One folder met (as matched) on each file system other than dev that the recorded folders
  // lie on: a folder linked to another disk, or a disk mounted inside.
  std::vector<std::string> one_per_other_device(dev_t dev) const;
  // Forgets a folder that its pass removed itself (rel ending in '/', as matched), and every
  // folder below it.
  void forget(const std::string& rel);

 private:
  struct identity {
    dev_t dev;
    ino_t ino;
  };
  // The spelling of the folder asked as rel, as matched; "" when not matched yet.
  std::string matched_of(const std::string& rel) const;
  // The folder asked as rel as matched, and its identity as met, while no folder has been seen
  // replaced; false when rel was never opened (or once one was seen replaced).
  bool met(const std::string& rel, std::string& matched, identity& id) const;
  // Compares (or records) the identity st of the folder matched; err_folder_replaced or 0.
  int note(const std::string& matched, const struct stat& st);
  int mark_replaced(const std::string& matched);

  mutable std::shared_mutex mu_;
  std::map<std::string, identity> ids_;              // folder as matched -> identity
  std::map<std::string, std::string> spelling_;   // folder as asked -> as matched
  std::set<std::string> replaced_set_;
  std::string replaced_;
};

// Opens the folder rel below base one component at a time as folder_walk::open does, through
// walk when given (which then records and compares), else matching and following only. Any
// thread.
int FILE_open_folder_at(int base, const std::string& rel, int& fd, folder_walk* walk = nullptr,
                        std::string* matched = nullptr);

// make_folder for the folder rel below the open folder base (with or without a final '/'):
// its parent is opened by FILE_open_folder_at (each folder on the way matched without regard to
// case, a link or mount point there followed), and the folder is made in that very parent, never
// through a path, under the spelling of an entry already there in another letter case. matched
// (when given) gets rel as matched (as asked when a folder on the way could not be opened),
// without a final '/'. 0, EEXIST when it is there already,
// else errno (ENOENT for a folder on the way that is missing). Any thread.
int FILE_make_folder_at(int base, const std::string& rel, std::string* matched = nullptr);

// delete_file for the entry at rel below the open folder base (rel ends in '/' for an empty
// folder): reached from that descriptor, never through a path, so it is removed from that very
// folder even when another folder has taken its path since. The folders on the way are opened
// by FILE_open_folder_at (through walk when given): each matched without regard to case, a link
// or mount point there followed as the pass first met it, and one replaced since refused
// (err_folder_replaced; nothing is removed); a link in place of the entry itself is removed as a
// link. A folder removed is forgotten by walk. 0 or errno (ENOENT for a missing entry or folder
// on the way). Any thread.
int delete_file_at(int base, const std::string& rel, folder_walk* walk = nullptr);
// Whether a failed deletion is shown to the user: never (callers log it instead).
bool show_del_err(int code);

// True when the path names a folder (links followed); one trailing '/' is dropped. Any thread.
bool dir_exists(const std::string& path);
// True when the path exists and is not a folder (links followed). Any thread.
bool file_exists(const std::string& path);

// Writes all n bytes to fd, going on after partial writes and interrupted calls. Returns 0 or
// errno; ENOSPC when a write takes nothing (the medium is full). Any thread.
int write_all(int fd, const char* buf, size_t n);

// Copies one file: 0; 2 when the source cannot be opened or the copy cannot be created;
// err_not_regular_file when the source is a named pipe, device or socket (opening never waits);
// EINVAL when source and destination are the same file (nothing is touched); otherwise the errno
// of the failing read, write, close or rename (for a full disk, ENOSPC). The copy is written under
// a new hidden name in the destination's folder (O_EXCL|O_NOFOLLOW) and renamed over the
// destination only when complete, so a link standing there is replaced, never written through,
// and a failed copy leaves the old destination as it was; only the unfinished copy is removed,
// and a line is logged. The destination gets the source's permission bits. The bytes move in the
// kernel (copy_file_range) where the file systems allow it, else through a 1 MB buffer per
// thread. write_failed (when given) tells whether a failure was the destination's (its file
// could not be made, written, closed or renamed: the medium full or failing) rather than the
// source's (opened or read). Any thread.
int copy_file(const std::string& src, const std::string& dst, bool* write_failed = nullptr);

// Reads a whole file of at most max bytes into bytes, as copy_file reads its source (a named
// pipe or device is refused, any other source that cannot be opened is missing: ENOENT; a line
// is logged). Sets fits to false, reads nothing and returns 0 when the file is larger. Any
// thread.
int FILE_read_small(const std::string& src, size_t max, std::string& bytes, bool& fits);

// Copies a file, or a folder tree (paths without a trailing '/'). Hidden entries are copied too;
// a symbolic link is copied as a link (never followed, never written through). A destination
// folder that cannot be made is a failure. The first failure ends the copy and is returned; what
// was copied stays. Any thread.
int copy_file_recursive(const std::string& src, const std::string& dst);

// Deletes a folder (path ending in '/') and everything in it, hidden entries included: the folder
// is opened once (O_NOFOLLOW) and deleted through that descriptor by FILE_delete_held_folder.
// Refuses an empty path (2), "/" and $HOME (EPERM) and a folder path that is itself a link
// (ENOTDIR). Returns 0 or the first failure (each is logged); what was deleted stays deleted.
int recursive_delete_folder(const std::string& folder);

// What a deletion removed.
struct FILE_delete_tally {
  uint64_t files = 0;    // files, links and other entries that are not folders
  uint64_t folders = 0;  // folders, the deleted folder itself included
};

// Deletes everything inside the open folder dir (hidden entries included), reaching each entry
// from its folder's descriptor, never through a path. A link is removed as a link and never
// followed. A folder that is a mount point or lies on another file system is never entered:
// it stays with all it holds (EXDEV), since a deletion never reaches beyond the file system it
// started on; so does a folder whose mount the system cannot tell (no mount id by any way).
// The walk goes on past entries it cannot remove; each failure is logged with log_path (dir's
// path, ending in '/') before the entry's name. Returns 0 when dir is empty now, else the
// first failure. tally (when given) counts what was removed. Any thread.
int FILE_empty_folder_at(int dir, const std::string& log_path, FILE_delete_tally* tally = nullptr);

// Removes the folder named name from the open folder parent, only while that entry still is the
// folder with the identity of want (device and inode) and is empty: err_folder_replaced when
// another entry has taken the name, ENOENT when none has, else 0 or the errno of unlinkat.
// The check and the removal are two calls: the window between them is as small as it can be.
// Any thread.
int FILE_remove_folder_entry(int parent, const std::string& name, const struct stat& want);

// Removes the empty folder rel (its path below the open folder base, with or without a final
// '/') that a run made itself: the folders on the way are taken by their exact names and never
// through a link (ENOTDIR) or into another file system or mount, or a folder whose mount the
// system cannot tell (EXDEV), since the run made neither; the folder itself goes only when it
// is empty (rmdir's own rule). 0 or errno. Any thread.
int FILE_remove_made_folder(int base, const std::string& rel);

// Deletes the folder held by the descriptor fd, whose path is path (ending in '/' or not): its
// contents go by FILE_empty_folder_at, from fd; then the folder itself is removed from the
// folder named by path's parent by FILE_remove_folder_entry, only while that entry is still
// the held folder. Nothing is ever reopened by its path, so a folder that took the path meanwhile
// is never touched. Refuses (EPERM, nothing deleted) when the held folder is "/" or $HOME or path
// has no parent. Returns 0 when the held folder is gone, else the first failure (logged).
// Any thread.
int FILE_delete_held_folder(int fd, const std::string& path, FILE_delete_tally* tally = nullptr);

// Size and free space of the file system holding the path's folder (a folder path ending in '/'
// measures its parent). free is what an ordinary user may still write. Either pointer may be
// null. 0 or errno; 2 for a path without '/'. Any thread.
int get_free_space(const std::string& path, unsigned long long* total, unsigned long long* free_bytes);

// Renames folder + old name to folder + new name. 0 or errno. Any thread.
int rename_file(const std::string& folder, const std::string& old_name, const std::string& new_name);

// Starts the program args[0] (a full path) with the arguments that follow, through no shell,
// for launch_app and go_to_URL alike. It inherits only standard input, output and error (and
// keep_fd, when not -1). detached: it runs as a grandchild, which belongs to the system from its
// start (the child between ends at once and is reaped here), so nothing of this process ever
// waits on it; otherwise it is this process's child. Returns 0 as soon as the program runs (its
// exec succeeded), never waiting for it to end; else the errno of a fork or of the exec (a child
// that failed is reaped). Main thread.
int FILE_spawn(const std::vector<std::string>& args, bool detached, int keep_fd = -1);

// Starts the program (argv: path, then "-path" and arg when arg is not empty). When it started,
// runs the shutdown with saving when shut_down is non-zero and ends this process with status 1
// (does not return). When it could not be started, returns the errno of fork or of the program's
// exec (e.g. 2 for a missing program, 13 for one that is not executable). The program inherits
// only standard input, output and error. Main thread.
int launch_app(const std::string& path, const std::string& arg, int shut_down);

// Does nothing on this platform: the disc stays in the drive.
void eject_dvd(const std::string& mount_path);

// Sets the large-address-aware flag in a Windows executable's header. 0, errno, 5 on a short
// read or write, err_no_mz_header or err_no_pe_signature.
int make_file_large_address_aware(const std::string& path);

// --- Folder listings for dialogs ------------------------------------------------------------
// Listing types: 0 every entry, 1 folders only, 2..21 (not 12) folders and files of that entry
// type, 12 folders and images but no cockpit panels, 22 nothing, 23 the command registry.
// Entry types: 1 folder, 0 file without a known extension, else the extension's code.

// Lists one folder (path ending in '/'), filtered by the listing type and sorted by name without
// regard to case; names and types are cleared first. Hidden entries ("." first) are never listed;
// an entry whose stat fails (a dangling link) is skipped. Returns the count; 0 for a folder that
// cannot be opened. A folder path not ending in '/' is a programming error (crash alert).
// Any thread, with vectors of its own.
int opensave_getitems(const std::string& folder, int listing_type, std::vector<std::string>& names,
                      std::vector<int>& types);

// The filter of opensave_getitems for one entry; `type` comes in as 1 (folder) or 0 (file) and
// goes out as the extension's code when one is recognised.
bool opensave_takeit(const std::string& folder, const std::string& name, int listing_type, int& type);

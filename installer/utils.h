#pragma once
// Install engine, main-thread side: the directory model and its reader, the install filters
// with tile grids and size sums, folder creation and deletion, and the registration file of
// installed copies. Every function here is for the main thread, and none may run while a
// checksum, copy or unpack pool exists (their tasks hold entry indices into sim_info).
#include <climits>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "hl_types.h"  // dir_state_t

class copy_root;
class FILE_case_walk;

// One version of one installable file.
struct file_version_struct {
  int platform = 0;        // 0 every system; 1 APL, 2 IBM, 3 LIN; 6 also LIN; clamped 0..6
  int second_num = 0;      // copied from the record, read by nothing
  float download_size = 0; // kilobytes
  float installed_size = 0;// kilobytes
  std::string wanted_md5;  // 32 hex digits or "GONE"
  std::string installed_md5;  // "" after reading, an MD5 or "NONE" after a checksum pass
  std::string path;        // full directory path; its first component is the root folder
  int disk_num = 0;
  int up_to_date = 0;
  int is_global = 0;
  int lat_index = 0;       // tile row 0..17 from 90 S
  int lon_index = 0;       // tile column 0..35 from 180 W
  int install = 0;
  int do_delete = 0;
  float progress = 0;
  // The implicit destructor releases the three strings and nothing else.
};

// All versions of one path in file order; the last is the current one. Never empty.
struct file_history_struct {
  std::vector<file_version_struct> versions;
  file_version_struct& current() { return versions.back(); }
  const file_version_struct& current() const { return versions.back(); }
};

extern std::vector<file_history_struct> sim_info;
// Folders (with '/') that lost a file in a web install pass and may now be empty.
extern std::set<std::string> deleted_files;

// --- Directory file -----------------------------------------------------------------------
// Reads the directory file into sim_info: dir_read when read, dir_refused when its header is
// refused (model empty). A missing file, a path that has no file, a path that leaves the
// installation folder or a malformed signature end the program with a quit alert; nothing of
// such a file is kept.
dir_state_t read_directory(const std::string& path, std::string text);
// A directory file larger than this is refused: no real set of files comes near it, and the
// temporary folder is often memory.
const uint64_t kDirectoryMaxBytes = 64ull << 20;
// Takes "directory.txt" (a plain file of at most kDirectoryMaxBytes) from a directory archive
// into folder (ending in '/'); every other item of the archive is skipped and logged. Returns 0,
// EFBIG for a larger file, or the unpack's code. Main thread.
int unpack_directory_file(const std::string& archive, const std::string& folder);
// The value of a short signed decimal text (1 to 9 digits after an optional sign), else -1.
int str_to_int(const std::string& s);
// out = the folder part of path ("a/b/c.txt" -> "a/b/", "a/b/c/" -> "a/b/", "c" -> "").
void get_path_with_path(std::string& out, const std::string& path);
// Drops everything up to and including the first '/'; a path without '/' stays.
void trim_dest_folder(std::string& path);
// Where a directory path's file lies in the copy: dest_dir_path + the path without its root
// folder. Main thread (it reads dest_dir_path).
std::string listed_file_path(const std::string& path);
// Adds every folder (with '/') that holds path and lies below dest_dir_path to folders: the
// folders that a deleted file may have left empty.
void note_parent_folders(const std::string& path, std::set<std::string>& folders);
// Removes a folder (ending in '/') that deletions may have emptied: a folder that still lists an
// entry stays, and only an empty one can go. The attempt is logged when actions are logged. In
// the pass's copy folder it is removed relative to that folder's descriptor, through its folder
// walk, and not at all (a line logged) once the copy or a folder inside it is gone or replaced.
void delete_emptied_folder(const std::string& folder);
// ".7z" when the entry's current path contains "Global Scenery", else ".zip".
std::string suffix_for_file(int entry);
// 1 for a global-scenery ".dsf" path, else 0.
int is_global_scenery_f(const char* path);
// Tile of a global-scenery file from its name; 1 when it lies on the 36 x 18 grid.
int find_sector(int* lon, int* lat, std::string path);

// --- Install filters, tiles and sizes --------------------------------------------------------
extern int g_want_sim;
extern int g_want_global;
void set_install_filter(int want_sim, int want_global);
// 1 when the version passes the kind and system rule. Also called on checksum workers.
int want_this_f(int entry, int version);
void scenery_take_none();
void scenery_take_all();
void scenery_from_install();
void recalc_disk_sizes();

// --- Folder creation and deletion ------------------------------------------------------------
// Makes the destination path, the folders of flagged files and the standard folders.
// 0, or the code of the first required folder that could not be made (after a notice). made,
// when given, gets every folder this call made (parents before their folders, as matched), so
// that a run that ends before it placed a file can take them away again. With base (the
// descriptor the copy's lock holds) the destination is that folder, and every folder is made
// through it, never by path: a folder that has taken the destination's path since the lock was
// taken gets nothing.
int make_dirs(std::vector<std::string>* made = nullptr, int base = -1);
// Every folder (relative to the destination, ending in '/') that holds a file about to be
// installed or deleted, parents included: the folders a pass meets at its start. Main thread.
std::vector<std::string> pass_folders();
// Removes the partial files (hidden temporary names of this program) that a killed run left in
// the destination and in every folder this pass writes into. Main thread, no pool running.
void remove_partial_files();
// Makes every write of the pass durable before it is reported: a syncfs of the file system
// that holds the pass's copy folder (pass_root, the folder its files were placed in, whatever
// is at its path now) and of every other file system its folders lie on (copy_root::sync; only
// dest_dir_path's when no pass recorded one), as an unpacked file renamed into place could
// otherwise be empty after a power cut. Returns 0 or errno (logged); seconds, when given, gets
// the time it took. Main thread.
int sync_copy_writes(double* seconds = nullptr);
// Notice alert for a folder that could not be made.
void make_dir_error(std::string path, int code);
// Deletes every file flagged for deletion (delete_listed_file), then the folders this left
// empty. Returns how many files could not be deleted or were skipped (each one an error of the
// run). told_causes, when given, receives the causes the deletions met (see delete_listed_file):
// with kCopyGoneCause in it, the copy folder was found gone, every deletion from then on was
// skipped with a log line, no folder was removed, and the caller tells it.
int delete_files(std::set<int>* told_causes = nullptr);

// --- Per-file actions, shared by the disc and web passes --------------------------------------
// What a per-file log line reports; the words each writes are the ones users search logs for.
enum file_action_t {
  action_expand,      // "EXPANDING file ": a listed file unpacked into place (or not)
  action_delete,      // "DELETING  file ": a listed file deleted before the disc pass
  action_web_delete,  // "now we want to nuke a file: DELETING  file ": the same in the web pass
  action_cleanup,     // "cleanup: DELETING  file ": a folder that deletions left empty
};
// Writes the action's words + path + ", with result=" + code + "." and, when code is not 0 and
// a reason is given, " " + reason, as one line of xer with control bytes escaped. Only while
// actions are logged (stg.log_actions), unless `always`. Main thread (it reads stg).
void log_file_action(file_action_t action, const std::string& path, int code,
                     const std::string& reason = std::string(), bool always = false);
// True for a system error that will repeat for every file a pass still writes to the same place:
// no space, over quota, a read-only file system, access denied, and the errors of a failing or
// vanished disk (input/output error, no such device, a stale handle, no medium). The disc and web
// passes ask about such a cause once. (Met reading a disc, the disk errors rather mean the disc
// was pulled: the disc pass tells those apart by where the error was met.)
bool failure_repeats(int err);
// Why a pass whose copy folder (or a folder inside it) went placed no more files, translated and
// naming the folder: root's gone_folder(), or `copy` when no pass holds the copy open (root
// null). A folder inside the copy that a link or a mounted file system now stands in for was
// replaced, and nothing is extracted there; otherwise the copy's folder, or the folder inside it,
// is gone (removed, or the disk that held it taken away).
std::string copy_folder_gone_text(const copy_root* root, const std::string& copy);

// The key of the copy folder gone in a set of told causes (delete_listed_file's `told`).
const int kCopyGoneCause = INT_MIN;
// Deletes the file of version v (listed_file_path) and writes its action line, always for a
// failure; adds the folders between it and dest_dir_path to folders. A file in the pass's copy
// folder (pass_root) is deleted relative to that folder's descriptor, its folder reached by the
// copy's folder walk (a link or mount point followed as the pass met it), and only while its
// path still names it and no folder inside it was replaced: once it or a folder on the file's
// way is found gone or replaced (or kCopyGoneCause is in `told`), nothing is deleted, the skip
// is logged naming that folder, kCopyGoneCause is added to `told`, and err_folder_replaced is
// returned without a notice (the caller tells it once, as the pass's placement does). A file
// already gone counts as deleted: v is then marked not installed. Any other failure shows a
// notice and leaves v as it was, so a later repair sees the file again; with `told`, a failure
// whose cause repeats (failure_repeats) and is already in the set is only logged, and a new one
// is added, so that one run tells each such cause once. Returns 0 or the code. Main thread.
int delete_listed_file(file_version_struct& v, std::set<std::string>& folders,
                       file_action_t action = action_delete, std::set<int>* told = nullptr);

// --- Registration of installed copies --------------------------------------------------------
// The folder a line of the registration file names (its text, cut at its first NUL, CR or LF),
// with exactly one "/" at its end. People edit the list by hand and spell a folder many ways: a
// line names the folder it leads to on disk. An absolute line whose folder exists is spelt as
// the file calls find it (a letter-case variant of an existing folder is that folder,
// set_path_to_full), then as that folder stands on disk: repeated "/", "." and ".." parts and
// links resolved ("/a//VT", "/a/./VT/", "/a/x/../VT", "/a/vt" and a link to it all name "/a/VT/").
// A line whose folder is not there keeps its spelling, only without repeated "/", "." parts and
// trailing "/" ("/a/VT//" names "/a/VT/"; a ".." part stays). "" for a line that names no copy:
// an empty or relative one (not starting with "/"), or one that leads to the root folder. Every
// use of a listed folder, and every test of whether a line names a folder, goes through it: two
// spellings that lead to one folder name one copy. A part of the line that matches two entries of
// its folder in other letter cases (and none as written) names neither: the line stays as spelt.
// walk, when given, keeps the folders read for the caller's next lines (one read of the list).
// Any thread (a walk: one thread at a time).
std::string listed_copy_folder(const std::string& line, FILE_case_walk* walk = nullptr);
// Appends dest_dir_path, as it is spelt, to ~/.vantrel/vantrel_install.txt unless a line already
// names that folder (listed_copy_folder: in whatever spelling leads there), in one write: the
// line goes in whole or not at all (a failed append is cut back). Waits up to three seconds for
// the registration lock, then appends without it; the line is kept even when a rewrite of the
// list by another run meets it. Returns 0, or the first error on the way why it could not be
// written (logged): the folder ~/.vantrel that could not be made, the file that could not be
// opened or written. added, when given, tells whether this call appended the line. No line is
// ever respelt. Main thread.
int register_new_vantrel(bool* added = nullptr);
// Removes the lines of a run's copy folder from the registration file (an install that ended
// before it placed a file is no copy, nor a path another folder has taken): every line spelt as
// folder (or as stood), less repeated "/", "." parts and the trailing "/", and every line that
// leads to stood, the folder folder led to while the run's copy stood there (listed_copy_folder,
// known to the run from then; "" when the copy still stands: found now). Never a line found
// through a name looked up after the copy is gone: with the copy deleted, its path may lead, in
// another letter case, to another copy whose line must stay. Only under the registration
// lock, waited for three seconds at most: without it the line stays (logged) and the lock's
// error is returned. Every other line is kept byte for byte, and every line another run appends
// meanwhile; the file is replaced whole, never left half-written, and when it is a link, its
// target is the file replaced. A file that cannot be read whole is left as it is. 0 or the error
// code (logged). Main thread.
int unregister_vantrel(const std::string& folder, const std::string& stood = std::string());
// The registration file's full path ("" when there is no preferences folder).
std::string registration_file_path();
// Rebuilds all_kestrows from the registration file: the folder of each line that leads to a copy
// (holds_a_copy), as listed_copy_folder spells it (so every flow works inside the folder itself,
// whatever spelling the line has), in file order (duplicates stay). A line whose folder is not
// there is passed over silently (the copy may be away for now); a line that names no absolute
// folder, or leads to a folder that holds no copy (a folder of the user's in the copy's place or
// in another letter case, the folder above a copy, one inside it), is passed over and noted:
// once for each text of the list, the log names the first five distinct ones (each cut to 100
// bytes) and counts the rest. Each folder is read at most once. Main thread.
void locate_all_vantrels();
// 1 when dest_dir_path holds folders named with "Airfoils", "Instructions", "Output" and
// "Resources" (in any letter case), else 0: how "Find It" and the -path rule tell an installed
// copy.
int path_is_to_a_sim();
// The same test of folder (ending in '/'); a link to a folder is followed.
int path_is_to_a_sim(const std::string& folder);
// Whether the folder (ending in '/'; a link is followed) holds a copy, perhaps a damaged one:
// the four folders path_is_to_a_sim looks for, or the simulator's program ("Vantrel-i686", a
// file), whose folders a repair brings back; names in any letter case. Anything else is no copy
// of the program, and nothing is written into it.
bool holds_a_copy(const std::string& folder);
// The same test of the open folder dir (the one a copy's lock holds), whatever stands at its
// path now.
bool holds_a_copy_at(int dir);

// --- Install and delete decisions ------------------------------------------------------------
// The question choose_files asks about a locally modified file: select_alert, unless a test
// scripts the answers (1 proceed, 2 keep, 4 proceed for the folder, 5 keep for the folder,
// 3 cancel the whole installation).
extern int (*choose_files_question)(std::string path, int deleting);
// Decides every entry's install and delete flags and its progress mark, asking about files
// changed by hand. 1 when every entry is decided; 0 when the user cancelled the installation
// (entries after the cancelled one keep their old flags). Main thread; no pool may run.
int choose_files();

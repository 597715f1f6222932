#pragma once
// Path rules of the file layer. Paths are UTF-8 with '/' as the only separator; a trailing '/'
// marks a folder; a path not beginning with '/' is relative to `app_path` (emptied at start-up,
// so relative to the working folder). Linux names differ by case while the installer's data may
// not, so every file operation resolves its path component by component without regard to case.
#include <string>
#include <unordered_map>
#include <vector>

struct stat;

// Non-zero: the file system is case-sensitive and paths are resolved. Set to 1 by start-up.
extern int g_case_sensitive;

enum os_dir_type {
  os_dir_this_app = 0,       // folder of the program's executable, with '/'
  os_dir_this_app_path = 1,  // the executable itself
  os_dir_desktop = 2,        // $HOME + "/"
  os_dir_default_apps = 3,   // $HOME + "/"
  os_dir_temp = 4,           // this run's private temporary folder, with '/'
  os_dir_prefs = 5           // $HOME + "/.vantrel/", created on every request
};

// True when the path is not empty and begins with '/'. Any thread.
bool is_path_full(const std::string& path);

// --- Names and relative paths from outside ------------------------------------------------
// The one check for names that come from outside (archives, the directory file, the disc's
// version file, the server list, typed names) before they become part of a path.
// True when `name` can be one path component: not empty, not "." or "..", no '/', and no control
// byte (below 0x20, NUL included, or 0x7F). Bytes from 0x80 up (UTF-8) pass. Any thread.
bool FILE_name_ok(const std::string& name);
// True when `path` is relative and every '/'-separated component passes FILE_name_ok, so a
// leading, doubled or trailing '/' is refused too. Any thread.
bool FILE_relative_path_ok(const std::string& path);

// Puts `app_path` in front of a relative path, then, when the path does not exist as written,
// replaces each component by the first entry of its folder that matches it without regard to
// case (a component spelled exactly as on disk keeps its spelling). Components from the first
// one without a match stay as written; a trailing '/' is kept. No length limit. Any thread.
void set_path_to_full(std::string& path);

// The folder listings one walk of many paths keeps (a list of folders read line by line): each
// folder's entries are read once however many paths pass through it, so the walk's cost grows
// with paths plus entries. A listing is as old as the walk: keep one only while the folders it
// read are not expected to change. One thread at a time.
class FILE_case_walk {
 public:
  struct match_t {
    std::string name;  // the first entry that matches, as the folder lists it
    int count = 0;     // how many entries match
  };
  // The entries of folder (as walked, without its trailing '/') that equal name without regard
  // to ASCII case; nullptr when the folder cannot be read.
  const match_t* find(const std::string& folder, const std::string& name);

 private:
  struct listing_t {
    bool read = false;
    std::unordered_map<std::string, match_t> by_lower;  // key: the name in ASCII lower case
  };
  std::unordered_map<std::string, listing_t> folders_;
};

// The letter-case rule of set_path_to_full, for a path already full: each component not there as
// written is replaced by the first entry of its folder that matches it without regard to case.
// With unique, a component that matches two or more entries is not replaced (the path cannot
// tell which of them it names, and the first listed may be a folder of the user's): the path
// stays as written from there and false is returned; true otherwise (also when a component
// matches nothing). walk, when given, keeps the folder listings for the paths that follow.
// Any thread (a walk: one thread at a time).
bool FILE_resolve_case(std::string& path, bool unique = false, FILE_case_walk* walk = nullptr);

// The resolution of set_path_to_full on a writable C string, in place; only letters change case,
// so the length stays. Any thread.
void findPath(char* path);

// Replaces every '\' and ':' by '/'. Any thread.
void set_path_to_right_dirchars(std::string& path);

// Assigns the well-known folder to `out`. For os_dir_temp this is the run's private folder,
// made on first use with mkdtemp under "/tmp/" (mode 0700) and removed at exit; when it cannot be
// made, out is left unchanged. out is also left unchanged for 2, 3 and 5 when HOME is not set,
// and for unknown values. Values 0 and 1: main thread only; the others: any thread.
void get_OS_abs_path(os_dir_type which, std::string& out);

// --- The private temporary folder ---------------------------------------------------------
// Makes the run's temporary folder now (start-up calls it; get_OS_abs_path does it on first use
// too). Returns 0 or errno. Any thread; only the first call makes the folder.
int FILE_temp_init();
// The folder with its trailing '/', or "" when it could not be made (making it when needed).
std::string FILE_temp_path();
// True when the full path lies inside the temporary folder.
bool FILE_in_temp(const std::string& full_path);
// The run that starts its own copy from the disc hands the folder to that copy: this run then
// leaves it in place at exit. Main thread.
void FILE_temp_hand_over();
// Takes over a folder handed over by the run that started this one: it must be a real folder
// (not a link) directly under "/tmp/", owned by this user, mode 0700. Must be called before the
// folder is first used. Returns 0 or errno (EPERM for a folder that fails those checks).
int FILE_temp_adopt(const std::string& folder);
// Removes the temporary folder and everything in it now (also run at exit). Main thread.
void FILE_temp_remove();
// The run holds a shared lock on the folder's ".lock" file for its whole life. After
// FILE_temp_hand_over this is that lock's descriptor, which launch_app leaves open in the
// started copy so the folder is never without a holder; -1 otherwise.
int FILE_temp_lock_to_hand_over();
// Removes the "/tmp/vantrel-*" folders of this user whose run has ended (nobody holds their
// lock); a folder a live run holds, one without a lock file, and this run's own are left.
// Returns the folders removed (with '/'). Main thread, at start-up.
std::vector<std::string> FILE_temp_remove_ended();
// Opens a new file for writing inside the temporary folder: O_CREAT|O_EXCL|O_NOFOLLOW, mode
// 0600 unless given; an existing entry of that name (file or link) is removed first, never
// written through. Returns the descriptor (caller closes) or -errno.
int FILE_temp_create(const std::string& full_path, int mode = 0600);

// A hidden name for a file being written beside its final place (".vt~<pid>.<tid>.<n>"), unique
// to this process, thread and call. Callers create it with O_EXCL and try a new name on EEXIST.
// Any thread.
std::string FILE_unique_temp_name();
// True when name has the form FILE_unique_temp_name gives; *pid (when given) gets its process
// id. Any thread.
bool FILE_is_unique_temp_name(const std::string& name, long* pid = nullptr);
// Removes the files of that form left in a folder by runs that were killed while writing (never
// those of this process, whose writers may be at work). Folders are left; links are removed as
// links. Returns how many were removed. Any thread.
int FILE_remove_partial_files(const std::string& folder);

// Opens a file for reading without ever blocking (a named pipe with no writer would hold a plain
// open for ever) and accepts only a regular file. Returns the descriptor (blocking again, caller
// closes) with *st filled when st is given, or -code: -errno, or -err_not_regular_file for a
// pipe, device, socket or folder. Any thread.
int FILE_open_regular(const std::string& full_path, struct stat* st = nullptr);

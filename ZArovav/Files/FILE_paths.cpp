#include "FILE_paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <mutex>
#include <vector>

#include "FILE_errors.h"
#include "FILE_ops.h"
#include "hl_init.h"
#include "hl_string.h"
#include "hl_types.h"

int g_case_sensitive = 1;

bool is_path_full(const std::string& path) { return !path.empty() && path[0] == '/'; }

bool FILE_name_ok(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c == '/' || c < 0x20 || c == 0x7f) return false;
  return true;
}

bool FILE_relative_path_ok(const std::string& path) {
  if (path.empty()) return false;
  size_t start = 0;
  for (;;) {
    size_t end = path.find('/', start);
    if (!FILE_name_ok(path.substr(start, end == std::string::npos ? std::string::npos : end - start)))
      return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

namespace {

// The entries of one folder that match name without regard to ASCII case, read from the disk;
// unless every match is wanted, the first ends the read. count -1: the folder cannot be read.
FILE_case_walk::match_t match_in_folder(const std::string& folder, const std::string& name,
                                        bool every) {
  FILE_case_walk::match_t m;
  DIR* d = opendir(folder.c_str());
  if (!d) {
    m.count = -1;
    return m;
  }
  while (dirent* e = readdir(d)) {
    if (!ascii_equal_nocase(std::string(e->d_name), name)) continue;
    if (m.count++ == 0) m.name = e->d_name;
    if (!every) break;
  }
  closedir(d);
  return m;
}

}  // namespace

const FILE_case_walk::match_t* FILE_case_walk::find(const std::string& folder,
                                                    const std::string& name) {
  listing_t& l = folders_[folder];
  if (!l.read) {
    DIR* d = opendir(folder.c_str());
    if (!d) {
      folders_.erase(folder);
      return nullptr;
    }
    l.read = true;
    while (dirent* e = readdir(d)) {
      match_t& m = l.by_lower[ascii_lower(std::string(e->d_name))];
      if (m.count++ == 0) m.name = e->d_name;
    }
    closedir(d);
  }
  static const match_t none;
  auto it = l.by_lower.find(ascii_lower(name));
  return it == l.by_lower.end() ? &none : &it->second;
}

// Works on the caller's string only (no shared buffer, no length limit), so any number of
// threads may resolve at once. From the first component without a match on, the path stays as
// written.
bool FILE_resolve_case(std::string& p, bool unique, FILE_case_walk* walk) {
  struct stat st;
  if (p.empty() || stat(p.c_str(), &st) == 0) return true;
  size_t pos = 0;
  if (p[0] == '/') pos = 1;
  while (pos < p.size()) {
    if (p[pos] == '/') {  // an empty component ("//"): nothing to look up
      ++pos;
      continue;
    }
    size_t stop = p.find('/', pos);
    if (stop == std::string::npos) stop = p.size();
    if (lstat(p.substr(0, stop).c_str(), &st) != 0) {
      const std::string folder = pos == 0 ? std::string(".") : p.substr(0, pos);
      const std::string name = p.substr(pos, stop - pos);
      FILE_case_walk::match_t read;
      const FILE_case_walk::match_t* m = walk ? walk->find(folder, name) : nullptr;
      if (!walk) {
        read = match_in_folder(folder, name, unique);
        m = read.count < 0 ? nullptr : &read;
      }
      if (!m || m->count == 0) return true;
      if (unique && m->count > 1) return false;
      p.replace(pos, name.size(), m->name);
    }
    pos = stop + 1;
  }
  return true;
}

void set_path_to_full(std::string& path) {
  if (path.empty() || path[0] != '/') path = app_path + path;
  if (g_case_sensitive == 0 || path.empty()) return;
  FILE_resolve_case(path);
}

void findPath(char* path) {
  if (!path) return;
  std::string p(path);
  FILE_resolve_case(p);
  // Only letters change case, so the resolved text has the same length.
  if (p.size() == strlen(path)) memcpy(path, p.data(), p.size());
}

void set_path_to_right_dirchars(std::string& path) {
  for (char& c : path)
    if (c == '\\' || c == ':') c = '/';
}

// --- The private temporary folder --------------------------------------------------------------
namespace {
std::mutex temp_mu;
std::string temp_dir;  // with '/', "" until made
bool temp_tried = false;
bool temp_keep = false;
bool temp_atexit = false;
pid_t temp_owner = 0;  // only the process that made the folder removes it, not forked children
// A shared lock on the folder's ".lock" file, held for the run's life: a later run that can
// take it exclusively knows the run that made the folder has ended.
int temp_lock_fd = -1;
const char temp_lock_name[] = ".lock";

void temp_at_exit() { FILE_temp_remove(); }

// Locks a new folder. The lock file is made and locked under another name and only then renamed
// to ".lock", so a run cleaning up never finds a ".lock" that is not yet held.
void temp_lock_new(const std::string& dir) {
  std::string fresh = dir + ".lock.new";
  int fd = open(fresh.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  if (flock(fd, LOCK_SH) != 0 || rename(fresh.c_str(), (dir + temp_lock_name).c_str()) != 0) {
    close(fd);
    unlink(fresh.c_str());
    return;
  }
  temp_lock_fd = fd;
}

// The descriptor of the lock the run that handed the folder over passed on stays open in this
// process (it holds the lock until this run's own has joined it); programs this run starts later
// (the simulator, a browser) must not inherit it and hold the folder after this run has ended.
void close_inherited_lock_on_exec() {
  struct stat own;
  if (temp_lock_fd < 0 || fstat(temp_lock_fd, &own) != 0) return;
  DIR* d = opendir("/proc/self/fd");
  if (!d) return;
  while (dirent* e = readdir(d)) {
    int fd = atoi(e->d_name);
    struct stat st;
    if (fd <= 2 || fd == temp_lock_fd || fd == dirfd(d) || fstat(fd, &st) != 0) continue;
    if (st.st_dev == own.st_dev && st.st_ino == own.st_ino) fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  closedir(d);
}

int temp_make_locked() {
  if (!temp_dir.empty()) return 0;
  if (temp_tried) return EIO;
  temp_tried = true;
  char templ[] = "/tmp/vantrel-XXXXXX";
  if (!mkdtemp(templ)) return errno;
  chmod(templ, 0700);
  temp_dir = std::string(templ) + "/";
  temp_owner = getpid();
  temp_lock_new(temp_dir);
  if (!temp_atexit) {
    temp_atexit = true;
    atexit(temp_at_exit);
  }
  return 0;
}
}  // namespace

int FILE_temp_init() {
  std::lock_guard<std::mutex> g(temp_mu);
  return temp_make_locked();
}

std::string FILE_temp_path() {
  std::lock_guard<std::mutex> g(temp_mu);
  temp_make_locked();
  return temp_dir;
}

bool FILE_in_temp(const std::string& full_path) {
  std::lock_guard<std::mutex> g(temp_mu);
  return !temp_dir.empty() && full_path.size() > temp_dir.size() &&
         full_path.compare(0, temp_dir.size(), temp_dir) == 0;
}

void FILE_temp_hand_over() {
  std::lock_guard<std::mutex> g(temp_mu);
  temp_keep = true;
}

int FILE_temp_adopt(const std::string& folder) {
  std::string f = folder;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  std::string leaf = f.size() > 5 ? f.substr(5) : std::string();
  if (f.compare(0, 5, "/tmp/") != 0 || !FILE_name_ok(leaf)) return EPERM;
  struct stat st;
  if (lstat(f.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 0777) != 0700) return EPERM;
  std::lock_guard<std::mutex> g(temp_mu);
  if (!temp_dir.empty()) return EEXIST;
  temp_dir = f + "/";
  temp_owner = getpid();
  temp_tried = true;
  // The run that handed the folder over left its lock to this process (FILE_temp_lock_to_hand_over);
  // a shared lock of this run's own joins it, so the folder is held from the first run to the last.
  int fd = open((temp_dir + temp_lock_name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0 && flock(fd, LOCK_SH | LOCK_NB) != 0) {
    close(fd);
    fd = -1;
  }
  if (fd < 0) temp_lock_new(temp_dir);
  else temp_lock_fd = fd;
  close_inherited_lock_on_exec();
  if (!temp_atexit) {
    temp_atexit = true;
    atexit(temp_at_exit);
  }
  return 0;
}

int FILE_temp_lock_to_hand_over() {
  std::lock_guard<std::mutex> g(temp_mu);
  return temp_keep ? temp_lock_fd : -1;
}

// Deletes the folder "/tmp/<name>" of this user whose ".lock" is the file lock_fd holds (any
// folder of this user when lock_fd is -1: the run's own, made without a lock): the
// folder is opened once, checked by that lock file inside it, and deleted from its descriptor
// (FILE_delete_held_folder), so whatever takes its name meanwhile is never touched. 0 or an
// error code (EPERM for a folder that is not that one).
static int delete_temp_folder(const std::string& name, int lock_fd) {
  int tmp = open("/tmp", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (tmp < 0) return errno;
  int fd = openat(tmp, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  int code = fd < 0 ? errno : 0;
  close(tmp);
  if (code) return code;
  struct stat st, lock_in, lock_held;
  // A run whose lock file could not be made removes its own folder all the same.
  if (fstat(fd, &st) != 0 || st.st_uid != geteuid() ||
      (lock_fd >= 0 && (fstatat(fd, temp_lock_name, &lock_in, AT_SYMLINK_NOFOLLOW) != 0 ||
                        fstat(lock_fd, &lock_held) != 0 || lock_in.st_dev != lock_held.st_dev ||
                        lock_in.st_ino != lock_held.st_ino)))
    code = EPERM;
  else
    code = FILE_delete_held_folder(fd, "/tmp/" + name);
  close(fd);
  return code;
}

// The name of a folder "/tmp/<name>/", or "" when it is no such folder.
static std::string temp_name_of(const std::string& folder) {
  std::string f = folder;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  std::string name = f.size() > 5 ? f.substr(5) : std::string();
  return f.compare(0, 5, "/tmp/") == 0 && FILE_name_ok(name) ? name : std::string();
}

void FILE_temp_remove() {
  std::string d;
  int fd;
  {
    std::lock_guard<std::mutex> g(temp_mu);
    if (temp_keep || temp_dir.empty() || temp_owner != getpid()) return;
    d = temp_dir;
    temp_dir.clear();
    fd = temp_lock_fd;
    temp_lock_fd = -1;
  }
  // Removed while still locked: no other run can take the folder for an ended one meanwhile.
  std::string name = temp_name_of(d);
  if (!name.empty()) {
    int code = delete_temp_folder(name, fd);
    if (code)
      xer << "Could not remove the temporary folder " << d << ": " << error_str(code) << "\n";
  }
  if (fd >= 0) close(fd);
}

// A folder "/tmp/vantrel-*" of this user whose ".lock" nobody holds any more. Folders without
// a lock file (a run still making its folder, or a folder of another program's making) are left.
static bool temp_folder_ended(const std::string& name, std::string& folder, int& lock_fd) {
  lock_fd = -1;
  if (name.compare(0, 8, "vantrel-") != 0 || name.size() == 8) return false;
  folder = "/tmp/" + name + "/";
  struct stat st;
  if (lstat(folder.substr(0, folder.size() - 1).c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      st.st_uid != geteuid())
    return false;
  int fd = open((folder + temp_lock_name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  lock_fd = fd;
  return true;
}

std::vector<std::string> FILE_temp_remove_ended() {
  std::vector<std::string> removed;
  std::string own = FILE_temp_path();
  DIR* d = opendir("/tmp");
  if (!d) return removed;
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) names.push_back(e->d_name);
  closedir(d);
  for (const std::string& n : names) {
    std::string folder;
    int fd;
    if (!temp_folder_ended(n, folder, fd)) continue;
    // The exclusive lock is held through the deletion, which takes only the folder that holds
    // that very lock file; the folder is this user's and is never the current run's, whose own
    // shared lock would have refused it.
    if (folder != own && delete_temp_folder(n, fd) == 0) removed.push_back(folder);
    close(fd);
  }
  return removed;
}

int FILE_temp_create(const std::string& full_path, int mode) {
  if (unlink(full_path.c_str()) != 0 && errno != ENOENT) return -errno;
  int fd = open(full_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  return fd < 0 ? -errno : fd;
}

std::string FILE_unique_temp_name() {
  thread_local unsigned counter = 0;
  char b[64];
  snprintf(b, sizeof b, ".vt~%ld.%ld.%u", (long)getpid(), (long)syscall(SYS_gettid), ++counter);
  return b;
}

bool FILE_is_unique_temp_name(const std::string& name, long* pid) {
  // ".vt~" then three runs of digits parted by '.', nothing else.
  if (name.compare(0, 4, ".vt~") != 0) return false;
  long numbers[3] = {0, 0, 0};
  size_t i = 4;
  for (int k = 0; k < 3; ++k) {
    size_t start = i;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9' && i - start < 18)
      numbers[k] = numbers[k] * 10 + (name[i++] - '0');
    if (i == start) return false;
    if (k < 2 && (i >= name.size() || name[i++] != '.')) return false;
  }
  if (i != name.size()) return false;
  if (pid) *pid = numbers[0];
  return true;
}

int FILE_remove_partial_files(const std::string& folder) {
  std::string f = folder;
  if (f.empty()) return 0;
  if (f.back() != '/') f += '/';
  DIR* d = opendir(f.c_str());
  if (!d) return 0;
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) names.push_back(e->d_name);
  closedir(d);
  int removed = 0;
  for (const std::string& n : names) {
    long pid = 0;
    if (!FILE_is_unique_temp_name(n, &pid) || pid == (long)getpid()) continue;
    struct stat st;
    // A folder of that name is nobody's partial file; a link is removed as a link.
    if (lstat((f + n).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    if (unlink((f + n).c_str()) == 0) ++removed;
  }
  return removed;
}

int FILE_open_regular(const std::string& full_path, struct stat* st) {
  int fd = open(full_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -errno;
  struct stat own;
  if (!st) st = &own;
  if (fstat(fd, st) != 0) {
    int e = errno;
    close(fd);
    return -e;
  }
  if (!S_ISREG(st->st_mode)) {
    close(fd);
    return S_ISDIR(st->st_mode) ? -EISDIR : -err_not_regular_file;
  }
  // Reads of a regular file never wait for a writer; blocking mode keeps them plain.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// --- Well-known folders -------------------------------------------------------------------------
void get_OS_abs_path(os_dir_type which, std::string& out) {
  switch (which) {
    case os_dir_this_app:
      MACIBM_set_app_path(&out, 0);
      return;
    case os_dir_this_app_path:
      MACIBM_set_app_path(&out, 1);
      return;
    case os_dir_desktop:
    case os_dir_default_apps: {
      const char* h = getenv("HOME");
      if (h) out = std::string(h) + "/";
      return;
    }
    case os_dir_temp: {
      std::string t = FILE_temp_path();
      if (!t.empty()) out = t;
      return;
    }
    case os_dir_prefs: {
      const char* h = getenv("HOME");
      if (!h) return;
      out = std::string(h) + "/" + ".vantrel/";
      mkdir(out.c_str(), 0777);
      return;
    }
  }
}

// File operations of the file layer.
//
// Sections: folders and entries | copying | deleting trees | free space, renaming, launching |
// executables | folder listings
#include "FILE_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "cmnd.h"
#include "hl_alert.h"
#include "hl_string.h"
#include "hl_types.h"

// ---------------------------------------------------------------------------------------------
// Folders and entries

static std::string resolved(const std::string& path) {
  std::string p = path;
  set_path_to_full(p);
  return p;
}

int make_folder(const std::string& path) {
  std::string p = path;
  if (!p.empty() && p.back() == '/') p.pop_back();
  set_path_to_full(p);
  if (mkdir(p.c_str(), 0755) != 0) return errno;
  return 0;
}

bool show_make_dir_err(int code) { return code != 0 && code != EEXIST; }

int delete_file(const std::string& path) {
  if (path.empty()) return ENOENT;
  std::string p = resolved(path);
  if (!p.empty() && p.back() == '/') {
    p.pop_back();
    if (rmdir(p.c_str()) != 0) return errno;
    return 0;
  }
  if (unlink(p.c_str()) != 0) return errno;
  return 0;
}

// The spelling of name inside the open folder dir: itself when that entry exists (or when
// names are matched exactly), else the first entry that equals it without regard to ASCII case,
// else itself.
static std::string spelling_at(int dir, const std::string& name) {
  struct stat st;
  if (g_case_sensitive == 0 || fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ||
      errno != ENOENT)
    return name;
  int fd = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* d = fd >= 0 ? fdopendir(fd) : nullptr;
  if (!d) {
    if (fd >= 0) close(fd);
    return name;
  }
  std::string found = name;
  while (dirent* e = readdir(d)) {
    if (ascii_equal_nocase(std::string(e->d_name), name)) {
      found = e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

bool FILE_identity_lost(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ESTALE:
    case EIO:
    case ENODEV:
    case ENXIO:
    case ENOMEDIUM:
      return true;
    default:
      return false;
  }
}

namespace {

// The components of a folder path below a base ("" or ending in '/'); false when one is empty,
// "." or "..".
bool folder_components(const std::string& rel, std::vector<std::string>& comps) {
  comps.clear();
  if (rel.empty()) return true;
  if (rel.back() != '/') return false;
  size_t start = 0;
  while (start < rel.size()) {
    size_t slash = rel.find('/', start);
    std::string c = rel.substr(start, slash - start);
    if (c.empty() || c == "." || c == "..") return false;
    comps.push_back(c);
    start = slash + 1;
  }
  return true;
}

// A folder path as matched, without its trailing '/', for a look through the base.
std::string without_slash(const std::string& rel) { return rel.substr(0, rel.size() - 1); }

}  // namespace

std::string folder_walk::matched_of(const std::string& rel) const {
  std::shared_lock<std::shared_mutex> hold(mu_);
  auto it = spelling_.find(rel);
  return it == spelling_.end() ? std::string() : it->second;
}

bool folder_walk::met(const std::string& rel, std::string& matched, identity& id) const {
  std::shared_lock<std::shared_mutex> hold(mu_);
  // Once a folder was seen replaced every look goes one level at a time, which refuses what
  // lies at or below it.
  if (!replaced_set_.empty()) return false;
  auto s = spelling_.find(rel);
  if (s == spelling_.end()) return false;
  auto it = ids_.find(s->second);
  if (it == ids_.end()) return false;
  matched = s->second;
  id = it->second;
  return true;
}

int folder_walk::mark_replaced(const std::string& matched) {
  std::unique_lock<std::shared_mutex> hold(mu_);
  replaced_set_.insert(matched);
  if (replaced_.empty()) replaced_ = matched;
  return err_folder_replaced;
}

int folder_walk::note(const std::string& matched, const struct stat& st) {
  {
    std::unique_lock<std::shared_mutex> hold(mu_);
    if (!replaced_set_.count(matched)) {
      auto it = ids_.find(matched);
      if (it == ids_.end()) {
        ids_[matched] = identity{st.st_dev, st.st_ino};
        return 0;
      }
      if (it->second.dev == st.st_dev && it->second.ino == st.st_ino) return 0;
    }
  }
  return mark_replaced(matched);
}

namespace {

// Opens a folder met before by its whole path below base as matched, links and mount points
// followed as when it was met, and returns the descriptor while it is still the folder met
// (device dev, inode ino); else -1. Two calls however deep the folder lies, where a look at
// each folder on the way would cost two for every level. The one thing the whole path cannot
// show is a folder on the way replaced while the folder met still stands at its path through
// it (its contents moved into a new folder of the same name): the file then lands in the very
// folder the pass met, at its path, and the end's look at every folder met (check_all) finds
// the folder on the way replaced.
int open_as_met(int base, const std::string& matched, dev_t dev, ino_t ino) {
  int fd = openat(base, without_slash(matched).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) == 0 && st.st_dev == dev && st.st_ino == ino) return fd;
  close(fd);
  return -1;
}

}  // namespace

int folder_walk::open(int base, const std::string& rel, int& fd, std::string* matched) {
  fd = -1;
  std::string here;
  identity id;
  // A folder met before is opened as a whole (open_as_met). Only when it is not there as met
  // does the walk below go from the base one level at a time, to find which folder on the way
  // changed.
  bool known = !rel.empty() && met(rel, here, id);
  if (known) {
    fd = open_as_met(base, here, id.dev, id.ino);
    if (fd >= 0) {
      if (matched) *matched = here;
      return 0;
    }
  }
  std::vector<std::string> comps;
  if (!folder_components(rel, comps)) return EINVAL;
  if (base < 0) return EBADF;
  int dir = -1;
  size_t first = 0;
  std::string asked, done;
  if (!known && comps.size() > 1) {
    // A first meeting starts below the deepest folder on the way met before, opened as a
    // whole, so the folders above it are not opened again: the folders of a pass are met in
    // turn at its start, each one level below one met already.
    size_t end = rel.size() - 1;
    for (size_t k = comps.size() - 1; k > 0; --k) {
      end = rel.rfind('/', end - 1);
      std::string up = rel.substr(0, end + 1);
      if (!met(up, here, id)) continue;
      dir = open_as_met(base, here, id.dev, id.ino);
      if (dir >= 0) {
        first = k;
        asked = up;
        done = here;
      }
      break;
    }
  }
  if (dir < 0) dir = fcntl(base, F_DUPFD_CLOEXEC, 0);
  if (dir < 0) return errno;
  for (size_t i = first; i < comps.size(); ++i) {
    const std::string& c = comps[i];
    asked += c + '/';
    // A spelling matched before is taken as it was: the folder is read once for its case
    // variants, not for every file placed in it.
    here = matched_of(asked);
    if (here.size() <= done.size() + 1 || here.compare(0, done.size(), done) != 0)
      here = done + spelling_at(dir, c) + '/';
    std::string name = here.substr(done.size(), here.size() - done.size() - 1);
    bool seen;
    {
      std::shared_lock<std::shared_mutex> hold(mu_);
      if (replaced_set_.count(here)) {
        close(dir);
        return err_folder_replaced;
      }
      seen = ids_.count(here) != 0;
    }
    // Links and mount points are followed: as first met they are the user's arrangement, and
    // the identity the folder had then is what every later open must find.
    int next = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int e = next < 0 ? errno : 0;
    struct stat st;
    if (next >= 0 && fstat(next, &st) != 0) {
      e = errno;
      close(next);
      next = -1;
    }
    close(dir);
    if (next < 0) return seen && FILE_identity_lost(e) ? mark_replaced(here) : e;
    if (int rc = note(here, st)) {
      close(next);
      return rc;
    }
    {
      std::unique_lock<std::shared_mutex> hold(mu_);
      spelling_.emplace(asked, here);
    }
    dir = next;
    done = here;
  }
  fd = dir;
  if (matched) *matched = done;
  return 0;
}

int folder_walk::meet(int base, const std::string& rel) {
  int fd = -1;
  int code = open(base, rel, fd);
  if (fd >= 0) close(fd);
  return code;
}

int folder_walk::check(int base, const std::string& rel) {
  // A folder met before is looked at as a whole, as open_as_met opens it: one call however deep
  // it lies. Only when it is not there as met is each folder on the way looked at, to find
  // which of them changed.
  std::string here;
  identity id;
  if (!rel.empty() && met(rel, here, id)) {
    struct stat st;
    if (fstatat(base, without_slash(here).c_str(), &st, 0) == 0 && st.st_dev == id.dev &&
        st.st_ino == id.ino)
      return 0;
  }
  std::vector<std::string> comps;
  if (!folder_components(rel, comps)) return 0;
  std::string asked;
  for (const std::string& c : comps) {
    asked += c + '/';
    here = matched_of(asked);
    if (here.empty()) break;  // never opened: nothing was placed through it
    {
      std::shared_lock<std::shared_mutex> hold(mu_);
      if (replaced_set_.count(here)) return err_folder_replaced;
      auto it = ids_.find(here);
      if (it == ids_.end()) break;
      id = it->second;
    }
    struct stat st;
    if (fstatat(base, without_slash(here).c_str(), &st, 0) != 0) {
      if (FILE_identity_lost(errno)) return mark_replaced(here);
      continue;
    }
    if (st.st_dev != id.dev || st.st_ino != id.ino) return mark_replaced(here);
  }
  return 0;
}

std::string folder_walk::check_all(int base) {
  std::map<std::string, identity> ids;
  {
    std::shared_lock<std::shared_mutex> hold(mu_);
    ids = ids_;
  }
  for (const auto& f : ids) {
    struct stat st;
    if (fstatat(base, without_slash(f.first).c_str(), &st, 0) != 0) {
      if (FILE_identity_lost(errno)) mark_replaced(f.first);
    } else if (st.st_dev != f.second.dev || st.st_ino != f.second.ino) {
      mark_replaced(f.first);
    }
  }
  return replaced();
}

std::string folder_walk::replaced() const {
  std::shared_lock<std::shared_mutex> hold(mu_);
  return replaced_;
}

std::vector<std::string> folder_walk::one_per_other_device(dev_t dev) const {
  std::shared_lock<std::shared_mutex> hold(mu_);
  std::set<dev_t> seen = {dev};
  std::vector<std::string> out;
  for (const auto& f : ids_)
    if (seen.insert(f.second.dev).second) out.push_back(f.first);
  return out;
}

void folder_walk::forget(const std::string& rel) {
  std::unique_lock<std::shared_mutex> hold(mu_);
  auto it = ids_.lower_bound(rel);
  while (it != ids_.end() && it->first.compare(0, rel.size(), rel) == 0) it = ids_.erase(it);
  for (auto s = spelling_.begin(); s != spelling_.end();) {
    if (s->second.compare(0, rel.size(), rel) == 0)
      s = spelling_.erase(s);
    else
      ++s;
  }
}

int FILE_open_folder_at(int base, const std::string& rel, int& fd, folder_walk* walk,
                        std::string* matched) {
  if (walk) return walk->open(base, rel, fd, matched);
  folder_walk once;
  return once.open(base, rel, fd, matched);
}

int FILE_make_folder_at(int base, const std::string& rel, std::string* matched) {
  std::string path = rel;
  while (!path.empty() && path.back() == '/') path.pop_back();
  size_t slash = path.rfind('/');
  std::string parent = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
  if (matched) *matched = path;  // as asked, until it is matched
  if (base < 0) return EBADF;
  if (!FILE_name_ok(leaf)) return EINVAL;
  int dir = -1;
  std::string up;
  if (int code = FILE_open_folder_at(base, parent, dir, nullptr, &up)) return code;
  std::string name = spelling_at(dir, leaf);
  int code = mkdirat(dir, name.c_str(), 0755) == 0 ? 0 : errno;
  close(dir);
  if (matched) *matched = up + name;
  return code;
}

int delete_file_at(int base, const std::string& rel, folder_walk* walk) {
  if (rel.empty() || base < 0) return ENOENT;
  bool folder = rel.back() == '/';
  std::string path = folder ? rel.substr(0, rel.size() - 1) : rel;
  size_t slash = path.rfind('/');
  std::string parent = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
  if (leaf.empty() || leaf == "." || leaf == "..") return EINVAL;
  int dir = -1;
  std::string matched;
  int code = FILE_open_folder_at(base, parent, dir, walk, &matched);
  if (code) return code;
  std::string name = spelling_at(dir, leaf);
  if (unlinkat(dir, name.c_str(), folder ? AT_REMOVEDIR : 0) != 0)
    code = errno;
  else if (folder && walk)
    walk->forget(matched + name + '/');
  close(dir);
  return code;
}

bool show_del_err(int) { return false; }

bool dir_exists(const std::string& path) {
  std::string p = path;
  if (p.size() > 1 && p.back() == '/') p.pop_back();
  set_path_to_full(p);
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool file_exists(const std::string& path) {
  std::string p = resolved(path);
  struct stat st;
  return stat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// ---------------------------------------------------------------------------------------------
// Copying

// Large enough that the fallback's system calls cost little next to the bytes they move.
static const size_t copy_buf_size = 1u << 20;

// Each thread copies through its own buffer, made on its first copy and kept for the thread's
// life, so copies on different threads never share bytes and no copy allocates.
static char* copy_buffer() {
  static thread_local std::unique_ptr<char[]> buf;
  if (!buf) buf.reset(new char[copy_buf_size]);
  return buf.get();
}

int write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write that takes nothing is a medium that has no room left.
    if (w == 0) return ENOSPC;
    p += w;
    n -= (size_t)w;
  }
  return 0;
}

static void log_copy_failure(const std::string& s, const std::string& d, int code) {
  xer << "copy_file: could not copy " << UTL_log_text(s) << " to " << UTL_log_text(d) << ": "
      << error_str(code) << "\n";
}

// The folder part of a full path (with its '/'), or "" when there is none.
static std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Moves the bytes in the kernel where the file systems allow it (no user-space copy at all), and
// through the thread's buffer where they do not (older kernels, some network file systems).
// *on_write tells whether a failure was the destination's (its write) rather than the source's.
static int copy_bytes(int in, int out, bool* on_write) {
  *on_write = false;
  bool kernel = true, moved = false;
  for (;;) {
    if (kernel) {
      ssize_t n = copy_file_range(in, nullptr, out, nullptr, (size_t)1 << 30, 0);
      if (n > 0) {
        moved = true;
        continue;
      }
      // Some file systems (proc, sys) answer 0 at once for files that do hold bytes: only a read
      // tells the end of a file the kernel copied nothing of.
      if (n == 0 && moved) return 0;
      if (n == 0) {
        kernel = false;
        continue;
      }
      if (errno == EINTR) continue;
      // Nothing was moved by the failed call: go on from the same offsets through the buffer,
      // where a failure shows which side it met (the kernel's copy does not tell whether its
      // read or its write failed).
      kernel = false;
    }
    char* buf = copy_buffer();
    ssize_t n = read(in, buf, copy_buf_size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return 0;
    if (int e = write_all(out, buf, (size_t)n)) {
      *on_write = true;
      return e;
    }
  }
}

// The destination is written under a new hidden name in its own folder (O_EXCL|O_NOFOLLOW) and
// renamed over the destination only when complete: whatever stood there (a file or a link) stays
// untouched by a failed copy, and a link there is replaced, never written through.
static int copy_one(const std::string& src, const std::string& dst, bool* write_failed) {
  std::string s = resolved(src), d = resolved(dst);
  if (write_failed) *write_failed = false;
  struct stat ss, ds;
  int in = FILE_open_regular(s, &ss);
  if (in < 0) {
    int e = -in;
    log_copy_failure(s, d, e);
    // A named pipe or device keeps its own code; any other unopenable source is "missing".
    return e == err_not_regular_file ? e : ENOENT;
  }
  // Copying a file onto itself would replace it by a copy of itself at best: refuse.
  if (stat(d.c_str(), &ds) == 0 && ds.st_dev == ss.st_dev && ds.st_ino == ss.st_ino) {
    ::close(in);
    log_copy_failure(s, d, EINVAL);
    return EINVAL;
  }
  std::string folder = folder_of(d), tmp;
  int out = -1;
  for (int tries = 0; tries < 8 && out < 0; ++tries) {
    tmp = folder + FILE_unique_temp_name();
    out = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0 && errno != EEXIST) break;
  }
  if (out < 0) {
    // The real cause (a full or read-only destination) tells the caller whether it will repeat.
    int e = errno;
    ::close(in);
    log_copy_failure(s, d, e);
    if (write_failed) *write_failed = true;
    return e;
  }
  posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
  bool on_write = false;
  int result = copy_bytes(in, out, &on_write);
  ::close(in);
  // Every later step is the destination's.
  if (result == 0) on_write = true;
  // The executable bits matter: the program copies itself to the temporary folder and starts
  // the copy.
  if (result == 0 && fchmod(out, ss.st_mode & 0777) != 0) result = errno;
  // A failed close can be the first report of a full disk (delayed allocation, network file
  // systems): it is a failed copy.
  if (::close(out) != 0 && result == 0) result = errno;
  if (result == 0 && rename(tmp.c_str(), d.c_str()) != 0) result = errno;
  if (result != 0) {
    // Only the unfinished copy goes; the destination as it was stays.
    unlink(tmp.c_str());
    log_copy_failure(s, d, result);
    if (write_failed) *write_failed = on_write;
  }
  return result;
}

int copy_file(const std::string& src, const std::string& dst, bool* write_failed) {
  return copy_one(src, dst, write_failed);
}

int FILE_read_small(const std::string& src, size_t max, std::string& bytes, bool& fits) {
  std::string s = resolved(src);
  bytes.clear();
  fits = false;
  struct stat ss;
  int in = FILE_open_regular(s, &ss);
  if (in < 0) {
    int e = -in;
    log_copy_failure(s, "memory", e);
    return e == err_not_regular_file ? e : ENOENT;
  }
  if (ss.st_size < 0 || (uint64_t)ss.st_size > max) {
    ::close(in);
    return 0;
  }
  // One byte more than the size read: a file that grew since is read through to its end, and is
  // then too large after all.
  bytes.resize((size_t)ss.st_size + 1);
  size_t have = 0;
  int result = 0;
  for (;;) {
    if (have == bytes.size()) {
      if (bytes.size() > max) break;
      bytes.resize(std::min(max + 1, bytes.size() * 2));
    }
    ssize_t n = read(in, &bytes[have], bytes.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result = errno;
      break;
    }
    if (n == 0) break;
    have += (size_t)n;
  }
  ::close(in);
  if (result) {
    bytes.clear();
    log_copy_failure(s, "memory", result);
    return result;
  }
  if (have > max) {
    bytes.clear();
    return 0;
  }
  bytes.resize(have);
  fits = true;
  return 0;
}

// Names in a folder, hidden ones included, sorted so a copy runs in a repeatable order.
static int list_all(const std::string& folder, std::vector<std::string>& names) {
  names.clear();
  DIR* d = opendir(folder.c_str());
  if (!d) return errno;
  while (dirent* e = readdir(d)) {
    if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
    names.push_back(e->d_name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return 0;
}

static int copy_tree(const std::string& s, const std::string& d) {
  struct stat st;
  if (lstat(s.c_str(), &st) != 0) return ENOENT;
  if (S_ISLNK(st.st_mode)) {
    // A link is copied as a link: following it could copy a tree into itself or pull in files
    // from anywhere on the disk.
    std::vector<char> target((size_t)(st.st_size > 0 ? st.st_size : 255) + 1);
    ssize_t n = readlink(s.c_str(), target.data(), target.size() - 1);
    if (n < 0) return errno;
    target[(size_t)n] = 0;
    struct stat ds;
    if (lstat(d.c_str(), &ds) == 0 && !S_ISDIR(ds.st_mode)) unlink(d.c_str());
    if (symlink(target.data(), d.c_str()) != 0) {
      int e = errno;
      log_copy_failure(s, d, e);
      return e;
    }
    return 0;
  }
  if (S_ISDIR(st.st_mode)) {
    std::vector<std::string> names;
    // Listed before the destination is made, so a destination inside the source is not copied
    // into itself.
    int e = list_all(s, names);
    // A link standing where a destination folder goes would carry the copy outside the tree.
    struct stat ds;
    if (lstat(d.c_str(), &ds) == 0 && S_ISLNK(ds.st_mode)) {
      log_copy_failure(s, d, ENOTDIR);
      return ENOTDIR;
    }
    int made = make_folder(d + "/");
    if (show_make_dir_err(made)) {
      log_copy_failure(s, d, made);
      return made;
    }
    if (e) return e;
    for (const std::string& n : names) {
      int r = copy_tree(s + "/" + n, d + "/" + n);
      if (r) return r;
    }
    return 0;
  }
  return copy_one(s, d, nullptr);
}

int copy_file_recursive(const std::string& src, const std::string& dst) {
  std::string s = resolved(src), d = resolved(dst);
  return copy_tree(s, d);
}

// ---------------------------------------------------------------------------------------------
// Deleting trees
// One walk for every deletion of a tree: it works on folder descriptors (openat/unlinkat with
// O_NOFOLLOW) from the folder it was handed, so a link is removed as a link and never entered,
// a folder swapped for a link during the walk is refused, and a folder that is a mount point
// (another file system, or a bind mount of some other folder) is left as it is.

static void log_delete_failure(const std::string& path, int code) {
  xer << "recursive_delete_folder: could not delete " << UTL_log_text(path) << ": "
      << error_str(code) << "\n";
}

// The mount a descriptor lies on: its device, and the kernel's mount id (a bind mount of a
// folder of the same file system has the same device but a mount of its own). has_id is false
// when no way below gave the id: such a folder may be a mount, and is treated as one.
struct mount_of {
  dev_t dev = 0;
  uint64_t mnt_id = 0;
  bool has_id = false;
};

// The mount id from the descriptor's line in /proc/self/fdinfo ("mnt_id:"), or -1.
static long long fdinfo_mount_id(int fd) {
  char name[64];
  snprintf(name, sizeof name, "/proc/self/fdinfo/%d", fd);
  int in = open(name, O_RDONLY | O_CLOEXEC);
  if (in < 0) return -1;
  char text[1024];
  ssize_t n;
  do {
    n = read(in, text, sizeof text - 1);
  } while (n < 0 && errno == EINTR);
  ::close(in);
  if (n <= 0) return -1;
  text[n] = '\0';
  const char* at = strstr(text, "\nmnt_id:");
  if (!at) return -1;
  char* end = nullptr;
  errno = 0;
  long long id = strtoll(at + 8, &end, 10);
  return end == at + 8 || errno || id < 0 ? -1 : id;
}

// statx gives the mount id only from Linux 5.8, and fails outright where the call is refused.
// name_to_handle_at gives it on every kernel since 2.6.39 (also with EOVERFLOW, which the empty
// handle asked for here always brings), except on a file system without file handles;
// /proc/self/fdinfo gives it since 3.15 wherever /proc is mounted.
static int mount_of_fd(int fd, mount_of& m) {
  struct statx sx;
  if (statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_MNT_ID, &sx) == 0) {
    m.dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    m.has_id = (sx.stx_mask & STATX_MNT_ID) != 0;
    m.mnt_id = m.has_id ? sx.stx_mnt_id : 0;
  } else {
    struct stat st;
    if (fstat(fd, &st) != 0) return errno;
    m.dev = st.st_dev;
    m.has_id = false;
  }
  if (m.has_id) return 0;
  struct file_handle probe;
  probe.handle_bytes = 0;
  int id = -1;
  int r = name_to_handle_at(fd, "", &probe, &id, AT_EMPTY_PATH);
  if ((r == 0 || errno == EOVERFLOW) && id >= 0) {
    m.has_id = true;
    m.mnt_id = (uint64_t)id;
    return 0;
  }
  long long from_proc = fdinfo_mount_id(fd);
  m.has_id = from_proc >= 0;
  m.mnt_id = m.has_id ? (uint64_t)from_proc : 0;
  return 0;
}

// True only when both are known to lie on one mount: a folder whose mount could not be told is
// never taken for the one the walk stands on.
static bool same_mount(const mount_of& a, const mount_of& b) {
  return a.dev == b.dev && a.has_id && b.has_id && a.mnt_id == b.mnt_id;
}

static int empty_folder(int dirfd, const mount_of& here, const std::string& path,
                        FILE_delete_tally* tally) {
  int dup_fd = dup(dirfd);
  if (dup_fd < 0) return errno;
  DIR* d = fdopendir(dup_fd);
  if (!d) {
    int e = errno;
    ::close(dup_fd);
    log_delete_failure(path, e);
    return e;
  }
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
    names.push_back(e->d_name);
  }
  closedir(d);
  int first = 0;
  auto failed = [&](const std::string& p, int e) {
    log_delete_failure(p, e);
    if (!first) first = e;
  };
  for (const std::string& n : names) {
    std::string p = path + n;
    struct stat st;
    if (fstatat(dirfd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) failed(p, errno);
      continue;
    }
    if (!S_ISDIR(st.st_mode)) {
      if (unlinkat(dirfd, n.c_str(), 0) == 0) {
        if (tally) ++tally->files;
      } else if (errno != ENOENT) {
        failed(p, errno);
      }
      continue;
    }
    int sub = openat(dirfd, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) {
      if (errno != ENOENT) failed(p + "/", errno == ELOOP ? ENOTDIR : errno);
      continue;
    }
    // What the opened folder is, not what its name showed a moment before: a mount placed on it
    // in between is seen here.
    mount_of there;
    int e = mount_of_fd(sub, there);
    if (e == 0 && !same_mount(here, there)) {
      ::close(sub);
      if (here.dev == there.dev && !(here.has_id && there.has_id))
        xer << "recursive_delete_folder: " << UTL_log_text(p + "/")
            << " may have another folder mounted there (this system does not tell): it stays "
               "with all it holds\n";
      else
        xer << "recursive_delete_folder: " << UTL_log_text(p + "/")
            << " is another file system mounted there: it stays with all it holds\n";
      if (!first) first = EXDEV;
      continue;
    }
    if (e == 0) e = empty_folder(sub, there, p + "/", tally);
    ::close(sub);
    if (e) {
      if (!first) first = e;
      continue;
    }
    if (unlinkat(dirfd, n.c_str(), AT_REMOVEDIR) == 0) {
      if (tally) ++tally->folders;
    } else if (errno != ENOENT) {
      failed(p + "/", errno);
    }
  }
  return first;
}

int FILE_empty_folder_at(int dir, const std::string& log_path, FILE_delete_tally* tally) {
  mount_of here;
  if (int e = mount_of_fd(dir, here)) {
    log_delete_failure(log_path, e);
    return e;
  }
  return empty_folder(dir, here, log_path, tally);
}

int FILE_remove_folder_entry(int parent, const std::string& name, const struct stat& want) {
  struct stat st;
  if (fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!S_ISDIR(st.st_mode) || st.st_dev != want.st_dev || st.st_ino != want.st_ino)
    return err_folder_replaced;
  if (unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0) return errno;
  return 0;
}

int FILE_remove_made_folder(int base, const std::string& rel) {
  std::vector<std::string> comps;
  std::string folder = rel.empty() || rel.back() == '/' ? rel : rel + '/';
  if (!folder_components(folder, comps) || comps.empty()) return EINVAL;
  mount_of here;
  if (int e = mount_of_fd(base, here)) return e;
  int dir = base;
  int code = 0;
  for (size_t i = 0; i + 1 < comps.size() && code == 0; ++i) {
    int next = openat(dir, comps[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    mount_of there;
    if (next < 0) {
      code = errno == ELOOP ? ENOTDIR : errno;
    } else if ((code = mount_of_fd(next, there)) == 0 && !same_mount(here, there)) {
      code = EXDEV;
    }
    if (dir != base) ::close(dir);
    dir = next;
  }
  if (code == 0 && unlinkat(dir, comps.back().c_str(), AT_REMOVEDIR) != 0) code = errno;
  if (dir >= 0 && dir != base) ::close(dir);
  return code;
}

// True when the folder with this identity is the one path names (links followed).
static bool same_folder(const struct stat& st, const char* path) {
  struct stat other;
  return path && *path && stat(path, &other) == 0 && other.st_dev == st.st_dev &&
         other.st_ino == st.st_ino;
}

int FILE_delete_held_folder(int fd, const std::string& path, FILE_delete_tally* tally) {
  std::string f = path;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  size_t slash = f.rfind('/');
  struct stat held;
  if (fstat(fd, &held) != 0) {
    int e = errno;
    log_delete_failure(f + "/", e);
    return e;
  }
  std::string name = slash == std::string::npos ? std::string() : f.substr(slash + 1);
  if (!S_ISDIR(held.st_mode) || name.empty() || name == "." || name == ".." ||
      same_folder(held, "/") || same_folder(held, getenv("HOME"))) {
    xer << "recursive_delete_folder: refusing to delete " << UTL_log_text(path) << "\n";
    return EPERM;
  }
  // A folder removed already (by its name) has nothing left to delete.
  if (held.st_nlink == 0) return 0;
  if (int e = FILE_empty_folder_at(fd, f + "/", tally)) return e;
  std::string parent_path = slash == 0 ? std::string("/") : f.substr(0, slash);
  int parent = open(parent_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int e = parent < 0 ? errno : FILE_remove_folder_entry(parent, name, held);
  if (parent >= 0) ::close(parent);
  if (e == 0) {
    if (tally) ++tally->folders;
    return 0;
  }
  if (e == err_folder_replaced)
    xer << "recursive_delete_folder: " << UTL_log_text(f + "/")
        << " is no longer the folder that was emptied: it stays\n";
  else
    log_delete_failure(f + "/", e);
  return e;
}

static std::string real_or_same(const std::string& p) {
  char* r = realpath(p.c_str(), nullptr);
  if (!r) return p;
  std::string s(r);
  free(r);
  return s;
}

int recursive_delete_folder(const std::string& folder) {
  if (folder.empty()) return ENOENT;
  std::string f = resolved(folder);
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  const char* home = getenv("HOME");
  std::string real = real_or_same(f);
  if (f.empty() || f == "/" || real == "/" ||
      (home && *home && (real == real_or_same(home) || f == home))) {
    xer << "recursive_delete_folder: refusing to delete " << folder << "\n";
    return EPERM;
  }
  int fd = open(f.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    int e = errno == ELOOP ? ENOTDIR : errno;
    if (e != ENOENT) log_delete_failure(f + "/", e);
    return e;
  }
  int r = FILE_delete_held_folder(fd, f);
  ::close(fd);
  return r;
}

// ---------------------------------------------------------------------------------------------
// Free space, renaming, launching

int get_free_space(const std::string& path, unsigned long long* total,
                   unsigned long long* free_bytes) {
  size_t search_end = path.size();
  if (path.size() > 2 && path.back() == '/') search_end = path.size() - 1;
  size_t slash = search_end ? path.rfind('/', search_end - 1) : std::string::npos;
  if (slash == std::string::npos) return ENOENT;
  std::string folder = path.substr(0, slash + 1);
  set_path_to_full(folder);
  struct statfs sf;
  if (statfs(folder.c_str(), &sf) != 0) return errno;
  unsigned long long unit = sf.f_frsize ? (unsigned long long)sf.f_frsize
                                        : (unsigned long long)sf.f_bsize;
  if (total) *total = unit * (unsigned long long)sf.f_blocks;
  // What an ordinary user may still write: the blocks kept back for the super-user are not free
  // for the installer's files.
  if (free_bytes) *free_bytes = unit * (unsigned long long)sf.f_bavail;
  return 0;
}

int rename_file(const std::string& folder, const std::string& old_name, const std::string& new_name) {
  std::string a = resolved(folder + old_name), b = resolved(folder + new_name);
  if (rename(a.c_str(), b.c_str()) != 0) return errno;
  return 0;
}

int FILE_spawn(const std::vector<std::string>& args, bool detached, int keep_fd) {
  if (args.empty()) return EINVAL;
  // Everything the children need is made before the fork: between fork and exec only
  // async-signal-safe calls are allowed.
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  // The child reports a failed exec through this pipe; a successful exec closes it (O_CLOEXEC),
  // so the parent reads end-of-file exactly when the program started, never when it ends.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return errno;
  // The started program inherits none of this process's descriptors (the X connection, the log,
  // locks, file views, sockets, the GL driver's device files): the child marks every descriptor
  // above standard error close-on-exec. The limit is read here; sysconf is not safe after fork.
  struct rlimit lim;
  int last_fd = 1023;
  if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY)
    last_fd = (int)std::min<rlim_t>(lim.rlim_cur - 1, 1u << 20);
  fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    int e = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    return e;
  }
  if (pid == 0) {
    ::close(fds[0]);
    if (close_range(3, ~0u, CLOSE_RANGE_CLOEXEC) != 0)
      for (int fd = 3; fd <= last_fd; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
    if (keep_fd >= 0) fcntl(keep_fd, F_SETFD, 0);
    if (detached) {
      // The program runs as a grandchild: this child ends at once and is reaped by the caller,
      // and the program belongs to the system from its start.
      pid_t inner = fork();
      if (inner != 0) {
        if (inner < 0) {
          int e = errno;
          ssize_t ignored = write(fds[1], &e, sizeof e);
          (void)ignored;
        }
        _exit(0);
      }
    }
    execv(argv[0], const_cast<char* const*>(argv.data()));
    int e = errno;
    ssize_t ignored = write(fds[1], &e, sizeof e);
    (void)ignored;
    // _exit: the child must not run the parent's atexit handlers or flush its buffers.
    _exit(127);
  }
  ::close(fds[1]);
  if (detached)
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  int child_err = 0;
  ssize_t n;
  do {
    n = read(fds[0], &child_err, sizeof child_err);
  } while (n < 0 && errno == EINTR);
  ::close(fds[0]);
  if (n != (ssize_t)sizeof child_err) return 0;
  if (!detached)
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  return child_err ? child_err : ENOEXEC;
}

int launch_app(const std::string& path, const std::string& arg, int shut_down) {
  std::string p = path;
  if (!p.empty() && p.back() == '/') p.pop_back();
  set_path_to_full(p);
  xer << "Launching: " << UTL_log_text(p) << " with " << UTL_log_text(arg) << "\n";
  xer.flush();
  std::vector<std::string> argv = {p};
  if (!arg.empty()) {
    argv.push_back("-path");
    argv.push_back(arg);
  }
  // A run handing its temporary folder to the copy it starts passes its lock on along with it.
  if (int e = FILE_spawn(argv, false, FILE_temp_lock_to_hand_over())) {
    xer << "Launching " << p << " failed: " << error_str(e) << "\n";
    return e;
  }
  if (shut_down) MACIBM_finishup(1);
  exit(1);
}

void eject_dvd(const std::string&) {}

// ---------------------------------------------------------------------------------------------
// Executables

int make_file_large_address_aware(const std::string& path) {
  std::string p = resolved(path);
  FILE* f = fopen(p.c_str(), "r+b");
  if (!f) return errno;
  unsigned char hdr[64];
  if (fread(hdr, 1, 64, f) != 64) {
    fclose(f);
    return EIO;
  }
  if (hdr[0] != 'M' || hdr[1] != 'Z') {
    fclose(f);
    return err_no_mz_header;
  }
  uint32_t off = (uint32_t)hdr[60] | ((uint32_t)hdr[61] << 8) | ((uint32_t)hdr[62] << 16) |
                 ((uint32_t)hdr[63] << 24);
  if (fseek(f, (long)off, SEEK_SET) != 0) {
    int e = errno;
    fclose(f);
    return e;
  }
  unsigned char pe[24];
  if (fread(pe, 1, 24, f) != 24) {
    fclose(f);
    return EIO;
  }
  if (pe[0] != 'P' || pe[1] != 'E' || pe[2] != 0 || pe[3] != 0) {
    fclose(f);
    return err_no_pe_signature;
  }
  pe[22] |= 0x20;
  if (fseek(f, (long)off, SEEK_SET) != 0) {
    int e = errno;
    fclose(f);
    return e;
  }
  if (fwrite(pe, 1, 24, f) != 24) {
    fclose(f);
    return EIO;
  }
  if (fclose(f) != 0) return errno;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Folder listings

static int extension_type(const std::string& n) {
  if (n.size() < 4) return -1;
  char ext[5];
  for (int i = 0; i < 4; ++i) {
    char c = n[n.size() - 4 + i];
    ext[i] = (c >= 'a' && c <= 'z') ? (char)(c - 32) : c;
  }
  ext[4] = 0;
  static const struct {
    const char* ext;
    int type;
  } table[] = {{".BMP", 2},  {".PNG", 2},  {".ACF", 3},  {".AFL", 4},  {".WPN", 5},
               {".WAV", 6},  {".OBJ", 7},  {".FDR", 8},  {".SIT", 9},  {".REP", 10},
               {".FMS", 11}, {".TRA", 13}, {".CAR", 14}, {".SPA", 15}, {".REG", 16},
               {".DSF", 17}, {".HGT", 18}, {".TXT", 20}, {".PRO", 21}};
  for (const auto& r : table)
    if (!strcmp(ext, r.ext)) return r.type;
  if (!strcmp(ext + 1, ".OZ")) return 19;
  return -1;
}

bool opensave_takeit(const std::string& folder, const std::string& name, int listing_type,
                     int& type) {
  int e = extension_type(name);
  if (e >= 0) type = e;
  if (listing_type == 12) {
    std::string p = folder + name;
    std::string panels = bmp_path + "cockpit/-panels-/";
    panels.resize(panels.size() - 3);
    if (p.size() >= panels.size() && ascii_compare_nocase(p.c_str(), panels.c_str(), panels.size()) == 0)
      return false;
    if (p.size() >= 6) {
      const char* s = p.c_str() + p.size() - 6;
      for (const char* v : {"-1.", "-2.", "-3.", "-4."})
        if (ascii_compare_nocase(s, v, 3) == 0) return false;
    }
  }
  if (name.empty() || name[0] == '.') return false;
  if (type == 1) return true;
  if (type == listing_type || listing_type == 0) return true;
  if (listing_type == 12 && type == 2) return true;
  return false;
}

// Byte by byte after ASCII lower-casing, bytes as signed values (UTF-8 lead bytes sort before
// ASCII); a name that begins the other sorts first.
static bool name_before(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    signed char x = (signed char)a[i], y = (signed char)b[i];
    if (x >= 'A' && x <= 'Z') x = (signed char)(x + 32);
    if (y >= 'A' && y <= 'Z') y = (signed char)(y + 32);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

int opensave_getitems(const std::string& folder, int listing_type, std::vector<std::string>& names,
                      std::vector<int>& types) {
  names.clear();
  types.clear();
  if (listing_type == 22 || listing_type == 23) {
    if (listing_type == 23) cmnd.get_cmds_in_path(folder, names);
    types.assign(names.size(), listing_type);
    for (size_t i = 0; i < names.size(); ++i) {
      if (!names[i].empty() && names[i].back() == '/') {
        names[i].pop_back();
        types[i] = 1;
      }
    }
    return (int)names.size();
  }
  std::string f = resolved(folder);
  if (f.size() > 1 && f.back() != '/')
    MACIBM_alert(0, "Working path does not appear to be a directory!",
                 "This is not consistent with my labelling practices!",
                 "I need to end all paths with the directory indicator!", folder, t_crash);
  DIR* d = opendir(f.empty() ? "." : f.c_str());
  if (!d) return 0;
  std::vector<std::pair<std::string, int>> items;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    struct stat st;
    if (stat((f + n).c_str(), &st) != 0) continue;
    int t = S_ISDIR(st.st_mode) ? 1 : 0;
    if (opensave_takeit(folder, n, listing_type, t)) items.emplace_back(n, t);
  }
  closedir(d);
  std::stable_sort(items.begin(), items.end(),
                   [](const auto& a, const auto& b) { return name_before(a.first, b.first); });
  for (auto& it : items) {
    names.push_back(std::move(it.first));
    types.push_back(it.second);
  }
  return (int)names.size();
}

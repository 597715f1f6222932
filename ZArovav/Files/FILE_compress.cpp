// Zip and 7z extraction and the one-file zip writer.
//
// Sections:
//   1. Codes, sentences and the failure location
//   2. Entry names: checks at the door
//   3. The destination tree: walking folders without following links
//   4. Writing one file or link under a temporary name
//   5. zip_to_file
//   6. p7z_to_file (libarchive)
//   6a. One listed file of an archive
//   7. file_to_zip
//
// Little is shared between calls: each call owns its archive handle, its folder descriptors and
// its failure location (kept per thread), and each thread its buffer, so the unpack workers run
// side by side; the common objects are the log, which writes whole lines under its lock, and
// the folder listings of a pass, under theirs.
#include "FILE_compress.h"

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <unzip.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "FILE_layer.h"
#include "hl_string.h"
#include "hl_types.h"
#include "md5.h"

// ---------------------------------------------------------------------------------------------
// 1. Codes, sentences and the failure location
// ---------------------------------------------------------------------------------------------

const char* archive_error_text(int code) {
  switch (code) {
    case ARC_ERR_UNSAFE_NAME:
      return "An archive entry has an unsafe name (absolute, with an empty, \".\" or \"..\" "
             "part, or with a control character), so it was not unpacked";
    case ARC_ERR_LINK_OUT:
      return "An archive entry is a symbolic link that could point outside the destination "
             "folder, so it was not unpacked";
    case ARC_ERR_THROUGH_LINK:
      return "An archive entry would be written through a symbolic link, so it was not unpacked";
    case ARC_ERR_SHORT_WRITE:
      return "We were unable to write an unpacked file completely. Perhaps your hard drive is "
             "full";
    case ARC_ERR_CLOSE:
      return "We were unable to finish writing an unpacked file (closing it failed). Perhaps "
             "your hard drive is full";
    case ARC_ERR_7Z_DATA:
      return "The 7z file is damaged: its data cannot be decoded";
    case ARC_ERR_7Z_CRC:
      return "The 7z file is damaged: the checksum of an unpacked file does not match";
    case ARC_ERR_7Z_METHOD:
      return "The 7z file uses a compression method that we cannot unpack";
    case ARC_ERR_7Z_READ:
      return "We were unable to read from a 7z file. It may be truncated or damaged";
    case ARC_ERR_7Z_MEMORY:
      return "There was not enough memory to unpack a 7z file";
    case ARC_ERR_NO_ENTRY:
      return "The archive does not hold the file that was asked for";
    case ARC_ERR_TOO_LARGE:
      return "An archive item is larger than the size allowed for it, so it was not unpacked";
    case ARC_ERR_ZIP_BAD:
      return "The zip file is damaged";
    case ARC_ERR_ZIP_CRC:
      return "The zip file is damaged: the checksum of an unpacked file does not match";
    default:
      return nullptr;
  }
}

namespace {
// The system's error behind the last ARC_ERR_SHORT_WRITE or ARC_ERR_CLOSE of this thread: the
// codes stay what callers and their sentences know, and archive_failure_errno still tells a
// full disk from a damaged archive.
thread_local int sWriteErrno = 0;
}  // namespace

int archive_failure_errno(int code) {
  if (code == ARC_ERR_SHORT_WRITE || code == ARC_ERR_CLOSE) return sWriteErrno;
  // errno values are small and positive; the layer's own codes start at 20001, the zip
  // library's are negative.
  return code > 0 && code < 20000 ? code : 0;
}

namespace {

// The source file and line of the step that failed last, for the failure lines. Kept per
// thread: unpack workers failing at once each log their own step.
thread_local const char* sErrFile = "";
thread_local int sErrLine = -1;
#define RECORD_LOC() (sErrFile = "FILE_compress.cpp", sErrLine = __LINE__)

// A write into an unpacked file failed with errno w.
int short_write(int w) {
  sWriteErrno = w;
  return ARC_ERR_SHORT_WRITE;
}

// Entry names and link targets come from the archive: their control characters are written
// escaped, so a name cannot forge log lines.
std::string log_text(const std::string& s) { return UTL_log_text(s); }

// Large buffers keep the system calls few.
const size_t kIoChunk = 1u << 20;

// The calling thread's I/O buffer, made once for the thread's life: a pass unpacks thousands of
// archives on the same few workers, and a fresh megabyte for each was a megabyte zeroed each
// time. Never held across a call that could use it again.
std::vector<char>& io_buffer() {
  thread_local std::vector<char> buf(kIoChunk);
  return buf;
}

// ---------------------------------------------------------------------------------------------
// 2. Entry names: checks at the door
// ---------------------------------------------------------------------------------------------

// Splits a stored name into its components. A folder name may end in one '/'. Refused: what
// FILE_relative_path_ok refuses (empty or absolute names, control bytes and NUL, empty, "." or
// ".." components).
bool split_entry_name(const std::string& name, bool folder, std::vector<std::string>& comps) {
  comps.clear();
  std::string n = name;
  if (folder && !n.empty() && n.back() == '/') n.pop_back();
  if (!FILE_relative_path_ok(n)) return false;
  size_t start = 0;
  for (;;) {
    size_t end = n.find('/', start);
    std::string c = n.substr(start, end == std::string::npos ? std::string::npos : end - start);
    comps.push_back(c);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return true;
}

// A link placed `depth` folders below the destination stays inside it when its target is
// relative and climbs ("..") only at its start and no higher than the destination. A ".." after
// a named component is refused too: the named component may itself be a link, and the kernel
// would then climb from wherever that link leads.
bool link_target_inside(const std::string& target, size_t depth) {
  if (target.empty() || target[0] == '/' || target.find('\0') != std::string::npos) return false;
  size_t ups = 0;
  bool named = false;
  size_t start = 0;
  while (start <= target.size()) {
    size_t end = target.find('/', start);
    if (end == std::string::npos) end = target.size();
    std::string c = target.substr(start, end - start);
    if (c == "..") {
      if (named || ++ups > depth) return false;
    } else if (!c.empty() && c != ".") {
      named = true;
    }
    start = end + 1;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// 3. The destination tree: walking folders without following links
// ---------------------------------------------------------------------------------------------

// Folder listings for the case-insensitive match: each folder's names, read once, then kept up
// to date with every name an unpack makes there. One set belongs to each unpack, or one is
// shared by every unpack of a pass (FILE_share_folder_listings), so that a folder of many files
// is read once for the pass rather than once for each file that is new in it.
class folder_listings {
 public:
  // The spelling of name inside folder fd from the listing (read now if need be): its first case
  // variant, or name itself when none is listed.
  std::string spelling(int fd, const std::string& name) {
    struct stat st;
    if (fstat(fd, &st) != 0) return name;
    std::lock_guard<std::mutex> hold(mu_);
    names_t& names = listing(fd, st);
    auto it = names.find(ascii_lower(name));
    return it != names.end() ? it->second : name;
  }
  // Records a name made in folder fd, when that folder has been read (one not read yet will be
  // read with the name).
  void made(int fd, const std::string& name) {
    struct stat st;
    if (fstat(fd, &st) != 0) return;
    std::lock_guard<std::mutex> hold(mu_);
    auto it = names_.find(std::make_pair(st.st_dev, st.st_ino));
    if (it != names_.end()) it->second.emplace(ascii_lower(name), name);
  }
  // Records a folder just made: its (empty) listing needs no reading.
  void made_folder(int parent, const std::string& name) {
    struct stat st;
    if (fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    std::lock_guard<std::mutex> hold(mu_);
    names_[{st.st_dev, st.st_ino}];
  }

 private:
  typedef std::unordered_map<std::string, std::string> names_t;
  // Under mu_.
  names_t& listing(int fd, const struct stat& st) {
    auto key = std::make_pair(st.st_dev, st.st_ino);
    auto it = names_.find(key);
    if (it != names_.end()) return it->second;
    names_t& names = names_[key];
    int dfd = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return names;
    DIR* d = fdopendir(dfd);
    if (!d) {
      close(dfd);
      return names;
    }
    // The first spelling in the folder's order wins, as in the path rules.
    while (dirent* e = readdir(d)) names.emplace(ascii_lower(e->d_name), e->d_name);
    closedir(d);
    return names;
  }

  std::mutex mu_;
  std::map<std::pair<dev_t, ino_t>, names_t> names_;
};

// The listings shared by the unpacks of a pass; null when none is running.
std::mutex shared_listings_mu;
std::shared_ptr<folder_listings> shared_listings;

std::shared_ptr<folder_listings> listings_for_unpack() {
  std::lock_guard<std::mutex> hold(shared_listings_mu);
  return shared_listings ? shared_listings : std::make_shared<folder_listings>();
}

// The open destination folder. Entry paths are walked one component at a time below it with
// openat and O_NOFOLLOW, so no link (planted before or made by the archive) is ever followed, and
// paths of any length work. Components are matched without regard to case as the path rules
// do: the exact spelling when it exists, else the first entry of the folder that differs from it
// only in case, from the folder listings (one per unpack, or the pass's).
class dest_tree {
 public:
  dest_tree() : listings_(listings_for_unpack()) {}
  ~dest_tree() {
    if (parent_fd_ >= 0 && parent_fd_ != root_fd_) close(parent_fd_);
    if (root_fd_ >= 0) close(root_fd_);
  }
  int open_root(const std::string& dir) {
    root_fd_ = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return root_fd_ >= 0 ? 0 : errno;
  }
  // The root as the folder dir below the folder base ("" for base itself): walked from its
  // descriptor one folder at a time (FILE_open_folder_at, through walk when given), never
  // through the path that named base.
  int open_root_at(int base, const std::string& dir, folder_walk* walk) {
    return FILE_open_folder_at(base, dir, root_fd_, walk);
  }

  // Opens the folder holding the entry (all components but the last). Returns 0 with parent set
  // (owned by the tree, valid until the next call), ARC_ERR_THROUGH_LINK, or errno.
  int parent_of(const std::vector<std::string>& comps, int& parent) {
    std::string key;
    for (size_t i = 0; i + 1 < comps.size(); ++i) key += comps[i] + '/';
    if (parent_fd_ >= 0 && key == parent_key_) {
      parent = parent_fd_;
      return 0;
    }
    if (parent_fd_ >= 0 && parent_fd_ != root_fd_) close(parent_fd_);
    parent_fd_ = -1;
    int fd = root_fd_;
    for (size_t i = 0; i + 1 < comps.size(); ++i) {
      std::string real;
      int rc = resolve(fd, comps[i], real);
      int next = rc ? -1 : openat(fd, real.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (next < 0) {
        if (!rc) rc = errno;
        if (rc == ELOOP || rc == ENOTDIR) {
          struct stat st;
          if (fstatat(fd, real.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            rc = ARC_ERR_THROUGH_LINK;
        }
        if (fd != root_fd_) close(fd);
        return rc;
      }
      if (fd != root_fd_) close(fd);
      fd = next;
    }
    parent_fd_ = fd;
    parent_key_ = key;
    parent = fd;
    return 0;
  }

  // The spelling of `name` to use inside folder fd: itself when it exists or nothing matches,
  // else its first case variant. Returns 0 or errno.
  int resolve(int fd, const std::string& name, std::string& real) {
    real = name;
    struct stat st;
    if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return 0;
    if (errno != ENOENT) return errno;
    real = listings_->spelling(fd, name);
    return 0;
  }

  // Records a name made in folder fd, so later entries differing only in case find it.
  void made(int fd, const std::string& name) { listings_->made(fd, name); }

  // Notes that a folder was just made: its (empty) listing needs no reading.
  void made_folder(int parent, const std::string& name) { listings_->made_folder(parent, name); }

 private:
  std::shared_ptr<folder_listings> listings_;
  int root_fd_ = -1;
  int parent_fd_ = -1;
  std::string parent_key_;
};

// ---------------------------------------------------------------------------------------------
// 4. Writing one file or link under a temporary name
// ---------------------------------------------------------------------------------------------

// A hidden name beside the entry's place, unique to this process, thread and call; it is created
// with O_EXCL, so a clash with an existing entry means another try, never an overwrite.
std::string temp_name() { return FILE_unique_temp_name(); }

// The signature of the bytes an unpack writes, fed as they go out. Holes (a 7z item that skips
// ahead) count as the zero bytes a reader will see; a step backwards spoils the signature, and
// the caller then learns it from a read.
class write_digest {
 public:
  write_digest() { MD5Init(&ctx_); }
  void feed(const char* p, size_t n) {
    while (n > 0) {
      uint32_t piece = n > (1u << 30) ? (1u << 30) : (uint32_t)n;
      MD5UpdateWide(&ctx_, (const unsigned char*)p, piece);
      p += piece;
      n -= piece;
    }
  }
  void zeros(uint64_t n) {
    static const char zero[65536] = {};
    while (n > 0) {
      size_t piece = n > sizeof zero ? sizeof zero : (size_t)n;
      feed(zero, piece);
      n -= piece;
    }
  }
  void spoil() { spoiled_ = true; }
  std::string text() {
    if (spoiled_) return std::string();
    MD5Final(&ctx_);
    return MD5_digest_text(ctx_.digest);
  }

 private:
  MD5_CTX ctx_;
  bool spoiled_ = false;
};

// One file being written: created under a temporary name with O_EXCL|O_NOFOLLOW beside its
// place, then given its mode and date, closed, and renamed over the final name. rename replaces
// an existing file or link itself (never what a link points to); an unfinished file is removed.
class out_file {
 public:
  // may_place (when given and not empty) is asked right before the rename into place.
  out_file(int parent, std::string final_name, const std::function<int()>* may_place = nullptr)
      : parent_(parent), final_(std::move(final_name)),
        may_place_(may_place && *may_place ? may_place : nullptr) {}
  ~out_file() { discard(); }

  int create() {
    for (int tries = 0; tries < 8; ++tries) {
      tmp_ = temp_name();
      fd_ = openat(parent_, tmp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   0600);
      if (fd_ >= 0) return 0;
      if (errno != EEXIST) break;
    }
    tmp_.clear();
    RECORD_LOC();
    return errno;
  }
  int fd() const { return fd_; }

  // Mode (never 000), date (when given: seconds since the epoch), close, rename into place.
  int finish(mode_t mode, bool has_time, time_t mtime, long mtime_nsec) {
    if (fchmod(fd_, mode) != 0) {
      RECORD_LOC();
      return errno;
    }
    if (has_time) {
      struct timespec ts[2] = {{mtime, mtime_nsec}, {mtime, mtime_nsec}};
      if (futimens(fd_, ts) != 0) {
        RECORD_LOC();
        return errno;
      }
    }
    int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) {
      sWriteErrno = errno;
      RECORD_LOC();
      return ARC_ERR_CLOSE;
    }
    if (may_place_) {
      if (int refused = (*may_place_)()) {
        RECORD_LOC();
        return refused;
      }
    }
    if (renameat(parent_, tmp_.c_str(), parent_, final_.c_str()) != 0) {
      RECORD_LOC();
      return errno;
    }
    tmp_.clear();
    return 0;
  }

  // The signature of the bytes written so far, read back: for bytes that were not written front
  // to back. Returns 0 or err_file_open_read.
  int read_back(write_digest& digest) {
    int fd = openat(parent_, tmp_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return err_file_open_read;
    std::vector<char> buf(kIoChunk);
    int rc = 0;
    for (;;) {
      ssize_t n = read(fd, buf.data(), buf.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) rc = err_file_open_read;
      if (n <= 0) break;
      digest.feed(buf.data(), (size_t)n);
    }
    close(fd);
    return rc;
  }

  void discard() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!tmp_.empty()) unlinkat(parent_, tmp_.c_str(), 0);
    tmp_.clear();
  }

 private:
  int parent_;
  std::string final_;
  const std::function<int()>* may_place_;
  std::string tmp_;
  int fd_ = -1;
};

// Checks a file just written, still under its temporary name, against what the caller asked,
// before it may replace anything. Returns 0 or err_unpacked_md5 (location recorded).
int check_written(out_file& out, write_digest& digest, item_check_t& check) {
  check.got_md5 = digest.text();
  if (check.got_md5.empty()) {
    // Bytes not written front to back: only a read tells their signature.
    write_digest again;
    if (out.read_back(again) == 0) check.got_md5 = again.text();
  }
  if (!check.want_md5.empty() &&
      !ascii_equal_nocase(check.got_md5, check.want_md5)) {
    RECORD_LOC();
    return err_unpacked_md5;
  }
  return 0;
}

// A file larger than the caller allows is refused before (and while) it is written: callers
// check the size the bytes would reach before writing them.
int check_size(uint64_t size, const item_check_t* check) {
  if (!check || !check->max_bytes || size <= check->max_bytes) return 0;
  RECORD_LOC();
  return ARC_ERR_TOO_LARGE;
}

// Makes the link target -> parent/final_name in the same replace-by-rename way.
int write_link(int parent, const std::string& final_name, const std::string& target) {
  for (int tries = 0; tries < 8; ++tries) {
    std::string tmp = temp_name();
    if (symlinkat(target.c_str(), parent, tmp.c_str()) != 0) {
      if (errno == EEXIST) continue;
      RECORD_LOC();
      return errno;
    }
    if (renameat(parent, tmp.c_str(), parent, final_name.c_str()) != 0) {
      int e = errno;
      unlinkat(parent, tmp.c_str(), 0);
      RECORD_LOC();
      return e;
    }
    return 0;
  }
  RECORD_LOC();
  return EEXIST;
}

// Places one entry: checks its name (and link target), opens its folder, picks the spelling.
// Returns 0 with parent and real name set, or a failure code with the location recorded.
int place_entry(dest_tree& tree, const std::string& stored, bool folder, const std::string* target,
                std::vector<std::string>& comps, int& parent, std::string& real) {
  if (!split_entry_name(stored, folder, comps)) {
    RECORD_LOC();
    return ARC_ERR_UNSAFE_NAME;
  }
  if (target && !link_target_inside(*target, comps.size() - 1)) {
    RECORD_LOC();
    return ARC_ERR_LINK_OUT;
  }
  int rc = tree.parent_of(comps, parent);
  if (rc) {
    RECORD_LOC();
    return rc;
  }
  rc = tree.resolve(parent, comps.back(), real);
  if (rc) {
    RECORD_LOC();
    return rc;
  }
  return 0;
}

// Unix permission bits of a stored mode; archives made without them, or holding 000, give 0644.
mode_t file_mode(unsigned long stored) {
  mode_t m = (mode_t)(stored & 0777);
  return m ? m : 0644;
}

// ---------------------------------------------------------------------------------------------
// 5. zip_to_file
// ---------------------------------------------------------------------------------------------

struct zip_entry {
  unz_file_info64 info;
  std::string name;  // as stored
};

// Streams the current entry's bytes to fd in large pieces. Returns 0, err_zip_short_read,
// ARC_ERR_SHORT_WRITE, ARC_ERR_TOO_LARGE past the caller's size limit, or the zip library's code
// (a checksum mismatch shows at the close).
int copy_entry_data(unzFile zf, const zip_entry& e, int fd, std::vector<char>& buf,
                    std::string* text = nullptr, write_digest* digest = nullptr,
                    const item_check_t* check = nullptr) {
  int rc = unzOpenCurrentFile(zf);
  if (rc != UNZ_OK) {
    RECORD_LOC();
    return rc;
  }
  uint64_t total = 0;
  for (;;) {
    int n = unzReadCurrentFile(zf, buf.data(), (unsigned)buf.size());
    if (n < 0) {
      unzCloseCurrentFile(zf);
      RECORD_LOC();
      return err_zip_short_read;
    }
    if (n == 0) break;
    total += (uint64_t)n;
    // The stored size may lie: the limit holds for the bytes themselves.
    if (int big = check_size(total, check)) {
      unzCloseCurrentFile(zf);
      return big;
    }
    if (text) {
      // A link target larger than any path is no target.
      if (total > 65536) {
        unzCloseCurrentFile(zf);
        RECORD_LOC();
        return ARC_ERR_LINK_OUT;
      }
      text->append(buf.data(), (size_t)n);
    } else if (int w = write_all(fd, buf.data(), (size_t)n)) {
      unzCloseCurrentFile(zf);
      RECORD_LOC();
      xer << "Zip to file could not write: " << error_str(w) << "\n";
      return short_write(w);
    }
    if (digest) digest->feed(buf.data(), (size_t)n);
  }
  rc = unzCloseCurrentFile(zf);
  if (rc != UNZ_OK) {
    RECORD_LOC();
    return rc;
  }
  if (total != e.info.uncompressed_size) {
    RECORD_LOC();
    return err_zip_short_read;
  }
  return 0;
}

// The input buffer of copy_checked_entry, made once per thread as io_buffer is.
std::vector<unsigned char>& inflate_input() {
  thread_local std::vector<unsigned char> buf(256 * 1024);
  return buf;
}

// Whether copy_checked_entry reads this entry: not encrypted, and stored or deflated. Others go
// through the zip library.
bool checked_entry_readable(const zip_entry& e) {
  return !(e.info.flag & 1) &&
         (e.info.compression_method == 0 || e.info.compression_method == Z_DEFLATED);
}

// Streams a checked entry's bytes to fd (an entry checked_entry_readable accepts): read from the
// archive's own descriptor, or from its bytes in memory, in large pieces and inflated here. Its
// MD5 check proves every byte, so the zip library's CRC of the same bytes would be work done
// twice. Returns as copy_entry_data.
int copy_checked_entry(unzFile zf, int arc_fd, const std::string* arc_bytes, const zip_entry& e,
                       int fd, std::vector<char>& out, write_digest& digest,
                       const item_check_t* check) {
  int method = 0, level = 0;
  int rc = unzOpenCurrentFile2(zf, &method, &level, 1);
  if (rc != UNZ_OK) {
    RECORD_LOC();
    return rc;
  }
  // Only where the entry's bytes start is wanted from the library: a raw open checks nothing
  // at its close.
  uint64_t pos = unzGetCurrentFileZStreamPos64(zf), left = e.info.compressed_size, total = 0;
  unzCloseCurrentFile(zf);
  std::vector<unsigned char>& in = inflate_input();
  z_stream zs;
  memset(&zs, 0, sizeof zs);
  bool deflated = method == Z_DEFLATED;
  if (deflated && inflateInit2(&zs, -MAX_WBITS) != Z_OK) {
    RECORD_LOC();
    return ENOMEM;
  }
  int code = 0;
  for (bool ended = false; !ended && !code;) {
    if (zs.avail_in == 0 && left > 0) {
      if (arc_bytes) {
        // An archive in memory is inflated from where it lies.
        size_t want = left < (1u << 30) ? (size_t)left : (1u << 30);
        if (pos > arc_bytes->size() || arc_bytes->size() - pos < want) {
          RECORD_LOC();
          code = err_zip_short_read;
          break;
        }
        zs.next_in = (Bytef*)arc_bytes->data() + pos;
        zs.avail_in = (uInt)want;
        pos += want;
        left -= want;
        continue;
      }
      size_t want = left < in.size() ? (size_t)left : in.size();
      ssize_t n = pread(arc_fd, in.data(), want, (off_t)pos);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        RECORD_LOC();
        code = err_zip_short_read;
        break;
      }
      pos += (uint64_t)n;
      left -= (uint64_t)n;
      zs.next_in = in.data();
      zs.avail_in = (uInt)n;
    }
    size_t made = 0;
    if (deflated) {
      zs.next_out = (Bytef*)out.data();
      zs.avail_out = (uInt)out.size();
      int z = inflate(&zs, Z_NO_FLUSH);
      made = out.size() - zs.avail_out;
      if (z == Z_STREAM_END) {
        ended = true;
      } else if (z != Z_OK && !(z == Z_BUF_ERROR && made == 0 && zs.avail_in == 0 && left > 0)) {
        // Damaged data, or the entry's bytes ended before its stream did.
        RECORD_LOC();
        code = err_zip_short_read;
      }
    } else {
      // An empty stored entry has no input at all: next_in is still null.
      made = std::min((size_t)zs.avail_in, out.size());
      if (made > 0) {
        memcpy(out.data(), zs.next_in, made);
        zs.next_in += made;
        zs.avail_in -= (uInt)made;
      }
      ended = left == 0 && zs.avail_in == 0;
    }
    if (made == 0 || code) continue;
    total += made;
    // The stored size may lie: the limit holds for the bytes themselves.
    if ((code = check_size(total, check))) break;
    if (int w = write_all(fd, out.data(), made)) {
      RECORD_LOC();
      xer << "Zip to file could not write: " << error_str(w) << "\n";
      code = short_write(w);
      break;
    }
    digest.feed(out.data(), made);
  }
  if (deflated) inflateEnd(&zs);
  if (!code && total != e.info.uncompressed_size) {
    RECORD_LOC();
    code = err_zip_short_read;
  }
  return code;
}

// The zone is read once for all threads; afterwards localtime_r only reads it.
// NOTE: glibc's mktime re-reads the zone on every call, freeing its old copy under a lock that
// ThreadSanitizer cannot see; local dates are therefore converted with timegm and the offset
// localtime_r reports, which gives the same result without touching the zone again.
void zone_ready() {
  static std::once_flag once;
  std::call_once(once, tzset);
}

time_t local_to_time(struct tm t) {
  zone_ready();
  time_t guess = timegm(&t);
  struct tm lt;
  localtime_r(&guess, &lt);
  time_t r = guess - lt.tm_gmtoff;
  // Near a change of daylight saving the offset at the result itself decides.
  struct tm lt2;
  localtime_r(&r, &lt2);
  if (lt2.tm_gmtoff != lt.tm_gmtoff) r = guess - lt2.tm_gmtoff;
  return r;
}

// The entry's stored date as local time (zip dates carry no zone).
time_t zip_entry_time(const zip_entry& e) {
  struct tm t;
  memset(&t, 0, sizeof t);
  t.tm_sec = (int)e.info.tmu_date.tm_sec;
  t.tm_min = (int)e.info.tmu_date.tm_min;
  t.tm_hour = (int)e.info.tmu_date.tm_hour;
  t.tm_mday = (int)e.info.tmu_date.tm_mday;
  t.tm_mon = (int)e.info.tmu_date.tm_mon;
  t.tm_year = (int)e.info.tmu_date.tm_year - 1900;
  return local_to_time(t);
}

void log_entry_failure(const char* what, int code, const std::string& out_path) {
  xer << what << code << ". file = " << sErrFile << " line = " << sErrLine
      << ". inFile=" << log_text(out_path) << ".\n";
  if (code == ARC_ERR_UNSAFE_NAME || code == ARC_ERR_LINK_OUT || code == ARC_ERR_THROUGH_LINK)
    xer << "Refused archive entry \"" << log_text(out_path) << "\": " << archive_error_text(code)
        << ".\n";
}

// Writes one file entry; with a check, the file replaces what is at its place only when it
// passes it.
int unzip_file(unzFile zf, dest_tree& tree, const std::string& out_dir, const std::string& stored,
               const zip_entry& e, std::vector<char>& buf, item_check_t* check, int arc_fd = -1,
               const std::string* arc_bytes = nullptr) {
  std::vector<std::string> comps;
  int parent = -1;
  std::string real;
  int rc = check_size(e.info.uncompressed_size, check);
  if (!rc) rc = place_entry(tree, stored, false, nullptr, comps, parent, real);
  if (!rc) {
    out_file out(parent, real, check ? &check->may_place : nullptr);
    write_digest digest;
    rc = out.create();
    bool direct = (arc_fd >= 0 || arc_bytes) && check && !check->want_md5.empty() &&
                  checked_entry_readable(e);
    if (!rc && direct)
      rc = copy_checked_entry(zf, arc_fd, arc_bytes, e, out.fd(), buf, digest, check);
    else if (!rc)
      rc = copy_entry_data(zf, e, out.fd(), buf, nullptr, check ? &digest : nullptr, check);
    if (!rc && check) rc = check_written(out, digest, *check);
    if (!rc) {
      // Only archives made on unix carry a mode in the upper half of the attributes; the date
      // is applied with it, as before.
      unsigned long attrs = e.info.external_fa;
      rc = out.finish(file_mode(attrs >> 16), attrs != 0, attrs ? zip_entry_time(e) : 0, 0);
    }
    if (!rc) tree.made(parent, real);
  }
  if (rc) log_entry_failure("Zip to file failed with error ", rc, out_dir + stored);
  return rc;
}

int unzip_symlink(unzFile zf, dest_tree& tree, const std::string& out_dir,
                  const std::string& stored, const zip_entry& e, std::vector<char>& buf) {
  std::string target;
  int rc = copy_entry_data(zf, e, -1, buf, &target);
  std::vector<std::string> comps;
  int parent = -1;
  std::string real;
  if (!rc) rc = place_entry(tree, stored, false, &target, comps, parent, real);
  if (!rc) rc = write_link(parent, real, target);
  if (!rc) tree.made(parent, real);
  if (rc) {
    log_entry_failure("Zip to symlink failed with error ", rc, out_dir + stored);
    if (rc == ARC_ERR_LINK_OUT) xer << "The link points to \"" << log_text(target) << "\".\n";
  }
  return rc;
}

int unzip_folder(dest_tree& tree, const std::string& out_dir, const std::string& stored) {
  std::vector<std::string> comps;
  int parent = -1;
  std::string real;
  int rc = place_entry(tree, stored, true, nullptr, comps, parent, real);
  if (!rc) {
    if (mkdirat(parent, real.c_str(), 0755) == 0) {
      tree.made(parent, real);
      tree.made_folder(parent, real);
    } else if (errno != EEXIST) {
      // A folder that exists already is no failure.
      rc = errno;
      RECORD_LOC();
    }
  }
  if (rc) log_entry_failure("Zip to file failed with error ", rc, out_dir + stored);
  return rc;
}

// Logs an item that an unpack of one listed file leaves alone.
void log_skipped(const std::string& label, const std::string& item, const std::string& wanted) {
  xer << "Skipped archive item \"" << log_text(item) << "\" of " << log_text(label)
      << ": only \"" << log_text(wanted) << "\" is unpacked from it.\n";
}

// A zip archive already in memory, read by the zip library through these functions.
struct memory_zip {
  const std::string* bytes;
  uint64_t pos = 0;
};

voidpf ZCALLBACK memory_zip_open(voidpf opaque, const void*, int mode) {
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
  return new memory_zip{static_cast<const std::string*>(opaque)};
}

uLong ZCALLBACK memory_zip_read(voidpf, voidpf stream, void* buf, uLong size) {
  memory_zip* m = static_cast<memory_zip*>(stream);
  uint64_t have = m->pos < m->bytes->size() ? m->bytes->size() - m->pos : 0;
  uLong n = have < size ? (uLong)have : size;
  memcpy(buf, m->bytes->data() + m->pos, n);
  m->pos += n;
  return n;
}

uLong ZCALLBACK memory_zip_write(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK memory_zip_tell(voidpf, voidpf stream) {
  return static_cast<memory_zip*>(stream)->pos;
}

long ZCALLBACK memory_zip_seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  memory_zip* m = static_cast<memory_zip*>(stream);
  uint64_t base = origin == ZLIB_FILEFUNC_SEEK_SET   ? 0
                  : origin == ZLIB_FILEFUNC_SEEK_CUR ? m->pos
                  : origin == ZLIB_FILEFUNC_SEEK_END ? m->bytes->size()
                                                     : UINT64_MAX;
  if (base == UINT64_MAX || offset > m->bytes->size() - base) return -1;
  m->pos = base + offset;
  return 0;
}

int ZCALLBACK memory_zip_close(voidpf, voidpf stream) {
  delete static_cast<memory_zip*>(stream);
  return 0;
}

int ZCALLBACK memory_zip_error(voidpf, voidpf) { return 0; }

unzFile open_zip_memory(const std::string& bytes) {
  zlib_filefunc64_def io;
  io.zopen64_file = memory_zip_open;
  io.zread_file = memory_zip_read;
  io.zwrite_file = memory_zip_write;
  io.ztell64_file = memory_zip_tell;
  io.zseek64_file = memory_zip_seek;
  io.zclose_file = memory_zip_close;
  io.zerror_file = memory_zip_error;
  io.opaque = const_cast<std::string*>(&bytes);
  unzFile zf = unzOpen2_64("memory", &io);
  if (!zf) {
    xer << "I could not open a zip archive read into memory (" << bytes.size() << " bytes).\n";
    RECORD_LOC();
  }
  return zf;
}

// Opens a zip archive for reading; when it cannot be opened, logs so and records the location.
unzFile open_zip(const std::string& zpath) {
  unzFile zf = unzOpen64(zpath.c_str());
  if (!zf) {
    xer << "OK I am about to report that I could not open a zip file for extraction!\n"
        << "That incoming file is " << zpath << "\n"
        << "In c-form, it is " << zpath.c_str() << "\n"
        << "The size is " << zpath.size() << "\n";
    RECORD_LOC();
  }
  return zf;
}

// Hands every entry of an open zip archive, in order, to visit, which returns 0 to go on.
// Returns 0 at the end of the list, the first code visit gives, or ARC_ERR_ZIP_BAD for a list
// that cannot be walked to its end (a header cut short or broken, a read past the file), whatever
// step of the zip library noticed it.
template <class Visit>
int walk_zip(unzFile zf, Visit visit) {
  // An archive without entries has nothing to walk (and no first entry to go to).
  unz_global_info64 gi;
  if (unzGetGlobalInfo64(zf, &gi) == UNZ_OK && gi.number_entry == 0) return 0;
  std::vector<char> namebuf(4096);
  int rc = unzGoToFirstFile(zf);
  while (rc == UNZ_OK) {
    zip_entry e;
    rc = unzGetCurrentFileInfo64(zf, &e.info, namebuf.data(), (uLong)namebuf.size(), nullptr, 0,
                                 nullptr, 0);
    if (rc == UNZ_OK && e.info.size_filename >= namebuf.size()) {
      // Names of any length: ask again with room for this one.
      namebuf.resize(e.info.size_filename + 1);
      rc = unzGetCurrentFileInfo64(zf, &e.info, namebuf.data(), (uLong)namebuf.size(), nullptr,
                                   0, nullptr, 0);
    }
    if (rc != UNZ_OK) {
      xer << "unzGetCurrentFileInfo err != UNZ_OK! err=" << rc << "\n";
      break;
    }
    e.name.assign(namebuf.data(), e.info.size_filename);
    if (int code = visit(e)) return code;
    rc = unzGoToNextFile(zf);
  }
  if (rc != UNZ_END_OF_LIST_OF_FILE) {
    RECORD_LOC();
    return ARC_ERR_ZIP_BAD;
  }
  return 0;
}

// The folder an unpack writes into, opened. Returns 0 or errno (location recorded).
int open_tree(dest_tree& tree, const std::string& out_dir, const item_check_t* check = nullptr) {
  if (check && check->base_fd >= 0) {
    int code = tree.open_root_at(check->base_fd, out_dir, check->folders);
    if (code) RECORD_LOC();
    return code;
  }
  std::string dir = out_dir;
  set_path_to_full(dir);
  int code = tree.open_root(dir);
  if (code) RECORD_LOC();
  return code;
}

// Unpacks only the plain file stored as item_name (found tells whether there was one); see
// archive_item_to_file.
int zip_item_to_file(const std::string& zpath, const std::string* bytes,
                     const std::string& item_name, const std::string& out_dir,
                     item_check_t* check, const std::string& label, bool& found) {
  unzFile zf = bytes ? open_zip_memory(*bytes) : open_zip(zpath);
  if (!zf) return err_zip_open;
  dest_tree tree;
  int code = open_tree(tree, out_dir, check);
  std::vector<char>& buf = io_buffer();
  // A file with an MD5 to meet is read through a descriptor of its own (copy_checked_entry).
  int arc_fd = !bytes && check && !check->want_md5.empty()
                   ? open(zpath.c_str(), O_RDONLY | O_CLOEXEC)
                   : -1;
  if (!code)
    code = walk_zip(zf, [&](const zip_entry& e) {
      unsigned long type = (e.info.external_fa >> 16) & S_IFMT;
      bool plain = (type == 0 || type == S_IFREG) && !e.name.empty() && e.name.back() != '/';
      if (found || !plain || e.name != item_name) {
        log_skipped(label, e.name, item_name);
        return 0;
      }
      found = true;
      return unzip_file(zf, tree, out_dir, e.name, e, buf, check, arc_fd, bytes);
    });
  if (arc_fd >= 0) close(arc_fd);
  unzClose(zf);
  return code;
}

}  // namespace

void FILE_share_folder_listings(bool on) {
  std::lock_guard<std::mutex> hold(shared_listings_mu);
  if (on && !shared_listings) shared_listings = std::make_shared<folder_listings>();
  if (!on) shared_listings.reset();
}

int zip_to_file(const std::string& zip_path, const std::string& out_dir, std::string* name,
                int rename) {
  std::string zpath = zip_path;
  set_path_to_full(zpath);
  int code = 0;
  unzFile zf = open_zip(zpath);
  if (!zf) {
    code = err_zip_open;
  } else {
    dest_tree tree;
    code = open_tree(tree, out_dir);
    std::vector<char>& buf = io_buffer();
    bool first = true;
    if (!code)
      code = walk_zip(zf, [&](const zip_entry& e) {
        std::string stored = e.name;
        if (first && rename && name) stored = *name;
        if (first && name) *name = e.name;
        first = false;

        int erc = 0;
        unsigned long type = (e.info.external_fa >> 16) & S_IFMT;
        if (e.name.compare(0, 8, "__MACOSX") == 0) {
          // Resource forks of another system: nothing to install.
        } else if ((!e.name.empty() && e.name.back() == '/') || type == S_IFDIR) {
          erc = unzip_folder(tree, out_dir, stored);
        } else if (type == S_IFLNK) {
          erc = unzip_symlink(zf, tree, out_dir, stored, e, buf);
        } else {
          erc = unzip_file(zf, tree, out_dir, stored, e, buf, nullptr);
        }
        if (erc) {
          xer << "UNZIP zip_to_file failed with err=" << erc << "\n";
          RECORD_LOC();
        }
        return erc;
      });
    unzClose(zf);
  }
  if (code)
    xer << "Zip to file failed with error err = " << code << ". file = " << sErrFile
        << " line = " << sErrLine << ". zip_file=" << zpath << ", out_dir=" << out_dir << ".\n";
  return code;
}

// ---------------------------------------------------------------------------------------------
// 6. p7z_to_file (libarchive)
// ---------------------------------------------------------------------------------------------

namespace {

// NOTE: libarchive 3.6 reports 7z failures by message text with ARCHIVE_ERRNO_MISC, so the kind
// of failure is read from the message; real errno values (memory, I/O) come through as such.
// Its format and programming errors use EILSEQ and EINVAL, which are not I/O failures.
int p7z_code(archive* a) {
  int en = archive_errno(a);
  const char* msg = archive_error_string(a);
  std::string m = msg ? msg : "";
  if (en == ENOMEM || m.find("allocate memory") != std::string::npos) return ARC_ERR_7Z_MEMORY;
  if (m.find("CRC") != std::string::npos || m.find("checksum") != std::string::npos)
    return ARC_ERR_7Z_CRC;
  if (m.find("nsupported") != std::string::npos || m.find("Unknown") != std::string::npos ||
      m.find("not supported") != std::string::npos || m.find("ncrypted") != std::string::npos)
    return ARC_ERR_7Z_METHOD;
  if (m.find("runcated") != std::string::npos || m.find("premature") != std::string::npos ||
      (en > 0 && en != EILSEQ && en != EINVAL))
    return ARC_ERR_7Z_READ;
  return ARC_ERR_7Z_DATA;
}

void log_7z_failure(int code, archive* a, const std::string& arc, const std::string& out_dir,
                    const std::string& item) {
  const char* msg = a ? archive_error_string(a) : nullptr;
  xer << "7z to file failed with error err = " << code << ". file = " << sErrFile
      << " line = " << sErrLine << ". 7z_file=" << arc << ", out_dir=" << out_dir
      << ", item=" << log_text(item) << ": "
      << (archive_error_text(code) ? std::string(archive_error_text(code)) : error_str(code))
      << (msg ? std::string(" (") + msg + ")" : std::string()) << ".\n";
  if (code == ARC_ERR_UNSAFE_NAME || code == ARC_ERR_LINK_OUT || code == ARC_ERR_THROUGH_LINK)
    xer << "Refused archive entry \"" << log_text(out_dir + item) << "\": "
        << archive_error_text(code) << ".\n";
}

// Streams the current item's data to fd. Returns 0 or a code (ARC_ERR_TOO_LARGE past the
// caller's limit).
int p7z_copy_data(archive* a, int fd, write_digest* digest, const item_check_t* check) {
  int64_t pos = 0;
  for (;;) {
    const void* block;
    size_t size;
    la_int64_t offset;
    int r = archive_read_data_block(a, &block, &size, &offset);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK) {
      RECORD_LOC();
      return p7z_code(a);
    }
    // The listed size may lie: the limit holds for the bytes themselves, checked before any
    // of them is written.
    if (int big = check_size((uint64_t)offset + size, check)) return big;
    if (offset != pos) {
      if (lseek(fd, offset, SEEK_SET) < 0) {
        RECORD_LOC();
        return errno;
      }
      if (digest && offset > pos) digest->zeros((uint64_t)(offset - pos));
      if (digest && offset < pos) digest->spoil();
      pos = offset;
    }
    if (int w = write_all(fd, (const char*)block, size)) {
      RECORD_LOC();
      xer << "7z to file could not write: " << error_str(w) << "\n";
      return short_write(w);
    }
    if (digest) digest->feed((const char*)block, size);
    pos += (int64_t)size;
  }
  // A file that ends in a hole gets its full length.
  struct stat st;
  if (fstat(fd, &st) == 0 && st.st_size < pos && ftruncate(fd, pos) != 0) {
    RECORD_LOC();
    return short_write(errno);
  }
  return 0;
}

// Writes one item; with a check, a file replaces what is at its place only when it passes it.
int p7z_item(archive* a, archive_entry* ent, dest_tree& tree, const std::string& stored,
             item_check_t* check) {
  std::vector<std::string> comps;
  int parent = -1;
  std::string real;
  if (archive_entry_filetype(ent) == AE_IFLNK) {
    const char* t = archive_entry_symlink_utf8(ent);
    if (!t) t = archive_entry_symlink(ent);
    std::string target = t ? t : "";
    int rc = place_entry(tree, stored, false, &target, comps, parent, real);
    if (!rc) rc = write_link(parent, real, target);
    if (!rc) tree.made(parent, real);
    return rc;
  }
  uint64_t size = archive_entry_size_is_set(ent) ? (uint64_t)archive_entry_size(ent) : 0;
  int rc = check_size(size, check);
  if (!rc) rc = place_entry(tree, stored, false, nullptr, comps, parent, real);
  if (rc) return rc;
  out_file out(parent, real, check ? &check->may_place : nullptr);
  rc = out.create();
  write_digest digest;
  if (!rc) rc = p7z_copy_data(a, out.fd(), check ? &digest : nullptr, check);
  if (!rc && check) rc = check_written(out, digest, *check);
  if (!rc) {
    // libarchive gives 0666 to items stored without unix permissions.
    mode_t perm = archive_entry_perm(ent) & 0777;
    if (perm == 0666) perm = 0;
    rc = out.finish(file_mode(perm), archive_entry_mtime_is_set(ent) != 0,
                    archive_entry_mtime(ent), archive_entry_mtime_nsec(ent));
  }
  if (!rc) tree.made(parent, real);
  return rc;
}

// Opens a 7z archive and hands every item, folders included, in order to
// visit(archive, entry, tree, stored name), which returns 0 to go on. Returns 0 at the end, the
// first code visit gives, errno when the archive cannot be opened (nothing logged), or a code of
// the archive; failures past the open are logged with the item concerned.
template <class Visit>
int walk_7z(const std::string& p7z_path, const std::string& out_dir, Visit visit,
            const std::string* bytes = nullptr, const item_check_t* check = nullptr) {
  std::string arc = p7z_path;
  set_path_to_full(arc);
  int fd = bytes ? -1 : open(arc.c_str(), O_RDONLY | O_CLOEXEC);
  if (!bytes && fd < 0) return errno;

  archive* a = archive_read_new();
  if (!a) {
    if (fd >= 0) close(fd);
    RECORD_LOC();
    log_7z_failure(ARC_ERR_7Z_MEMORY, nullptr, arc, out_dir, "");
    return ARC_ERR_7Z_MEMORY;
  }
  archive_read_support_format_7zip(a);
  int code = 0;
  std::string item;
  dest_tree tree;
  if ((bytes ? archive_read_open_memory(a, bytes->data(), bytes->size())
             : archive_read_open_fd(a, fd, kIoChunk)) != ARCHIVE_OK) {
    RECORD_LOC();
    code = err_zip_open;
  } else {
    code = open_tree(tree, out_dir, check);
  }
  bool first_header = true;
  while (!code) {
    archive_entry* ent;
    int r = archive_read_next_header(a, &ent);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
      RECORD_LOC();
      // The archive's header database is read with the first item: not a 7z archive, or one
      // whose header is cut off or damaged, cannot be opened at all.
      code = first_header ? err_zip_open : p7z_code(a);
      break;
    }
    first_header = false;
    const char* p = archive_entry_pathname_utf8(ent);
    if (!p) p = archive_entry_pathname(ent);
    item = p ? p : "";
    code = visit(a, ent, tree, item);
  }
  if (code) log_7z_failure(code, a, arc, out_dir, item);
  archive_read_free(a);
  if (fd >= 0) close(fd);
  return code;
}

// Unpacks only the plain file stored as item_name (found tells whether there was one); see
// archive_item_to_file.
int p7z_item_to_file(const std::string& path, const std::string* bytes,
                     const std::string& item_name, const std::string& out_dir,
                     item_check_t* check, const std::string& label, bool& found) {
  return walk_7z(
      path, out_dir,
      [&](archive* a, archive_entry* ent, dest_tree& tree, const std::string& item) {
        if (found || archive_entry_filetype(ent) != AE_IFREG || item != item_name) {
          log_skipped(label, item, item_name);
          return 0;
        }
        found = true;
        return p7z_item(a, ent, tree, item, check);
      },
      bytes, check);
}

}  // namespace

int p7z_to_file(const std::string& p7z_path, const std::string& out_dir, std::string* name,
                int rename) {
  bool first_file = true;
  return walk_7z(p7z_path, out_dir, [&](archive* a, archive_entry* ent, dest_tree& tree,
                                        const std::string& item) {
    if (archive_entry_filetype(ent) == AE_IFDIR) return 0;  // folders exist beforehand
    std::string stored = item;
    if (first_file && rename && name) stored = *name;
    first_file = false;
    if (name) *name = out_dir + stored;
    return p7z_item(a, ent, tree, stored, nullptr);
  });
}

// ---------------------------------------------------------------------------------------------
// 6a. One listed file of an archive
// ---------------------------------------------------------------------------------------------

namespace {

int item_to_file(const std::string& archive, const std::string* bytes,
                 const std::string& item_name, const std::string& out_dir, item_check_t* check) {
  std::string path = archive;
  set_path_to_full(path);
  std::string label = check && !check->label.empty() ? check->label : path;
  if (check) check->got_md5.clear();
  // The kind is told by the suffix in any letter case: a disc set made where names are spelt in
  // capitals names its 7z archives ".7Z".
  bool is_7z = ascii_ends_with_nocase(path, ".7z");
  bool found = false;
  // A file its caller would not place is not unpacked at all.
  int code = check && check->may_place ? check->may_place() : 0;
  if (code) {
    RECORD_LOC();
    found = true;
  } else {
    code = is_7z ? p7z_item_to_file(path, bytes, item_name, out_dir, check, label, found)
                 : zip_item_to_file(path, bytes, item_name, out_dir, check, label, found);
  }
  if (!code && !found) {
    RECORD_LOC();
    code = ARC_ERR_NO_ENTRY;
  }
  if (code) {
    xer << "Unpacking \"" << log_text(item_name) << "\" of " << log_text(label) << " to "
        << log_text(out_dir) << " failed with error err = " << code << ". file = " << sErrFile
        << " line = " << sErrLine << ".\n";
    if (code == err_unpacked_md5)
      xer << "File: " << log_text(out_dir + item_name) << "  sig_want=" << check->want_md5
          << "  sig_have=" << check->got_md5 << "\n";
  }
  return code;
}

}  // namespace

int archive_item_to_file(const std::string& archive, const std::string& item_name,
                         const std::string& out_dir, item_check_t* check) {
  return item_to_file(archive, nullptr, item_name, out_dir, check);
}

int archive_bytes_item_to_file(const std::string& archive, const std::string& bytes,
                               const std::string& item_name, const std::string& out_dir,
                               item_check_t* check) {
  return item_to_file(archive, &bytes, item_name, out_dir, check);
}

// ---------------------------------------------------------------------------------------------
// 7. file_to_zip
// ---------------------------------------------------------------------------------------------

namespace {

// Opens the archive being written without following a link at its path.
voidpf ZCALLBACK open_nofollow(voidpf opaque, const void* filename, int mode) {
  int fd = open((const char*)filename, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                0644);
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, "wb");
  if (!f) close(fd);
  return f;
}

}  // namespace

int file_to_zip(const std::string& src, const std::string& zip_path) {
  std::string spath = src, zpath = zip_path;
  set_path_to_full(spath);
  set_path_to_full(zpath);
  std::string entry = spath.substr(spath.rfind('/') + 1);

  int code = 0;
  int fd = open(spath.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    RECORD_LOC();
    code = err_file_open_read;
  }
  zipFile zf = nullptr;
  if (!code) {
    zlib_filefunc64_def io;
    fill_fopen64_filefunc(&io);
    io.zopen64_file = open_nofollow;
    zf = zipOpen2_64(zpath.c_str(), APPEND_STATUS_CREATE, nullptr, &io);
    if (!zf) {
      RECORD_LOC();
      code = err_zip_create;
    }
  }
  if (!code) {
    zip_fileinfo zi;
    memset(&zi, 0, sizeof zi);
    struct tm t;
    zone_ready();
    localtime_r(&st.st_mtime, &t);
    zi.tmz_date.tm_sec = (uInt)t.tm_sec;
    zi.tmz_date.tm_min = (uInt)t.tm_min;
    zi.tmz_date.tm_hour = (uInt)t.tm_hour;
    zi.tmz_date.tm_mday = (uInt)t.tm_mday;
    zi.tmz_date.tm_mon = (uInt)t.tm_mon;
    zi.tmz_date.tm_year = (uInt)(t.tm_year + 1900);
    zi.external_fa = (uLong)st.st_mode << 16;
    // "Made by" unix (3) so that readers take the mode from the upper attribute bits.
    const uLong made_by = (3u << 8) | 20;
    int zip64 = (uint64_t)st.st_size >= 0xffffffffu;
    int rc = zipOpenNewFileInZip4_64(zf, entry.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr,
                                     Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS,
                                     DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, made_by, 0,
                                     zip64);
    if (rc != ZIP_OK) {
      RECORD_LOC();
      code = rc;
    } else {
      std::vector<char> buf(kIoChunk);
      for (;;) {
        ssize_t n = read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
          RECORD_LOC();
          code = err_file_open_read;
          break;
        }
        if (n == 0) break;
        rc = zipWriteInFileInZip(zf, buf.data(), (unsigned)n);
        if (rc != ZIP_OK) {
          RECORD_LOC();
          code = rc == ZIP_ERRNO ? err_zip_short_write : rc;
          break;
        }
      }
      rc = zipCloseFileInZip(zf);
      if (!code && rc != ZIP_OK) {
        RECORD_LOC();
        code = rc == ZIP_ERRNO ? err_zip_short_write : rc;
      }
    }
    // zipClose reports a failed close of the archive file as ZIP_ERRNO.
    rc = zipClose(zf, nullptr);
    if (!code && rc != ZIP_OK) {
      RECORD_LOC();
      code = rc == ZIP_ERRNO ? err_zip_short_write : rc;
    }
    // A half-written archive is no archive.
    if (code) unlink(zpath.c_str());
  }
  if (fd >= 0) close(fd);
  if (code)
    xer << "file_to_zip failed with error " << code << ".\nfile = " << sErrFile
        << " line = " << sErrLine << "\n";
  return code;
}

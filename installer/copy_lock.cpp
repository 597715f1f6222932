#include "copy_lock.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include "FILE_errors.h"
#include "FILE_paths.h"
#include "UTL_translate.h"
#include "hl_alert.h"
#include "hl_types.h"
#include "md5.h"

namespace {

// The folder as one text for every way of writing it: no trailing '/', the parent through
// realpath (the folder itself may not exist yet when an install is about to make it).
std::string canonical_folder(const std::string& folder) {
  std::string f = folder;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  char buf[PATH_MAX];
  if (realpath(f.c_str(), buf)) return buf;
  size_t slash = f.rfind('/');
  if (slash == std::string::npos) return f;
  std::string parent = slash == 0 ? "/" : f.substr(0, slash);
  if (!realpath(parent.c_str(), buf)) return f;
  std::string p = buf;
  return (p == "/" ? p : p + "/") + f.substr(slash + 1);
}

}  // namespace

std::string copy_lock::lock_path(const std::string& folder) {
  std::string prefs;
  get_OS_abs_path(os_dir_prefs, prefs);
  if (prefs.empty()) return "";
  std::string c = canonical_folder(folder);
  MD5_CTX ctx;
  MD5Init(&ctx);
  MD5UpdateWide(&ctx, (const unsigned char*)c.data(), (uint32_t)c.size());
  MD5Final(&ctx);
  return prefs + "copy_" + MD5_digest_text(ctx.digest) + ".lock";
}

namespace {
// The locks this process holds, by lock file: the flows of one run may work on the same copy in
// turn (an install stopped on its selection page, then a repair of that copy), and share one
// hold, released when the last of them ends.
struct held_lock {
  int fd;
  int users;
};
std::map<std::string, held_lock> process_holds;
}  // namespace

int copy_lock::take(const std::string& folder) {
  std::string path = lock_path(folder);
  if (!key_.empty() && path == key_) return 0;
  release();
  if (path.empty()) {
    xer << "No lock for the copy " << folder << ": no private data folder\n";
    return 0;
  }
  auto it = process_holds.find(path);
  if (it != process_holds.end()) {
    ++it->second.users;
    key_ = path;
    return 0;
  }
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    xer << "No lock for the copy " << folder << ": " << error_str(errno) << "\n";
    return 0;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int e = errno;
    close(fd);
    if (e == EWOULDBLOCK) {
      xer << "Another installer is working on " << folder << "\n";
      return EWOULDBLOCK;
    }
    xer << "No lock for the copy " << folder << ": " << error_str(e) << "\n";
    return 0;
  }
  // The file names the copy it stands for, for whoever looks into the folder.
  std::string text = canonical_folder(folder) + "\n";
  if (ftruncate(fd, 0) == 0 && write(fd, text.data(), text.size()) < 0) {
    // Only a help for readers: the lock holds without it.
  }
  process_holds[path] = held_lock{fd, 1};
  key_ = path;
  return 0;
}

void copy_lock::release() {
  if (key_.empty()) return;
  auto it = process_holds.find(key_);
  key_.clear();
  if (it == process_holds.end() || --it->second.users > 0) return;
  // The file stays: removing it while another run waits to open it would let two runs lock two
  // different files of the same name.
  close(it->second.fd);
  process_holds.erase(it);
}

void copy_busy_notice(const std::string& folder) {
  MACIBM_alert(0, UTL_translate_string("Another installer is working on this copy of Vantrel:"),
               folder,
               UTL_translate_string("Please wait until it has finished, then try again."), "",
               t_notice);
}

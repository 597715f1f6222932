/*
 * Enters a private mount namespace once per process and makes bind and tmpfs mounts inside it.
 * g_active and g_reason are shared: vt_ns_enter records why it failed and clears the reason on
 * success, and the mount helpers return EPERM until it has succeeded.
 */
#include "harness/mount_ns.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <string.h>
#include <sys/mount.h>
#include <unistd.h>

#include <fstream>

static bool g_active = false;
static std::string g_reason = "not entered";

bool vt_ns_active() { return g_active; }
const std::string& vt_ns_reason() { return g_reason; }

// True only when the whole text went out in a single write.
static bool write_file(const char* path, const std::string& text) {
  int fd = open(path, O_WRONLY);
  if (fd < 0) return false;
  bool ok = write(fd, text.data(), text.size()) == (ssize_t)text.size();
  close(fd);
  return ok;
}

bool vt_ns_enter() {
  if (g_active) return true;
  uid_t uid = getuid();
  gid_t gid = getgid();
  int flags = CLONE_NEWNS;
  // A caller that is not root gets a user namespace too, since the mount namespace is otherwise
  // refused.
  if (uid != 0) flags |= CLONE_NEWUSER;
  if (unshare(flags) != 0) {
    g_reason = std::string("unshare: ") + strerror(errno);
    return false;
  }
  if (uid != 0) {
    write_file("/proc/self/setgroups", "deny");
    // Maps root inside to the caller alone, e.g. uid 1000 gives "0 1000 1".
    if (!write_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !write_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
      g_reason = "cannot write uid/gid map";
      return false;
    }
  }
  // Nothing we mount may leak back to the host's namespace.
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    g_reason = std::string("mount --make-rprivate /: ") + strerror(errno);
    return false;
  }
  g_active = true;
  g_reason.clear();
  return true;
}

int vt_ns_bind(const std::string& src, const std::string& dst, bool read_only) {
  if (!g_active) return EPERM;
  if (mount(src.c_str(), dst.c_str(), nullptr, MS_BIND, nullptr) != 0) return errno;
  // A bind mount takes no read-only flag on its first mount, so a second remount applies it.
  if (read_only &&
      mount("none", dst.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
    return errno;
  return 0;
}

int vt_ns_tmpfs(const std::string& dst, const std::string& size) {
  if (!g_active) return EPERM;
  std::string opts = "size=" + size;
  if (mount("tmpfs", dst.c_str(), "tmpfs", 0, opts.c_str()) != 0) return errno;
  return 0;
}

int vt_ns_unmount(const std::string& dst) {
  if (umount2(dst.c_str(), 0) == 0) return 0;
  // A busy mount point is detached lazily instead.
  if (errno == EBUSY && umount2(dst.c_str(), MNT_DETACH) == 0) return 0;
  return errno;
}

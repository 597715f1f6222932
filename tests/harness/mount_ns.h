#pragma once
// Private mount namespace for disc tests: a test binary built with MOUNT_NS enters its own
// namespace in main() (before any thread exists), so bind mounts made by its tests appear in
// /proc/self/mounts and /etc/mtab for this process only and vanish when it exits.
#include <string>

// Returns true when the process runs in a private mount namespace; false with the reason kept.
bool vt_ns_active();
const std::string& vt_ns_reason();
// Enters the namespace (unshare; a user namespace first when not root). main() calls it.
bool vt_ns_enter();
// Bind-mounts src on dst (dst must exist); optional file-system type label is not changeable
// for binds. Returns 0 or errno.
int vt_ns_bind(const std::string& src, const std::string& dst, bool read_only = true);
// Mounts a small tmpfs of the given size (e.g. "1M") on dst. Returns 0 or errno.
int vt_ns_tmpfs(const std::string& dst, const std::string& size);
// Unmounts dst (lazily when busy). Returns 0 or errno.
int vt_ns_unmount(const std::string& dst);

// Skips the current test with a clear message where the kernel refused the namespace.
#define VT_REQUIRE_MOUNT_NS()                                                           \
  do {                                                                                  \
    if (!vt_ns_active())                                                                \
      GTEST_SKIP() << "private mount namespace unavailable: " << vt_ns_reason();       \
  } while (0)

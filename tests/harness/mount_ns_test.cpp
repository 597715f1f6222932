#include <gtest/gtest.h>

#include "harness/mount_ns.h"
#include "harness/test_env.h"

// A disc folder bind-mounted in the private namespace is listed in the mount table and
// readable at its mount point, and is gone after the unmount.
TEST(MountNamespace, BindMountAppearsInMountTable) {
  VT_REQUIRE_MOUNT_NS();
  vt_temp_dir src("disc"), dst("mnt");
  ASSERT_TRUE(vt_write_file(src / "dvd_version.txt", "hello"));
  std::string mnt = dst.path.substr(0, dst.path.size() - 1);
  ASSERT_EQ(vt_ns_bind(src.path, mnt), 0);
  EXPECT_NE(vt_read_file("/proc/self/mounts").find(mnt), std::string::npos);
  EXPECT_EQ(vt_read_file(dst / "dvd_version.txt"), "hello");
  EXPECT_FALSE(vt_write_file(dst / "x", "y")) << "disc mounts are read-only";
  ASSERT_EQ(vt_ns_unmount(mnt), 0);
  EXPECT_EQ(vt_read_file("/proc/self/mounts").find(mnt), std::string::npos);
  EXPECT_FALSE(vt_exists(dst / "dvd_version.txt"));
}

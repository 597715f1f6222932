#include <gtest/gtest.h>

#include <cstdio>

#include "harness/mount_ns.h"

// Enters the private mount namespace while the process has one thread only: unshare of the
// mount namespace is refused once threads share the file-system context.
int main(int argc, char** argv) {
  if (!vt_ns_enter())
    std::printf("NOTE: private mount namespace unavailable (%s); disc tests will skip\n",
                vt_ns_reason().c_str());
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

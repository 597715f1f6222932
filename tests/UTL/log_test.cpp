#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "UTL_log.h"

namespace {
// Logs from its destructor, as the program's last clean-up does (the temporary folder's removal
// runs at exit, after the main thread's own objects are gone).
struct logs_when_destroyed {
  UTL_log_stream* log = nullptr;
  ~logs_when_destroyed() {
    if (log) *log << "late line " << 42 << std::endl;
  }
};
}  // namespace

// A thread's last words, written after its log buffers are destroyed, still reach the file whole.
TEST(Log, LineWrittenAfterTheThreadsBuffersAreGoneReachesTheFile) {
  char path[] = "/tmp/vt_log_test_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  {
    UTL_log_stream log;
    log.open(path, std::ios::trunc);
    std::thread t([&log] {
      // Made before the thread's first line, so destroyed after its buffers.
      thread_local logs_when_destroyed last;
      last.log = &log;
      log << "first line" << std::endl;
    });
    t.join();
    log.close();
  }
  std::ifstream in(path);
  std::stringstream got;
  got << in.rdbuf();
  unlink(path);
  EXPECT_EQ(got.str(), "first line\nlate line 42\n");
}

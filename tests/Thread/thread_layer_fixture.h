#pragma once
// The thread layer started for each test (and shut down after it), with a clean command line and
// the log in a file of the test's own.
#include "UTL_cmdline.h"
#include "harness/log_test.h"
#include "hl_thread.h"
#include "OGL_extensions.h"
#include "cons.h"
#include "hl_init.h"

struct ThreadLayer : vt_log_test {
  ThreadLayer() : vt_log_test("thr") {}
  void SetUp() override {
    vt_log_test::SetUp();
    cmdline.clear();
    glExt.threaded_avail = 0;  // as the capability probe leaves it
    THREAD_init();
  }
  void TearDown() override {
    THREAD_shutdown();
    vt_log_test::TearDown();
    cmdline.clear();
  }
};

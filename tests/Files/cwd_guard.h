#pragma once
// Crash alerts write "stack_crawl.txt" into the working folder: death tests run inside a scratch
// folder of their own so nothing lands in the build tree.
#include <unistd.h>

#include <string>

#include "harness/test_env.h"

struct vt_cwd_guard {
  vt_temp_dir dir{"cwd"};
  std::string old;
  vt_cwd_guard() {
    char buf[4096];
    if (getcwd(buf, sizeof buf)) old = buf;
    if (chdir(dir.path.c_str()) != 0) old.clear();
  }
  ~vt_cwd_guard() {
    if (!old.empty() && chdir(old.c_str()) != 0) old.clear();
  }
};

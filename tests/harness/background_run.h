#pragma once
// A program run on a thread of its own, so that the test can drive its window meanwhile.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "harness/test_env.h"

// Runs argv (as vt_run) in the background; done turns true when it has ended, join() gives its
// result (and may be called again).
struct background_run {
  std::atomic<bool> done{false};
  vt_run_result result;
  std::thread t;
  background_run(std::vector<std::string> argv, std::vector<std::string> env, std::string cwd)
      : t([this, argv, env, cwd] {
          result = vt_run(argv, env, cwd);
          done = true;
        }) {}
  vt_run_result join() {
    if (t.joinable()) t.join();
    return result;
  }
  ~background_run() { join(); }
};

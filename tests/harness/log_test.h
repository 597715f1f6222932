#pragma once
// A test whose log goes to a file of its own in a fresh folder, so the lines a failure writes
// can be checked. Fixtures with more to set up derive from it and call its SetUp / TearDown.
#include <gtest/gtest.h>

#include <string>

#include "harness/test_env.h"
#include "hl_types.h"

struct vt_log_test : ::testing::Test {
  vt_temp_dir dir;
  std::string log_path;
  explicit vt_log_test(const std::string& tag = "log") : dir(tag), log_path(dir / "log.txt") {}
  void SetUp() override { xer.open(log_path); }
  void TearDown() override { xer.close(); }
  // What the log holds so far.
  std::string log() {
    xer.flush();
    return vt_read_file(log_path);
  }
};

#pragma once
// A fixture for tests on the sample discs, bind-mounted in the test binary's private mount
// namespace (MOUNT_NS): the disc set made once per suite, the engine reset before each test,
// the disc service pointed at the namespace's mount table, and every disc still in a drive
// ejected after each test.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "demo.h"
#include "engine_fixture.h"
#include "harness/mount_ns.h"

inline std::string strip_slash(const std::string& p) { return p.substr(0, p.size() - 1); }

class disc_set_test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    set_ = new vt_temp_dir("discs");
    ASSERT_EQ(make_sample_discs(strip_slash(set_->path)), 0);
  }
  static void TearDownTestSuite() {
    delete set_;
    set_ = nullptr;
  }
  // A test that derives its own SetUp calls this first and returns when IsSkipped().
  void SetUp() override {
    VT_REQUIRE_MOUNT_NS();
    reset_engine_state();
    demo.mount_table = "/etc/mtab";
    demo.set_key_file("");
    temp_path = tmp.path;
  }
  void TearDown() override { eject_all(); }

  // The set's folder (with '/') and its disc n (counted from 1).
  static std::string discs() { return set_->path; }
  static std::string disc(int n) { return set_->path + "disc" + std::to_string(n) + "/"; }

  // Bind-mounts a disc folder at mnt (folders with '/'), read-only, as a disc in a drive.
  void insert(const std::string& folder, const std::string& mnt) {
    vt_mkdirs(mnt);
    ASSERT_EQ(vt_ns_bind(strip_slash(folder), strip_slash(mnt)), 0);
    mounted_.push_back(strip_slash(mnt));
  }
  void eject(const std::string& mnt) {
    ASSERT_EQ(vt_ns_unmount(strip_slash(mnt)), 0);
    mounted_.erase(std::find(mounted_.begin(), mounted_.end(), strip_slash(mnt)));
  }
  void eject_all() {
    for (auto it = mounted_.rbegin(); it != mounted_.rend(); ++it) vt_ns_unmount(*it);
    mounted_.clear();
  }

  // The directory entry of a path below the root folder.
  int entry_of(const std::string& rel) {
    for (size_t i = 0; i < sim_info.size(); ++i)
      if (sim_info[i].current().path == "Vantrel/" + rel) return (int)i;
    ADD_FAILURE() << "no entry " << rel;
    return 0;
  }

  inline static vt_temp_dir* set_ = nullptr;
  vt_temp_dir work{"work"};
  vt_temp_dir tmp{"tmp"};

 private:
  std::vector<std::string> mounted_;
};

#pragma once
// Small helpers shared by the tests: scratch folders, file contents, running a program.
#include <string>
#include <vector>

// A fresh folder under /tmp removed (recursively, without following links) on destruction.
struct vt_temp_dir {
  std::string path;  // with a trailing '/'
  explicit vt_temp_dir(const std::string& tag = "t");
  ~vt_temp_dir();
  vt_temp_dir(const vt_temp_dir&) = delete;
  vt_temp_dir& operator=(const vt_temp_dir&) = delete;
  std::string operator/(const std::string& rel) const { return path + rel; }
};

std::string vt_read_file(const std::string& path);
bool vt_write_file(const std::string& path, const std::string& bytes);
bool vt_exists(const std::string& path);
// How often `what` occurs in text, not overlapping.
int vt_occurrences(const std::string& text, const std::string& what);
// Makes every folder of path (like mkdir -p).
bool vt_mkdirs(const std::string& path);

struct vt_run_result {
  int status = -1;      // exit status, or 128 + signal
  std::string output;   // stdout and stderr together
};
// Runs argv (no shell) with extra environment entries "K=V" ("K=" unsets K), stdin from /dev/null.
vt_run_result vt_run(const std::vector<std::string>& argv,
                     const std::vector<std::string>& env = {},
                     const std::string& cwd = "");
// Runs a shell command line (tests only: fixtures such as zip and 7z). Returns exit status.
int vt_sh(const std::string& command);

// The built installer program and the source tree.
std::string vt_program();
std::string vt_source_dir();
std::string vt_binary_dir();

// The private temporary folder ("/tmp/vantrel-*/") of the running program pid, found by the lock
// it holds there for its whole run; empty when none is open.
std::string vt_program_temp_folder(int pid);
// Points HOME at a test folder (given with its trailing '/'), for the rest of the process.
void vt_set_home(const std::string& folder);
// Points HOME at a test folder for a scope: HOME is as it was (or unset again) when it goes.
struct vt_home_guard {
  explicit vt_home_guard(const std::string& folder);
  ~vt_home_guard();
  vt_home_guard(const vt_home_guard&) = delete;
  vt_home_guard& operator=(const vt_home_guard&) = delete;

 private:
  bool had_ = false;
  std::string old_;
};

struct vt_alarm_guard {
  explicit vt_alarm_guard(unsigned seconds);
  ~vt_alarm_guard();
  vt_alarm_guard(const vt_alarm_guard&) = delete;
  vt_alarm_guard& operator=(const vt_alarm_guard&) = delete;
};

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

// The locales in which names matched in any letter case are checked: "C.UTF-8", and Turkish,
// whose C library lowers 'I' to no ASCII letter (strcasecmp("I", "i") is not 0 there). The
// Turkish one is made with localedef into the build folder once (the system need not have it).
extern const char* const vt_turkish_locale;  // "tr_TR.UTF-8"
const std::vector<std::string>& vt_name_locales();
// The environment entries that give a program that locale ("LC_ALL=...", and LOCPATH for the
// one made here).
std::vector<std::string> vt_locale_env(const std::string& locale);
// This process runs in locale (LC_ALL) for a scope; a locale that cannot be had fails the test.
struct vt_locale_scope {
  explicit vt_locale_scope(const std::string& locale);
  ~vt_locale_scope();
  vt_locale_scope(const vt_locale_scope&) = delete;
  vt_locale_scope& operator=(const vt_locale_scope&) = delete;

 private:
  std::string old_;
};

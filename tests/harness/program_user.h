#pragma once
// The real installer program under the test's X server, and the user at its mouse and keyboard:
// the shared driver (tools/wizard_driver/wizard_driver.h) with the tests' ways of starting it
// (on the sample discs through scripts/run_on_discs.sh, or as it is) and failure reports for its
// waits. What the wizard showed is read back from the log's page lines; screens are kept as PNGs
// under the build folder, to be looked at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../tools/wizard_driver/wizard_driver.h"
#include "harness/test_env.h"

// The start of what the sanitizers said in a program's output ("" when they said nothing).
inline std::string sanitizer_report(const std::string& output) {
  for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"}) {
    size_t p = output.find(mark);
    if (p != std::string::npos) return output.substr(p, 1500);
  }
  return "";
}

class program_user : public wizard_driver {
 public:
  // shots: where the screens go, below the build folder, with the start of their file names
  // (e.g. "wizard_shots/en_"); lang_code and lang: the interface language the discs' runs ask
  // for, and its index.
  program_user(const std::string& home, const std::string& shots, const std::string& lang_code = "en",
               int lang = 0)
      : wizard_driver(home, lang), shots_(shots), lang_code_(lang_code) {}

  // The program on a disc set: every "disc*" folder of discs mounted read-only below mounts, in
  // a mount namespace of the program's own, with these environment entries. False when its
  // window never appeared.
  bool start_on_discs(const std::string& discs, const std::string& mounts,
                      const std::vector<std::string>& env = {}) {
    std::vector<std::string> e = {"ASAN_OPTIONS=detect_leaks=0"};
    e.insert(e.end(), env.begin(), env.end());
    return wizard_driver::start({vt_source_dir() + "/scripts/run_on_discs.sh", discs, mounts,
                                 vt_program(), "--lang=" + lang_code_},
                                e);
  }
  // The program as it is, in the test's own mount namespace, with these arguments and
  // environment entries, in cwd (default: the home folder); through launcher (its words before
  // the program's path: a program that sets something up and execs it) when given.
  bool start_program(const std::vector<std::string>& args,
                     const std::vector<std::string>& env = {}, const std::string& cwd = "",
                     const std::vector<std::string>& launcher = {}) {
    std::vector<std::string> argv = launcher;
    argv.push_back(vt_program());
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> e = {"ASAN_OPTIONS=detect_leaks=0"};
    e.insert(e.end(), env.begin(), env.end());
    return wizard_driver::start(argv, e, cwd);
  }

  // The waits, failing the test when what they wait for never comes.
  bool wait_log(const std::string& needle, int looks = 1200) {
    if (wizard_driver::wait_log(needle, looks)) return true;
    ADD_FAILURE() << "never shown: " << needle << "\n--- log after the mark:\n" << log_after_mark();
    return false;
  }
  std::string wait_line(const std::string& needle, int looks = 6000) {
    std::string line = wizard_driver::wait_line(needle, looks);
    if (line.empty())
      ADD_FAILURE() << "never shown: " << needle << "\n--- log after the mark:\n"
                    << log_after_mark() << "\n--- output:\n" << output();
    return line;
  }
  bool wait_pixel_change(float ux, float uy, const std::string& was) {
    if (wizard_driver::wait_pixel_change(ux, uy, was)) return true;
    ADD_FAILURE() << "the screen did not change at " << ux << "," << uy;
    return false;
  }
  // Waits until the last disk-space text holds part. (A step draws that text while it runs, so
  // its line comes just before the page line of the same frame.)
  bool wait_disk(const std::string& part) {
    for (int i = 0; i < 1200 && running(); ++i) {
      if (disk_line().find(part) != std::string::npos) return true;
      usleep(50000);
    }
    ADD_FAILURE() << "no disk-space text with " << part << "; the last is " << disk_line();
    return false;
  }
  // Waits until the needed size is (or, with differ, is no longer) the given text.
  bool wait_need(const std::string& text, bool differ) {
    for (int i = 0; i < 1200 && running(); ++i) {
      std::string n = disk_need();
      if (!n.empty() && (n == text) != differ) return true;
      usleep(50000);
    }
    ADD_FAILURE() << "the needed size stayed " << disk_need() << (differ ? " (wanted another)" : "")
                  << ", wanted " << text;
    return false;
  }

  // Clicks at a point of the main screen that opens dialog sub_window, and waits until the
  // dialog stands on screen: its title bar, at the top of the centred box, shows instead of the
  // page.
  bool click_to_open(float ux, float uy, int sub_window) {
    float w = 800, h = 600;
    wins_dialog_size(sub_window, &w, &h, nullptr);
    const float bx = std::round((800 - w) / 2) + w / 2 - 60, by = std::round((600 - h) / 2) + h - 8;
    const std::string was = pixel(bx, by);
    click(ux, uy);
    return wait_pixel_change(bx, by, was);
  }

  // Saves the window as <build>/<shots><name>.png.
  void shot(const std::string& name) {
    std::string png = vt_binary_dir() + "/" + shots_ + name + ".png";
    vt_mkdirs(png.substr(0, png.rfind('/') + 1));
    EXPECT_TRUE(wizard_driver::shot(png)) << png;
  }

  // Waits for the program to end by itself; its status and output.
  vt_run_result wait_end() {
    vt_run_result r;
    r.status = wait_exit();
    r.output = output();
    return r;
  }
  // Asks the program to close, as a window manager would, and waits for it.
  vt_run_result finish() {
    close_window();
    return wait_end();
  }

 private:
  std::string shots_, lang_code_;
};

#pragma once
// The real program under Xvfb on the sample discs (mounted read-only in a private mount namespace
// by scripts/run_on_discs.sh) with a test HOME, and the user at its mouse and keyboard (XTest).
// What the wizard showed is read back from the log's page lines; screens are kept as PNGs in
// <build>/copy_flow_shots/ to be looked at. Also the fixture that makes an installed copy.
#include <gtest/gtest.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../../tools/wizard_driver/app_window.h"
#include "harness/background_run.h"
#include "harness/test_env.h"
#include "wins.h"
#include "wizard.h"

namespace copy_flow_test {

// One run of the program in English, and its user.
class program_user {
 public:
  program_user(Display* d, const std::string& home) : d_(d), home_(home) {}
  ~program_user() {
    if (run_ && !run_->done) close();
  }

  // Starts the program on the disc set; false when its window never appeared.
  bool start(const std::string& discs, const std::string& mounts) {
    run_.reset(new background_run(
        {vt_source_dir() + "/scripts/run_on_discs.sh", discs, mounts, vt_program(), "--lang=en"},
        {"HOME=" + home_.substr(0, home_.size() - 1), "LANG=", "LC_ALL=", "LC_MESSAGES=",
         "ASAN_OPTIONS=detect_leaks=0"},
        home_));
    return find_window();
  }

  // Starts the program itself, in this test's own mount namespace, where the test inserts and
  // swaps discs; false when its window never appeared.
  bool start_here() {
    run_.reset(new background_run({vt_program(), "--lang=en"},
                                  {"HOME=" + home_.substr(0, home_.size() - 1), "LANG=", "LC_ALL=",
                                   "LC_MESSAGES=", "ASAN_OPTIONS=detect_leaks=0"},
                                  home_));
    return find_window();
  }

  std::string log() { return vt_read_file(home_ + "Vantrel Installer Log.txt"); }

  // Waits until the log holds needle after the read mark and moves the mark past it; bounded,
  // and a program that ended stops the wait.
  bool wait_log(const std::string& needle) {
    for (int i = 0; i < 1200; ++i) {
      std::string l = log();
      size_t p = l.find(needle, mark_);
      if (p != std::string::npos) {
        mark_ = p + needle.size();
        return true;
      }
      if (run_->done) {
        l = log();
        p = l.find(needle, mark_);
        if (p != std::string::npos) {
          mark_ = p + needle.size();
          return true;
        }
        break;
      }
      usleep(50000);
    }
    ADD_FAILURE() << "never shown: " << needle << "\n--- log after the mark:\n"
                  << log().substr(mark_).substr(0, 4000);
    return false;
  }
  // The text of the log line that begins with prefix after the read mark ("" when none yet).
  std::string line_after_mark(const std::string& prefix) {
    std::string l = log();
    size_t p = l.find(prefix, mark_);
    if (p == std::string::npos) return "";
    return l.substr(p, l.find('\n', p) - p);
  }
  bool ended() const { return run_ && run_->done; }

  // A press and release at a point of a sub-window (UI units, y up from its bottom); the main
  // screen is sub-window 0, dialogs are centred in the 800 x 600 window.
  void click(float ux, float uy, int sub_window = 0) {
    float ox = 0, oy = 0, dx = 0, dy = 0;
    if (sub_window && wins_dialog_size(sub_window, &dx, &dy, nullptr)) {
      ox = std::round((800 - dx) / 2);
      oy = std::round((600 - dy) / 2);
    }
    int x = wx_ + (int)(ox + ux), y = wy_ + 600 - (int)(oy + uy);
    XTestFakeMotionEvent(d_, DefaultScreen(d_), x, y, 0);
    XSync(d_, False);
    usleep(60000);
    XTestFakeButtonEvent(d_, 1, True, 0);
    XSync(d_, False);
    usleep(120000);
    XTestFakeButtonEvent(d_, 1, False, 0);
    XSync(d_, False);
    usleep(100000);
  }
  void move(float ux, float uy) {
    XTestFakeMotionEvent(d_, DefaultScreen(d_), wx_ + (int)ux, wy_ + 600 - (int)uy, 0);
    XSync(d_, False);
    usleep(60000);
  }
  void click_picture(float x, float y, int picture, int align) {
    picture_box b = interface_rect_box(x, y, picture, align, 0);
    click((b.left + b.right) / 2, (b.bottom + b.top) / 2);
  }
  void click_continue() { click_picture(770, 12, pic_continue, -1); }
  void click_go_back() {
    picture_box c = interface_rect_box(770, 12, pic_continue, -1, 0);
    click_picture(760.0f - c.bg_width, 12, pic_go_back, -1);
  }
  // The wizard's choice button i (main menu rows from the top).
  void click_choice(int i) { click(500, 350 - 25.0f * i); }

  // QUIT where CONTINUE stands (the finish pages).
  void click_quit_right() { click_picture(770, 12, pic_quit, -1); }
  // A cell of the world map (column from 180 W, row from 90 S; 10 degrees each).
  void click_tile(int column, int row) { click(248 + 14 * column + 7, 150 + 14 * row + 7); }

  // The colour of the window's pixel at a point of the design area, as "r,g,b" ("" on failure).
  std::string pixel(float ux, float uy) {
    vt_temp_dir t("px");
    std::string xwd = t / "p.xwd";
    int x = wx_ + (int)ux, y = wy_ + 600 - (int)uy;
    if (vt_sh("xwd -root -silent -out '" + xwd + "' && convert '" + xwd + "' -crop 1x1+" +
              std::to_string(x) + "+" + std::to_string(y) + " -depth 8 'rgb:" + t.path +
              "p.rgb'") != 0)
      return "";
    std::string b = vt_read_file(t / "p.rgb");
    if (b.size() != 3) return "";
    return std::to_string((unsigned char)b[0]) + "," + std::to_string((unsigned char)b[1]) + "," +
           std::to_string((unsigned char)b[2]);
  }
  // Waits until the pixel at a point is no longer `was`; bounded.
  bool wait_pixel_change(float ux, float uy, const std::string& was) {
    for (int i = 0; i < 400 && !run_->done; ++i) {
      std::string now = pixel(ux, uy);
      if (!now.empty() && now != was) return true;
      usleep(50000);
    }
    ADD_FAILURE() << "the screen did not change at " << ux << "," << uy;
    return false;
  }

  void key(KeySym sym, bool shift = false) {
    KeyCode shift_code = XKeysymToKeycode(d_, XK_Shift_L);
    if (shift) XTestFakeKeyEvent(d_, shift_code, True, 0);
    XTestFakeKeyEvent(d_, XKeysymToKeycode(d_, sym), True, 0);
    XSync(d_, False);
    usleep(30000);
    XTestFakeKeyEvent(d_, XKeysymToKeycode(d_, sym), False, 0);
    if (shift) XTestFakeKeyEvent(d_, shift_code, False, 0);
    XSync(d_, False);
    usleep(60000);
  }
  // Letters, digits, blanks, "." and "_" (on the US layout of Xvfb).
  void type(const std::string& text) {
    for (char c : text) {
      if (c == ' ') key(XK_space);
      else if (c == '.') key(XK_period);
      else if (c == '_') key(XK_minus, true);
      else if (c >= 'A' && c <= 'Z')
        key(XStringToKeysym(std::string(1, (char)(c - 'A' + 'a')).c_str()), true);
      else key(XStringToKeysym(std::string(1, c).c_str()));
    }
  }

  // Saves the window as <build>/copy_flow_shots/<name>.png.
  void shot(const std::string& name) {
    std::string dir = vt_binary_dir() + "/copy_flow_shots/";
    vt_mkdirs(dir);
    std::string xwd = dir + name + ".xwd";
    usleep(200000);  // let the frame after the change reach the screen
    EXPECT_EQ(vt_sh("xwd -root -silent -out '" + xwd + "' && convert '" + xwd + "' -crop 800x600+" +
                    std::to_string(wx_) + "+" + std::to_string(wy_) + " +repage '" + dir + name +
                    ".png' && rm -f '" + xwd + "'"),
              0);
  }

  // Waits for the program to end by itself.
  vt_run_result wait_end() { return run_->join(); }
  // Asks the program to close, as a window manager would, and waits for it.
  vt_run_result finish() {
    close();
    return run_->join();
  }
  void close() {
    send_close_request(d_, win_);
  }

 private:
  // Waits for the program's window and notes where it stands on the screen.
  bool find_window() {
    for (int i = 0; i < 4000 && !run_->done; ++i) {
      if ((win_ = find_app_window(d_))) break;
      usleep(50000);
    }
    if (!win_) return false;
    Window child;
    XTranslateCoordinates(d_, win_, DefaultRootWindow(d_), 0, 0, &wx_, &wy_, &child);
    return true;
  }

  Display* d_;
  std::string home_;
  std::unique_ptr<background_run> run_;
  Window win_ = 0;
  int wx_ = 0, wy_ = 0;
  size_t mark_ = 0;
};

}  // namespace copy_flow_test

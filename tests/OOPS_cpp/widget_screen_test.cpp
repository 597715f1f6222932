// The widget toolkit on a real X server, driven by real X input from xdotool while the frame loop
// runs: a test screen holding every strip and panel style, a push button, a check box, a radio
// set, a pop-up choice and both sliders. Each test sends input and checks what the widgets did
// with it; the last one takes a screenshot of the screen with the pop-up list open.
#include <gtest/gtest.h>
#include <GL/gl.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "OGL_draw.h"
#include "OGL_font.h"
#include "butn.h"
#include "cons.h"
#include "harness/held_frame_clock.h"
#include "harness/test_env.h"
#include "hl_event.h"
#include "hl_init.h"
#include "hl_types.h"
#include "mbar.h"
#include "tman.h"
#include "install_state.h"
#include "wins.h"
#include "xtim.h"

extern char** environ;

namespace {

// ---- the test screen ------------------------------------------------------------------------

const float button_x = 110, button_y = 190, button_w = 160;
const float check_x = 40, check_y = 150;
const float radio_x = 40, radio_y = 120;  // three buttons 20 apart downwards
const float popup_x = 250, popup_y = 150;
const char* const popup_texts = "Red,Green,Blue,Cyan,Magenta";
const float vs_x = 380, vs_bottom = 40, vs_top = 200;
const float hs_left = 170, hs_y = 40, hs_w = 150;

struct screen_state {
  int button_hits = 0;
  int front_at_hit[3] = {0, 0, 0};  // the front buffer beside the label on the press frame
  int check = 0;
  int radio = 0;
  int popup_index = 1;
  int popup_taken = 0;
  int vs_value = 50;
  float hs_value = 0.5f;
  int presses = 0;
  int double_clicks = 0;
} S;

// What the window shows at (x, y) (UI units of the main screen), read back from the X server.
void front_pixel(int x, int y, int rgb[3]) {
  glFinish();
  XSync(cons.display, False);
  XImage* img = XGetImage(cons.display, cons.windows[0], x, 600 - 1 - y, 1, 1, AllPlanes, ZPixmap);
  rgb[0] = rgb[1] = rgb[2] = -1;
  if (!img) return;
  unsigned long p = XGetPixel(img, 0, 0);
  rgb[0] = (int)((p & img->red_mask) >> __builtin_ctzl(img->red_mask));
  rgb[1] = (int)((p & img->green_mask) >> __builtin_ctzl(img->green_mask));
  rgb[2] = (int)((p & img->blue_mask) >> __builtin_ctzl(img->blue_mask));
  XDestroyImage(img);
}

void draw_screen() {
  if (mnw.mouse_down_now) {
    ++S.presses;
    S.double_clicks += mnw.mouse_dbl_click;
  }
  colr.col_assign(113, 0.93f, 0.95f, 0.97f);
  OGL_fillrect(113, 1, 0, 0, 800, 600);
  // Every strip style, numbered.
  const int strips[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13};
  for (int i = 0; i < 13; ++i) {
    // The picture-button backgrounds are 31 high: a half-unit centre puts their edges on
    // pixel edges.
    float y = 568 - 25.0f * i + (strips[i] >= 11 ? 0.5f : 0.0f);
    OGL_string(48, 30, y - 4, std::to_string(strips[i]), 9999, 0, 2);
    BTN_frame1(strips[i], 150, y, 200, 57);
  }
  // Every panel style, titled.
  for (int s = 14; s <= 23; ++s) {
    int k = s - 14;
    float left = 440 + 180.0f * (k % 2), bottom = 480 - 95.0f * (k / 2);
    // Menus carry no title: style 20's is drawn here in the menus' text colour.
    BTN_frame2(s, left, bottom, 150, 55, s == 20 ? "" : "Style " + std::to_string(s), 1);
    if (s == 20) OGL_string(43, left + 75, bottom + 39, "Style 20", 9999, 0, 1);
  }
  // The clickable widgets.
  if (BTN_action(button_x, button_y, button_w, 0, 1, "Press me{Fires on the press", "-")) {
    ++S.button_hits;
    front_pixel((int)(button_x - 70), (int)button_y, S.front_at_hit);
  }
  BTN_bool(check_x, check_y, &S.check, "|Check me", 0);
  const char* radios[] = {"|One", "|Two", "|Three"};
  for (int i = 0; i < 3; ++i) BTN_is_int(radio_x, radio_y - 20.0f * i, &S.radio, i, radios[i]);
  S.popup_taken += BTN_textlist(popup_x, popup_y, &S.popup_index, popup_texts, "Colour", ',');
  BTN_vert_slider(0, vs_x, vs_bottom, vs_top, 0, 100, &S.vs_value);
  BTN_horz_slider(hs_left, hs_y, hs_w, 52, 0, 1, &S.hs_value, 1, "Level", "Horizontal");
}

}  // namespace

void APP_update() { draw_screen(); }
void APP_handlemenu(int) {}

namespace {

vt_temp_dir* g_home = nullptr;

class ScreenEnv : public ::testing::Environment {
 public:
  void SetUp() override {
    g_home = new vt_temp_dir("home");
    vt_set_home(g_home->path);
    // An alert ends the run (status 1) instead of waiting for a click.
    const char* argv[] = {"test_widget_screen", "--lang=en", "--qa_script"};
    MACIBM_init(3, argv);
    // The picture-button sheet, which the program's start loads after the framework's.
    tman.load_texture(tex_fail_quit, 362, 0x48242, tex_load_now, installer_button_sheet(0));
    for (int i = 0; i < 3; ++i) MACIBM_event_proc();
  }
};
const auto* env = ::testing::AddGlobalTestEnvironment(new ScreenEnv);

std::string wid() { return std::to_string((unsigned long)cons.windows[0]); }
// xdotool's window-relative pixel row of a UI y (the window is the 800 x 600 main screen).
std::string px_x(float x) { return std::to_string((int)x); }
std::string px_y(float y) { return std::to_string(600 - (int)y); }

// Runs xdotool with these commands while the frame loop runs, then `after` frames more;
// each_frame (when given) is called after every frame.
void drive(const std::vector<std::string>& cmds, int after = 4,
           const std::function<void()>& each_frame = {}) {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), cmds.begin(), cmds.end());
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(&a[0]);
  args.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawnp(&pid, "xdotool", nullptr, nullptr, args.data(), environ), 0);
  int status = 0;
  for (int i = 0; i < 2000; ++i) {  // bounded: about 30 s of frames
    MACIBM_event_proc();
    if (each_frame) each_frame();
    if (waitpid(pid, &status, WNOHANG) == pid) {
      pid = 0;
      break;
    }
  }
  if (pid) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "xdotool did not end";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "xdotool failed";
  for (int i = 0; i < after; ++i) {
    MACIBM_event_proc();
    if (each_frame) each_frame();
  }
}

std::vector<std::string> move(float x, float y) {
  return {"mousemove", "--window", wid(), px_x(x), px_y(y)};
}
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
const std::vector<std::string> click = {"click", "1"};

// One frame drawn into a record instead of the screen.
std::vector<BTN_draw_op> recorded_frame() {
  std::vector<BTN_draw_op> ops;
  BTN_record_to(&ops);
  MACIBM_event_proc();
  BTN_record_to(nullptr);
  return ops;
}
int sprites_at(const std::vector<BTN_draw_op>& ops, float s0, float t0) {
  int n = 0;
  for (const auto& o : ops) n += o.kind == 'q' && o.s0 == s0 && o.t0 == t0;
  return n;
}

TEST(WidgetScreen, PushButtonFiresOnThePressWithItsPressedLook) {
  drive(move(button_x, button_y));
  int before[3];
  front_pixel((int)(button_x - 70), (int)button_y, before);
  EXPECT_GT(before[0], 200) << "the body is light before the press";
  // The press alone fires it: no release has been sent yet.
  drive({"mousedown", "1"});
  EXPECT_EQ(S.button_hits, 1);
  // On the press frame the pressed look was already on screen: the accent colour of the lit
  // body, where the light body was.
  EXPECT_LT(S.front_at_hit[0], 120);
  EXPECT_GT(S.front_at_hit[2], S.front_at_hit[0] + 80);
  drive({"mouseup", "1"});
  EXPECT_EQ(S.button_hits, 1) << "the release does not fire it again";
}

TEST(WidgetScreen, CheckBoxTogglesAndRadioSetHoldsOneChoice) {
  drive(move(check_x, check_y + 3) + click);
  EXPECT_EQ(S.check, 1);
  drive(click);
  EXPECT_EQ(S.check, 0);
  drive(move(radio_x, radio_y - 20 + 3) + click);
  EXPECT_EQ(S.radio, 1);
  drive(move(radio_x, radio_y - 40 + 3) + click);
  EXPECT_EQ(S.radio, 2);
  auto ops = recorded_frame();
  EXPECT_EQ(sprites_at(ops, 83, 142), 1) << "one radio button on";
  EXPECT_EQ(sprites_at(ops, 83, 123), 3);
}

TEST(WidgetScreen, PopupChoiceOpensFollowsThePointerAndHandsBackTheRow) {
  ASSERT_EQ(S.popup_index, 1);
  const int id = (int)(popup_x + 1024 * popup_y);
  drive(move(popup_x + 10, popup_y + 4) + click);
  EXPECT_EQ(mbar.popup_id, id);
  EXPECT_EQ(mbar.open_menu, mbar_class::popup_slot);
  EXPECT_EQ(S.popup_taken, 0) << "the opening click's release picks nothing";
  // Rows lie 12 apart around the button's line; the row under the pointer is highlighted.
  auto lit_row_bottom = [] {
    for (const auto& o : recorded_frame())
      if (o.kind == 'f' && o.colour == 41) return (int)o.y0;
    return -999;
  };
  drive(move(popup_x, popup_y - 12 + 3));  // "Blue"
  EXPECT_EQ(lit_row_bottom(), (int)popup_y - 12 - 3);
  drive(move(popup_x, popup_y - 24 + 3));  // "Cyan"
  EXPECT_EQ(lit_row_bottom(), (int)popup_y - 24 - 3);
  drive(click);
  EXPECT_EQ(S.popup_index, 3);
  EXPECT_EQ(S.popup_taken, 1);
  EXPECT_EQ(mbar.open_menu, -1);
  // Opened again, a click outside closes it and the value stays.
  drive(move(popup_x + 10, popup_y + 4) + click);
  EXPECT_EQ(mbar.popup_id, id);
  drive(move(700, 30) + click);
  EXPECT_EQ(mbar.popup_id, 0);
  EXPECT_EQ(mbar.open_menu, -1);
  EXPECT_EQ(S.popup_index, 3);
  EXPECT_EQ(S.popup_taken, 1);
}

TEST(WidgetScreen, SliderArrowsPagesDragAndRepeat) {
  S.vs_value = 50;
  drive(move(vs_x, vs_top + 8) + click);  // up arrow
  EXPECT_EQ(S.vs_value, 49);
  drive(move(vs_x, vs_bottom - 10) + click);  // down arrow
  EXPECT_EQ(S.vs_value, 50);
  float T = BTN_vert_thumb(vs_bottom, vs_top, 0, 100, 50);
  drive(move(vs_x, T - 30) + click);  // trough below the thumb
  EXPECT_EQ(S.vs_value, 60);
  T = BTN_vert_thumb(vs_bottom, vs_top, 0, 100, 60);
  drive(move(vs_x, T + 30) + click);  // trough above the thumb
  EXPECT_EQ(S.vs_value, 50);
  // Drag the thumb to either end and past it.
  T = BTN_vert_thumb(vs_bottom, vs_top, 0, 100, 50);
  drive(move(vs_x, T) + std::vector<std::string>{"mousedown", "1"});
  EXPECT_EQ(slider_grabbed[0], 1);
  drive(move(vs_x + 30, vs_top - 11));  // the drag may leave the column
  EXPECT_EQ(S.vs_value, 0);
  drive(move(vs_x + 30, vs_bottom - 100));
  EXPECT_EQ(S.vs_value, 100);
  drive({"mouseup", "1"});
  EXPECT_EQ(slider_grabbed[0], 0);
  // The horizontal slider follows the held mouse.
  drive(move(hs_left + hs_w / 4, hs_y) + std::vector<std::string>{"mousedown", "1"});
  EXPECT_NEAR(S.hs_value, 0.25f, 0.01f);
  drive(move(hs_left + hs_w + 15, hs_y));
  EXPECT_NEAR(S.hs_value, 1.0f, 0.01f);
  drive({"mouseup", "1"});

  // Holding the down arrow: one step on the press, then, after a quarter second, five a second
  // on the program's own clock. Repeats come on frames, so each may be late by up to the
  // longest frame of the hold (a loaded machine makes frames long, never repeats fast).
  S.vs_value = 10;
  std::vector<std::pair<float, int>> steps;  // clock time and value at each change
  int last = S.vs_value;
  float prev_frame = -1, longest_frame = 0;
  drive(move(vs_x, vs_bottom - 10) + std::vector<std::string>{"mousedown", "1", "sleep", "1.3",
                                                              "mouseup", "1"},
        4, [&] {
          if (mnw.mouse_held && prev_frame >= 0)
            longest_frame = std::max(longest_frame, xtim.run_time - prev_frame);
          prev_frame = xtim.run_time;
          if (S.vs_value != last) {
            steps.push_back({xtim.run_time, S.vs_value});
            last = S.vs_value;
          }
        });
  ASSERT_GE(steps.size(), 3u) << "the held arrow repeats";
  for (size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(steps[i].second, 11 + (int)i);
  float first_repeat = steps[1].first - steps[0].first;
  EXPECT_GT(first_repeat, 0.25f) << "no repeat in the first quarter second";
  EXPECT_LE(first_repeat, 0.25f + 0.2f + 2 * longest_frame + 0.01f);
  for (size_t i = 2; i < steps.size(); ++i) {
    float gap = steps[i].first - steps[i - 1].first;
    EXPECT_GT(gap, 0.2f) << i;
    EXPECT_LE(gap, 0.2f + 2 * longest_frame + 0.01f) << i << " longest frame " << longest_frame;
  }
}

TEST(WidgetScreen, SingleClickIsNoDoubleClickAndTwoQuickPressesAreOne) {
  drive(move(700, 20) + std::vector<std::string>{"sleep", "0.4"});
  int presses = S.presses, doubles = S.double_clicks;
  drive(click, 10);
  EXPECT_EQ(S.presses, presses + 1);
  EXPECT_EQ(S.double_clicks, doubles);
  drive({"sleep", "0.4"});
  drive({"click", "--repeat", "2", "--delay", "150", "1"}, 10);
  EXPECT_EQ(S.presses, presses + 3);
  EXPECT_EQ(S.double_clicks, doubles + 1);
}

// The release of the click that opens the pop-up list is a click, or a hold that picks the row
// under the pointer, by the X server's times of the press and the release, whatever the frame
// clock says: the test holds the clock and moves it against what the server saw. Both events
// wait in the program's queue before its frames run.
TEST(WidgetScreen, PopupOpeningReleaseJudgedByTheServersTimes) {
  Display* input = XOpenDisplay(nullptr);
  ASSERT_NE(input, nullptr);
  const int id = (int)(popup_x + 1024 * popup_y);
  struct row { unsigned long release_after_ms; float clock_jump; bool stays_open; };
  for (const row& r : {row{0, 1.5f, true}, row{1200, 0.0f, false}}) {
    ASSERT_EQ(mbar.open_menu, -1);
    drive(move(popup_x + 10, popup_y + 4));
    int taken = S.popup_taken, index = S.popup_index;
    clock_held_by_test clock;
    XTestFakeButtonEvent(input, 1, True, 300);
    XTestFakeButtonEvent(input, 1, False, r.release_after_ms);
    XSync(input, False);
    XSync(cons.display, False);
    for (int i = 0; i < 20 && mbar.popup_id != id; ++i) MACIBM_event_proc();
    ASSERT_EQ(mbar.popup_id, id) << "the press opens the list";
    clock.advance((uint64_t)(r.clock_jump * 1e6f));
    for (int i = 0; i < 20 && mnw.mouse_held; ++i) MACIBM_event_proc();
    ASSERT_EQ(mnw.mouse_held, 0) << "the release was taken";
    MACIBM_event_proc();
    EXPECT_EQ(mbar.open_menu == mbar_class::popup_slot, r.stays_open) << r.release_after_ms;
    EXPECT_EQ(S.popup_taken, taken + (r.stays_open ? 0 : 1)) << r.release_after_ms;
    EXPECT_EQ(S.popup_index, index) << "the row under the pointer is the current one";
    if (r.stays_open) drive(move(700, 20) + click);  // a click outside closes it
    EXPECT_EQ(mbar.open_menu, -1);
  }
  XCloseDisplay(input);
}

// The screen with the pop-up list open, saved as widgets.png in the build folder; checked here
// for the list's white text on its dark panel, and looked at by a person.
TEST(WidgetScreen, Screenshot) {
  S.check = 1;
  clock_held_by_test clock;  // the click opens the list and its release leaves it open
  drive(move(popup_x + 10, popup_y + 4) + click + move(popup_x, popup_y - 12 + 3), 6);
  // The X server may hand the events over some frames after xdotool has ended.
  for (int i = 0; i < 2000 && !(mbar.open_menu == mbar_class::popup_slot &&
                                std::fabs(mnw.mouse_y - (popup_y - 12 + 3)) < 2);
       ++i)
    MACIBM_event_proc();
  ASSERT_EQ(mbar.open_menu, mbar_class::popup_slot);
  vt_temp_dir shots("shots");
  std::string png = vt_binary_dir() + "/widgets.png";
  ASSERT_EQ(vt_sh("xwd -silent -id " + wid() + " -out '" + shots.path + "w.xwd' && convert '" +
                  shots.path + "w.xwd' '" + png + "' && convert '" + png + "' -depth 8 'rgb:" +
                  shots.path + "w.rgb'"),
            0);
  std::string rgb = vt_read_file(shots.path + "w.rgb");
  ASSERT_EQ(rgb.size(), 800u * 600u * 3u);
  auto at = [&](int x, int y_ui, int c) {
    return (int)(unsigned char)rgb[((size_t)(600 - 1 - y_ui) * 800 + x) * 3 + c];
  };
  // Along the row of "Magenta" (index 4, the row under the current "Cyan"): a dark panel with
  // light text pixels.
  int light = 0, dark = 0;
  float m = std::trunc(OGL_measure_string("Magenta"));
  for (int x = (int)(popup_x - m / 2); x < (int)(popup_x + m / 2); ++x)
    for (int y = (int)popup_y - 16; y < (int)popup_y - 4; ++y) {
      int r = at(x, y, 0), g = at(x, y, 1), b = at(x, y, 2);
      if (r > 200 && g > 200 && b > 200) ++light;
      if (r < 110 && g < 120 && b < 140) ++dark;
    }
  EXPECT_GT(light, 12);
  EXPECT_GT(dark, 100);
  mnw.mouse_down_now = 0;
}

}  // namespace

// The decision boxes on the real window under Xvfb: a screenshot of each box in each wording,
// each button's result by a real click (XTest from a second client connection, sent while the
// box runs its own frames), and the window's close request ending a box as if it were left.
#include <gtest/gtest.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <functional>
#include <string>
#include <thread>

#include "../../tools/wizard_driver/app_window.h"
#include "cons.h"
#include "harness/installer_window.h"
#include "harness/test_env.h"
#include "hl_event.h"
#include "hl_init.h"
#include "hl_types.h"
#include "install_state.h"
#include "tman.h"
#include "wizard.h"
#include "sub_wins.h"
#include "wins.h"
#include "xtim.h"

namespace {

const vt_installer_window* g_window = vt_add_installer_window("test_decision_boxes");

std::string shot_dir() {
  std::string d = vt_binary_dir() + "/shots/decision_boxes/";
  vt_mkdirs(d);
  return d;
}

int load(const int& v) { return __atomic_load_n(&v, __ATOMIC_ACQUIRE); }

// Acts on the box from outside while the main thread runs it: waits until sub-window `win` has
// drawn a few frames, optionally saves a screenshot of the window, then does `act` on its own
// connection. The wait is a count of looks, for a box that never opens.
class box_driver {
 public:
  box_driver(int win, std::string shot, std::function<void(Display*, Window)> act)
      : t_([=] { run(win, shot, act); }) {}
  ~box_driver() { t_.join(); }
  bool saw_box = false;

 private:
  void run(int win, const std::string& shot, const std::function<void(Display*, Window)>& act) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    int start = -1;
    for (int i = 0; i < 20000; ++i) {
      if (load(wins.cur_win) == win) {
        if (start < 0) start = load(xtim.frame_count);
        if (load(xtim.frame_count) >= start + 3) {
          saw_box = true;
          break;
        }
      }
      usleep(1000);
    }
    Window w = cons.windows[0];
    if (saw_box && !shot.empty())
      vt_sh("xwd -id " + std::to_string(w) + " -silent -out '" + shot + ".xwd' && convert '" +
            shot + ".xwd' '" + shot + ".png' && rm -f '" + shot + ".xwd'");
    if (saw_box) act(d, w);
    XCloseDisplay(d);
  }
  std::thread t_;
};

// A click on the point (x, y) of the current sub-window, in its UI units (y up).
std::function<void(Display*, Window)> click_at(float x, float y) {
  return [x, y](Display* d, Window w) {
    int px = (int)(wins.swin_x + x), py = wins.pix_dy - (int)(wins.swin_y + y);
    int rx, ry;
    Window child;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), px, py, &rx, &ry, &child);
    XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, 0);
    XTestFakeButtonEvent(d, 1, True, 0);
    XTestFakeButtonEvent(d, 1, False, 0);
    XSync(d, False);
  };
}

const std::string kPath = "/home/pilot/Vantrel 10/Resources/default data/earth_nav.dat";

// Every button of the modified-file box in both wordings, each pressed for real; the first
// press of each wording leaves a screenshot of the box.
TEST(DecisionBoxes, SelectAlertButtons) {
  struct { float x, y; int result; } buttons[] = {
      {96, 53, 1}, {96, 28, 2}, {308, 53, 4}, {308, 28, 5}, {584, 28, 3}};
  for (int deleting = 0; deleting < 2; ++deleting)
    for (const auto& b : buttons) {
      SCOPED_TRACE(std::to_string(deleting) + " button " + std::to_string(b.result));
      std::string shot = b.result == 1 ? shot_dir() + (deleting ? "select_delete" : "select_install") : "";
      int r;
      {
        box_driver drive(996, shot, click_at(b.x, b.y));
        r = select_alert(kPath, deleting);
      }
      EXPECT_EQ(r, b.result);
      EXPECT_EQ(wins.cur_win, 0) << "a button returns to the main screen";
    }
}

TEST(DecisionBoxes, AbortAlertButtons) {
  struct { float x, y; int result; } buttons[] = {{96, 56, 1}, {96, 31, 0}};
  for (const auto& b : buttons) {
    int r;
    {
      box_driver drive(997, b.result == 1 ? shot_dir() + "abort" : "", click_at(b.x, b.y));
      r = abort_alert(
          "Are you sure you want to cancel the installation?  This will delete the partially "
          "installed copy of Vantrel 9.",
          "Cancel", "the installation and delete partial installation.", "Continue",
          "the installation process.");
    }
    EXPECT_EQ(r, b.result);
    EXPECT_EQ(wins.cur_win, 0);
  }
}

// A press outside every button answers nothing; the window's close request then ends either
// box as if it had been left (3), back on the main screen, so the program can end.
TEST(DecisionBoxes, CloseRequestEndsTheBox) {
  auto miss_then_close = [](Display* d, Window w) {
    click_at(400, 120)(d, w);
    send_close_request(d, w);
  };
  {
    box_driver drive(996, "", miss_then_close);
    EXPECT_EQ(select_alert(kPath, 0), 3);
  }
  EXPECT_EQ(app_done, 1);
  EXPECT_EQ(wins.cur_win, 0);
  app_done = 0;
  {
    box_driver drive(997, "", send_close_request);
    EXPECT_EQ(abort_alert("Stop?", "Stop", "the repair.", "Continue", "the repair."), abort_left);
  }
  EXPECT_EQ(app_done, 1);
  EXPECT_EQ(wins.cur_win, 0);
  app_done = 0;
}

}  // namespace

// The real program under Xvfb on the project's sample discs, mounted read-only in a private mount
// namespace by the same script run.sh uses, with a test HOME; driven by real clicks and typing
// (XTest). What the wizard showed is read back from the log's page lines, and every screen is
// kept as a PNG in <build>/wizard_shots/ to be looked at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../../tools/wizard_driver/app_window.h"
#include "harness/background_run.h"
#include "harness/test_env.h"
#include "wins.h"
#include "wizard.h"

namespace {

// One run of the program, and the user at its keyboard and mouse.
class wizard_user {
 public:
  wizard_user(Display* d, const std::string& home, const std::string& lang_code, int lang)
      : d_(d), home_(home), lang_(lang), tag_(lang_code) {}

  // A run still going when the test ends (a failed expectation) is asked to close, as a window
  // manager would, before it is waited for.
  ~wizard_user() {
    if (run_ && !run_->done) close();
  }

  // Starts the program on the sample discs; false when its window never appeared.
  bool start(const std::string& discs, const std::string& mounts) {
    run_.reset(new background_run(
        {vt_source_dir() + "/scripts/run_on_discs.sh", discs, mounts, vt_program(),
         "--lang=" + tag_},
        {"HOME=" + home_.substr(0, home_.size() - 1), "LANG=", "LC_ALL=", "LC_MESSAGES=",
         "ASAN_OPTIONS=detect_leaks=0"},
        home_));
    for (int i = 0; i < 4000 && !run_->done; ++i) {
      if ((win_ = find_app_window(d_))) break;
      usleep(50000);
    }
    if (!win_) return false;
    Window child;
    XTranslateCoordinates(d_, win_, DefaultRootWindow(d_), 0, 0, &wx_, &wy_, &child);
    return true;
  }

  std::string log() { return vt_read_file(home_ + "Vantrel Installer Log.txt"); }

  // Waits until the log holds needle after the read mark; moves the mark past it. Bounded by a
  // number of looks; a program that ended stops the wait.
  bool wait_log(const std::string& needle) {
    for (int i = 0; i < 1200; ++i) {
      std::string l = log();
      size_t p = l.find(needle, mark_);
      if (p != std::string::npos) {
        mark_ = p + needle.size();
        return true;
      }
      if (run_->done) break;
      usleep(50000);
    }
    ADD_FAILURE() << "never shown: " << needle << "\n--- log after the mark:\n"
                  << log().substr(mark_).substr(0, 3000);
    return false;
  }
  // The last "Disk space:" line of the log.
  std::string last_disk_line() {
    std::string l = log();
    size_t p = l.rfind("\nDisk space: ");
    if (p == std::string::npos) return "";
    return l.substr(p + 1, l.find('\n', p + 1) - p - 1);
  }

  // Waits until the last disk-space text holds part. (A step draws that text while it runs, so
  // its line comes just before the page line of the same frame.)
  bool wait_disk(const std::string& part) {
    for (int i = 0; i < 1200 && !run_->done; ++i) {
      if (last_disk_line().find(part) != std::string::npos) return true;
      usleep(50000);
    }
    ADD_FAILURE() << "no disk-space text with " << part << "; the last is " << last_disk_line();
    return false;
  }

  // The needed size of the last disk-space text ("56 KB"); the free space beside it moves with
  // whatever else the machine writes, so only the need is compared.
  std::string need() {
    std::string l = last_disk_line();
    size_t p = l.find("needed to install: ");
    if (p == std::string::npos) p = l.find("benötigt: ");
    if (p == std::string::npos) return "";
    p = l.find(": ", p) + 2;
    return l.substr(p, l.find("\\n", p) - p);
  }
  // Waits until the needed size is (or, with differ, is no longer) the given text.
  bool wait_need(const std::string& text, bool differ) {
    for (int i = 0; i < 1200 && !run_->done; ++i) {
      std::string n = need();
      if (!n.empty() && (n == text) != differ) return true;
      usleep(50000);
    }
    ADD_FAILURE() << "the needed size stayed " << need() << (differ ? " (wanted another)" : "")
                  << ", wanted " << text;
    return false;
  }

  // A press and release at a point of the wizard's design area (y up from the window's bottom).
  void click(float ux, float uy) {
    int x = wx_ + (int)ux, y = wy_ + 600 - (int)uy;
    XTestFakeMotionEvent(d_, DefaultScreen(d_), x, y, 0);
    XSync(d_, False);
    usleep(60000);
    XTestFakeButtonEvent(d_, 1, True, 0);
    XSync(d_, False);
    usleep(120000);
    XTestFakeButtonEvent(d_, 1, False, 0);
    XSync(d_, False);
    usleep(60000);
  }
  void click_picture(float x, float y, int picture, int align) {
    picture_box b = interface_rect_box(x, y, picture, align, lang_);
    click((b.left + b.right) / 2, (b.bottom + b.top) / 2);
  }
  void click_continue() { click_picture(770, 12, pic_continue, -1); }
  void click_go_back() {
    picture_box c = interface_rect_box(770, 12, pic_continue, -1, lang_);
    click_picture(760.0f - c.bg_width, 12, pic_go_back, -1);
  }
  void click_select_none() { click_picture(770, 122, pic_select_none, -1); }
  void click_select_all() {
    picture_box n = interface_rect_box(770, 122, pic_select_none, -1, lang_);
    click_picture(765.0f - n.bg_width, 122, pic_select_all, -1);
  }

  void key(KeySym sym, bool shift = false) {
    KeyCode shift_code = XKeysymToKeycode(d_, XK_Shift_L);
    if (shift) XTestFakeKeyEvent(d_, shift_code, True, 0);
    XTestFakeKeyEvent(d_, XKeysymToKeycode(d_, sym), True, 0);
    XTestFakeKeyEvent(d_, XKeysymToKeycode(d_, sym), False, 0);
    if (shift) XTestFakeKeyEvent(d_, shift_code, False, 0);
    XSync(d_, False);
    usleep(40000);
  }
  void type(const std::string& text) {
    for (char c : text) {
      if (c == ' ') key(XK_space);
      else if (c >= 'A' && c <= 'Z') key(XStringToKeysym(std::string(1, (char)(c - 'A' + 'a')).c_str()), true);
      else key(XStringToKeysym(std::string(1, c).c_str()));
    }
  }
  void backspace(int n) {
    for (int i = 0; i < n; ++i) key(XK_BackSpace);
  }

  // The colour of the window's pixel at a point of the design area, as "r,g,b".
  std::string pixel(float ux, float uy) {
    vt_temp_dir t("px");
    std::string xwd = t / "p.xwd";
    int x = wx_ + (int)ux, y = wy_ + 600 - (int)uy;
    if (vt_sh("xwd -root -silent -out '" + xwd + "' && convert '" + xwd + "' -crop 1x1+" +
              std::to_string(x) + "+" + std::to_string(y) + " -depth 8 'rgb:" + t.path + "p.rgb'") != 0)
      return "";
    std::string b = vt_read_file(t / "p.rgb");
    if (b.size() != 3) return "";
    return std::to_string((unsigned char)b[0]) + "," + std::to_string((unsigned char)b[1]) + "," +
           std::to_string((unsigned char)b[2]);
  }
  // Waits until the pixel at a point is no longer `was` (a dialog came up over it).
  bool wait_pixel_change(float ux, float uy, const std::string& was) {
    for (int i = 0; i < 400 && !run_->done; ++i) {
      std::string now = pixel(ux, uy);
      if (!now.empty() && now != was) return true;
      usleep(50000);
    }
    ADD_FAILURE() << "the screen did not change at " << ux << "," << uy;
    return false;
  }

  // Saves the window as <build>/wizard_shots/<lang>_<name>.png.
  void shot(const std::string& name) {
    std::string dir = vt_binary_dir() + "/wizard_shots/";
    vt_mkdirs(dir);
    std::string xwd = dir + tag_ + "_" + name + ".xwd";
    usleep(150000);  // let the frame after the change reach the screen
    EXPECT_EQ(vt_sh("xwd -root -silent -out '" + xwd + "' && convert '" + xwd + "' -crop 800x600+" +
                    std::to_string(wx_) + "+" + std::to_string(wy_) + " +repage '" + dir + tag_ +
                    "_" + name + ".png' && rm -f '" + xwd + "'"),
              0);
  }

  vt_run_result finish() {
    close();
    return run_->join();
  }

  void close() {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = win_;
    ev.xclient.message_type = XInternAtom(d_, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = (long)XInternAtom(d_, "WM_DELETE_WINDOW", False);
    XSendEvent(d_, win_, False, NoEventMask, &ev);
    XSync(d_, False);
  }

 private:
  Display* d_;
  std::string home_;
  int lang_;
  std::string tag_;
  std::unique_ptr<background_run> run_;
  Window win_ = 0;
  int wx_ = 0, wy_ = 0;
  size_t mark_ = 0;
};

class WizardProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    set_ = new vt_temp_dir("wizset");
    ASSERT_EQ(vt_sh("python3 '" + vt_source_dir() + "/tools/sample_discs/make_sample_discs.py' --out '" +
                    set_->path + "discs' >/dev/null"),
              0);
  }
  static void TearDownTestSuite() {
    delete set_;
    set_ = nullptr;
  }
  void SetUp() override {
    if (vt_sh("unshare --mount true 2>/dev/null || unshare --map-root-user --mount true 2>/dev/null") != 0)
      GTEST_SKIP() << "private mount namespace unavailable";
    d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
  }
  void TearDown() override {
    if (d) XCloseDisplay(d);
  }
  std::string discs() { return set_->path + "discs"; }
  static vt_temp_dir* set_;
  Display* d = nullptr;
  vt_temp_dir mounts{"mounts"};
};
vt_temp_dir* WizardProgram::set_ = nullptr;

TEST_F(WizardProgram, InstallFlowInEnglish) {
  vt_temp_dir home("home");
  // The chooser opens on the home folder with its middle entry selected: "Other".
  vt_mkdirs(home / "Alpha");
  vt_mkdirs(home / "Other");
  vt_mkdirs(home / "Taken");
  wizard_user u(d, home.path, "en", 0);
  ASSERT_TRUE(u.start(discs(), mounts.path)) << "the program's window never appeared";

  // Welcome: the disc's install is named, CONTINUE leads on, GO BACK is greyed.
  ASSERT_TRUE(u.wait_log("Wizard page: Vantrel 9 Installer | next=1 back=0 | Welcome to the "
                         "Vantrel 9 Installer.  I will guide you through the process of "
                         "installing Vantrel 10."));
  u.shot("01_welcome");

  // Destination: the home folder and the disc's name, with the desktop note and the space.
  u.click_continue();
  ASSERT_TRUE(u.wait_log("Wizard page: Pick Install Destination for Vantrel 10. | next=1 back=1 | "
                         "I will create the folder 'Vantrel 10' inside the folder '" +
                         home.path + "'.\\n\\n(The folder Vantrel 10 will appear on your desktop.)"));
  ASSERT_TRUE(u.wait_disk("to install Vantrel 9 at this location."));
  u.shot("02_destination");

  // A typed name updates the text. Keys reach the field from the frame after the click that
  // focused it on, so the name is emptied until the page says so, then typed.
  u.click(720, 200);
  u.key(XK_End);
  u.backspace(14);
  ASSERT_TRUE(u.wait_log("next=0 back=1 | Please pick a name for your Vantrel 9 installation..."));
  u.type("My Copy");
  ASSERT_TRUE(u.wait_log("I will create the folder 'My Copy' inside the folder '" + home.path + "'"));
  u.shot("03_typed_name");

  // The name of an existing folder greys CONTINUE.
  u.backspace(9);
  ASSERT_TRUE(u.wait_log("next=0 back=1 | Please pick a name for your Vantrel 9 installation..."));
  u.type("Taken");
  ASSERT_TRUE(u.wait_log("next=0 back=1 | The folder 'Taken' already exists inside the folder '" +
                         home.path + "'."));
  u.shot("04_existing_folder");
  u.type("2");
  ASSERT_TRUE(u.wait_log("next=1 back=1 | I will create the folder 'Taken2'"));

  // "Change Destination" opens the folder chooser (sub-window 998, centred); its "Select" gives
  // the selected folder, which becomes the parent, and the desktop note goes.
  float cdx = 0, cdy = 0;
  const char* ctitle = nullptr;
  ASSERT_EQ(wins_dialog_size(998, &cdx, &cdy, &ctitle), 1);
  float cx0 = std::round((800 - cdx) / 2), cy0 = std::round((600 - cdy) / 2);
  std::string header = u.pixel(cx0 + 280, cy0 + cdy - 8);
  u.click(290, 203);
  ASSERT_TRUE(u.wait_pixel_change(cx0 + 280, cy0 + cdy - 8, header));
  u.shot("05_chooser");
  u.click(cx0 + 510, cy0 + 28);
  ASSERT_TRUE(u.wait_log("next=1 back=1 | I will create the folder 'Taken2' inside the folder '" +
                         home.path + "Other/'.\n"));
  u.shot("06_chosen_parent");

  // Licence: CONTINUE greyed until the box is ticked.
  u.click_continue();
  ASSERT_TRUE(u.wait_log("Wizard page: End User License Agreement | next=0 back=1 | You may use"));
  u.shot("07_licence");
  u.click(250, 300);
  ASSERT_TRUE(u.wait_log("Wizard page: End User License Agreement | next=1 back=1"));
  u.shot("08_licence_ticked");

  // Map: SELECT ALL and SELECT NONE change the needed size, and so does a press on a tile.
  u.click_continue();
  ASSERT_TRUE(u.wait_log("Wizard page: Select Scenery | next=1 back=1"));
  ASSERT_TRUE(u.wait_disk("with the selected scenery."));
  std::string none_need = u.need();
  ASSERT_NE(none_need, "");
  u.shot("09_map");
  u.click_select_all();
  ASSERT_TRUE(u.wait_need(none_need, true));
  u.shot("10_map_all");
  u.click_select_none();
  ASSERT_TRUE(u.wait_need(none_need, false));
  // The tile of 40 N 80 W: column 10, row 13.
  u.click(248 + 14 * 10 + 7, 150 + 14 * 13 + 7);
  ASSERT_TRUE(u.wait_need(none_need, true));
  u.shot("11_map_one_tile");

  // GO BACK returns step by step: licence (still ticked), destination, welcome.
  u.click_go_back();
  ASSERT_TRUE(u.wait_log("Wizard page: End User License Agreement | next=1 back=1"));
  u.click_go_back();
  ASSERT_TRUE(u.wait_log("Wizard page: Pick Install Destination for Vantrel 10. | next=1 back=1 | "
                         "I will create the folder 'Taken2' inside the folder '" +
                         home.path + "Other/'"));
  u.click_go_back();
  ASSERT_TRUE(u.wait_log("Wizard page: Vantrel 9 Installer | next=1 back=0"));

  vt_run_result r = u.finish();
  EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(WizardProgram, InstallFlowInGerman) {
  vt_temp_dir home("home");
  wizard_user u(d, home.path, "de", 2);
  ASSERT_TRUE(u.start(discs(), mounts.path)) << "the program's window never appeared";
  ASSERT_TRUE(u.wait_log("Wizard page: Vantrel 9 Installationsprogramm | next=1 back=0 | "
                         "Willkommen beim Installationsprogramm von Vantrel 9."));
  u.shot("01_welcome");
  u.click_continue();
  ASSERT_TRUE(u.wait_log("Wizard page: Installationsziel für Vantrel 10 wählen. | next=1 back=1"));
  ASSERT_TRUE(u.wait_disk("An diesem Ort ist genügend freier Speicherplatz"));
  u.shot("02_destination");
  u.click_continue();
  ASSERT_TRUE(u.wait_log("| next=0 back=1 | Sie dürfen Vantrel 9"));
  u.click(250, 300);
  ASSERT_TRUE(u.wait_log("| next=1 back=1 | Sie dürfen Vantrel 9"));
  u.shot("03_licence_ticked");
  u.click_continue();
  ASSERT_TRUE(u.wait_log("Wizard page: Szenerie auswählen | next=1 back=1"));
  ASSERT_TRUE(u.wait_disk("mit der gewählten Szenerie"));
  std::string before = u.need();
  ASSERT_NE(before, "");
  u.click_select_all();
  ASSERT_TRUE(u.wait_need(before, true));
  u.shot("04_map_all");
  u.click_go_back();
  ASSERT_TRUE(u.wait_log("| next=1 back=1 | Sie dürfen Vantrel 9"));
  vt_run_result r = u.finish();
  EXPECT_EQ(r.status, 0) << r.output;
}

}  // namespace

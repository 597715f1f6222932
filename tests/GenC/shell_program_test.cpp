// The application shell seen from outside, under Xvfb: the program's log header, the window
// manager's close request, every alert type before and after GL is up, under the test switches
// and while another alert is up, and a screenshot of the alert box.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../../tools/wizard_driver/app_window.h"
#include "harness/background_run.h"
#include "harness/test_env.h"

namespace {

// NOTE: the X server resets when its last client leaves, and a connection asked for while it
// resets is refused. A program run ending between two tests would leave a test's first
// XOpenDisplay to that race; one connection held for the binary's life keeps the server up.
class HeldDisplay : public ::testing::Environment {
 public:
  void SetUp() override { held_ = XOpenDisplay(nullptr); }
  void TearDown() override {
    if (held_) XCloseDisplay(held_);
  }

 private:
  Display* held_ = nullptr;
};
const auto* held_display = ::testing::AddGlobalTestEnvironment(new HeldDisplay);

std::string probe() { return VT_SHELL_PROBE; }

std::string log_of(const vt_temp_dir& home) {
  return vt_read_file(home / "Vantrel Installer Log.txt");
}

// Returns the index of each needle in text, in order, or fails.
void expect_in_order(const std::string& text, const std::vector<std::string>& needles) {
  size_t at = 0;
  for (const std::string& n : needles) {
    size_t p = text.find(n, at);
    ASSERT_NE(p, std::string::npos) << "missing or out of order: " << n << "\n--- text:\n"
                                    << text.substr(0, 4000);
    at = p + n.size();
  }
}

// Waits for the program's window while the program runs. A slow start on a loaded machine only
// takes more tries; the bound (a count of tries, some minutes) is there for a program that runs
// on without ever mapping a window.
Window wait_for_window(Display* d, const background_run& run) {
  for (int i = 0; i < 4000 && !run.done; ++i) {
    if (Window w = find_app_window(d)) return w;
    usleep(50000);
  }
  return 0;
}

// One pixel of a screenshot of the whole screen taken with xwd and read back through convert.
struct screenshot {
  int w = 0, h = 0;
  std::string rgb;
  // The whole screen of width x height pixels, as raw RGB bytes.
  bool take(const std::string& dir, int width, int height) {
    std::string xwd = dir + "shot.xwd", raw = dir + "shot.rgb";
    if (vt_sh("xwd -root -silent -out '" + xwd + "' && convert '" + xwd + "' -depth 8 'rgb:" +
              raw + "'") != 0)
      return false;
    w = width;
    h = height;
    rgb = vt_read_file(raw);
    return rgb.size() == (size_t)w * h * 3;
  }
  // Pixel at (x, y) from the top-left of the screen.
  void at(int x, int y, int* r, int* g, int* b) const {
    size_t i = ((size_t)y * w + x) * 3;
    *r = (unsigned char)rgb[i];
    *g = (unsigned char)rgb[i + 1];
    *b = (unsigned char)rgb[i + 2];
  }
};

std::vector<std::string> home_env(const vt_temp_dir& home) {
  return {"HOME=" + home.path.substr(0, home.path.size() - 1), "LANG=", "LC_ALL=",
          "LC_MESSAGES=", "ASAN_OPTIONS=detect_leaks=0"};
}

// Samples one column of the window (x 37, every 37 rows) in a screenshot: returns how many
// colour changes it meets and counts the near-black samples in *black.
int column_colours(screenshot& s, int wx, int wy, int* black) {
  int distinct = 0, last = -1;
  for (int y = 5; y < 600; y += 37) {
    int r, g, b;
    s.at(wx + 37, wy + y, &r, &g, &b);
    int v = (r << 16) | (g << 8) | b;
    if (v != last) ++distinct;
    last = v;
    if (r < 10 && g < 10 && b < 10) ++*black;
  }
  return distinct;
}

// Looks (a bounded number of times) until the language chooser is on screen: the same 420 x 260
// box as an alert, centred in the window at (wx, wy), its button at the bottom centre.
bool wait_for_chooser(const background_run& run, const vt_temp_dir& shots, screenshot& s, int sw,
                      int sh, int wx, int wy) {
  const int bx = wx + 400, by = wy + 412;
  for (int i = 0; i < 200 && !run.done; ++i) {
    if (!s.take(shots.path, sw, sh)) return false;
    int r, g, b, r2, g2, b2, r3, g3, b3;
    s.at(bx, by, &r, &g, &b);
    s.at(wx + 200, wy + 600 - 240, &r2, &g2, &b2);
    s.at(wx + 50, wy + 50, &r3, &g3, &b3);
    if ((r != r2 || g != g2 || b != b2) && (r2 != r3 || g2 != g3 || b2 != b3) &&
        std::abs(r3 - 68) < 40 && std::abs(b3 - 105) < 40)
      return true;
    usleep(50000);
  }
  return false;
}

// The alert's button at screen point (bx, by) shows its label (a band of light text pixels along
// its middle row); then a real click on it ends the box, and the probe returns to the main
// screen. Closes the display.
void expect_button_label_then_click(Display* d, const screenshot& s, int bx, int by,
                                    background_run& run) {
  int light = 0;
  for (int x = bx - 30; x <= bx + 30; ++x)
    for (int y = by - 5; y <= by + 5; ++y) {
      int r, g, b;
      s.at(x, y, &r, &g, &b);
      if (r > 200 && g > 200 && b > 200) ++light;
    }
  EXPECT_GT(light, 15) << "no label text on the button";
  XTestFakeMotionEvent(d, DefaultScreen(d), bx, by, 0);
  XTestFakeButtonEvent(d, 1, True, 0);
  XTestFakeButtonEvent(d, 1, False, 0);
  XSync(d, False);
  vt_run_result r = run.join();
  XCloseDisplay(d);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("returned to 0"), std::string::npos) << r.output;
}

}  // namespace

// The log starts with the header in its fixed order: title, the three notes, processors,
// memory, the Kestrow folder line, then the options of the run and the GL capability report.
// The window manager's close request ends the run normally: preferences written, status 0.
TEST(ShellProgram, LogHeaderAndCloseRequest) {
  vt_temp_dir home("home"), work("work");
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  background_run run({vt_program(), "--lang=en", "--pref:_stream_count=3"}, home_env(home),
                     work.path);
  Window w = wait_for_window(d, run);
  ASSERT_NE(w, 0u) << "the program's window never appeared";
  // Look until the frames show the wizard's background picture: the window is neither black
  // nor one plain colour. Bounded by a number of looks, not by a time budget.
  {
    vt_temp_dir shots("shots");
    screenshot s;
    int wx = 0, wy = 0;
    Window child;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &wx, &wy, &child);
    bool picture = false;
    for (int look = 0; look < 200 && !picture; ++look) {
      if (!s.take(shots.path, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))))
        break;
      int black = 0;
      int distinct = column_colours(s, wx, wy, &black);
      picture = distinct > 2 && black == 0;
      if (!picture) usleep(50000);
    }
    EXPECT_TRUE(picture) << "the window never showed the background picture";
  }
  send_close_request(d, w);
  vt_run_result r = run.join();
  XCloseDisplay(d);
  EXPECT_EQ(r.status, 0) << r.output;

  std::string log = log_of(home);
  expect_in_order(log, {"Installer log.txt for Vantrel DVD Installer 2.06r1 compiled on ",
                        "\n\nThis log file is generated automatically by Corvell Research",
                        "NOTE: this file is rewritten every time you start ANY of your Kestrow "
                        "applications.\n\n",
                        "crash_report.txt file generated by the crash as well!\n\n", "processor",
                        "MemTotal", "\nKestrow folder:'', case sensitive=1\n\n", "--lang",
                        "OpenGL Vendor", "use_vsync1       : ", "os_dir_this_app\t\t=",
                        "os_dir_temp\t\t\t=", "os_dir_prefs\t\t\t="});
  // The header's month, day, year and time: "Mmm dd yyyy hh:mm:ss".
  size_t c = log.find(" compiled on ");
  std::string stamp = log.substr(c + 13, 20);
  EXPECT_EQ(stamp[3], ' ');
  EXPECT_EQ(stamp[14], ':');
  EXPECT_EQ(stamp[17], ':');
  EXPECT_TRUE(vt_exists(home / ".vantrel/Vantrel Installer.prf"))
      << "the close request must end the run with the preferences written";
  // A "--pref:" value is written back with the rest, as the help text says.
  EXPECT_NE(vt_read_file(home / ".vantrel/Vantrel Installer.prf").find("\n_stream_count 3\n"),
            std::string::npos);
}

// With no language given and none in the environment, start-up opens the language chooser (the
// alert box's sub-window with its "Accept" button) before the first frame; accepting it with a
// real click lets start-up go on to the wizard's background, and the run ends normally.
TEST(ShellProgram, LanguageChooserAtStartUp) {
  vt_temp_dir home("home"), work("work"), shots("shots");
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  background_run run({vt_program()}, home_env(home), work.path);
  Window w = wait_for_window(d, run);
  ASSERT_NE(w, 0u) << "the program's window never appeared";
  int wx = 0, wy = 0;
  Window child;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &wx, &wy, &child);
  const int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
  const int bx = wx + 400, by = wy + 412;
  screenshot s;
  EXPECT_TRUE(wait_for_chooser(run, shots, s, sw, sh, wx, wy)) << "no language chooser on screen";
  XTestFakeMotionEvent(d, DefaultScreen(d), bx, by, 0);
  XTestFakeButtonEvent(d, 1, True, 0);
  XTestFakeButtonEvent(d, 1, False, 0);
  XSync(d, False);
  // Start-up goes on: the frames show the background picture (not the plain colour 39).
  bool picture = false;
  for (int look = 0; look < 200 && !picture && !run.done; ++look) {
    if (!s.take(shots.path, sw, sh)) break;
    int black = 0;
    picture = column_colours(s, wx, wy, &black) > 2;
    if (!picture) usleep(50000);
  }
  EXPECT_TRUE(picture) << "start-up did not go on after the language was accepted";
  send_close_request(d, w);
  vt_run_result r = run.join();
  XCloseDisplay(d);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(vt_exists(home / ".vantrel/Vantrel Installer.prf"));
}

// Closing the window while the language chooser waits for an answer ends the run at once, as
// if the chooser were dismissed: preferences written, status 0.
TEST(ShellProgram, CloseRequestDuringTheLanguageChooser) {
  vt_temp_dir home("home"), work("work"), shots("shots");
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  background_run run({vt_program()}, home_env(home), work.path);
  Window w = wait_for_window(d, run);
  ASSERT_NE(w, 0u) << "the program's window never appeared";
  int wx = 0, wy = 0;
  Window child;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &wx, &wy, &child);
  screenshot s;
  ASSERT_TRUE(wait_for_chooser(run, shots, s, DisplayWidth(d, DefaultScreen(d)),
                               DisplayHeight(d, DefaultScreen(d)), wx, wy))
      << "no language chooser on screen";
  send_close_request(d, w);
  vt_run_result r;
  {
    vt_alarm_guard guard(120);  // a chooser that ignores the request never ends the run
    r = run.join();
  }
  XCloseDisplay(d);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(vt_exists(home / ".vantrel/Vantrel Installer.prf"))
      << "the close request must end the run with the preferences written";
}

// Without a display the run ends with a clear message and status 1, not a crash.
TEST(ShellProgram, NoDisplay) {
  vt_temp_dir home("home"), work("work");
  std::vector<std::string> env = home_env(home);
  env.push_back("DISPLAY=");
  vt_run_result r = vt_run({vt_program(), "--lang=en"}, env, work.path);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_FALSE(r.output.empty());
}

// Before GL is up every alert prints its lines on standard output; quit ends with status 0 after
// the memory dump and the log lines, crash aborts after preparing an empty stack_crawl.txt, a
// notice returns and is logged, the language chooser returns without a line.
TEST(ShellProgram, AlertsBeforeGL) {
  struct row_t {
    int type;
    int status;
    bool returned, logged, dumped;
  };
  const row_t rows[] = {{0, 0, true, false, false},
                        {1, 0, true, true, false},
                        {2, 0, false, true, true},
                        {3, 134, false, true, true}};
  for (const row_t& row : rows) {
    SCOPED_TRACE("type " + std::to_string(row.type));
    vt_temp_dir home("home"), work("work");
    vt_run_result r = vt_run({probe(), "text", std::to_string(row.type)}, home_env(home),
                             work.path);
    EXPECT_EQ(r.status, row.status) << r.output;
    expect_in_order(r.output, {"Kestrow Error:\n", "Probe line one\n\n", "Probe line two\n\n",
                               "Probe line three\n\n", "Probe line four\n\n", "Sorry.\n"});
    EXPECT_EQ(r.output.find("returned to") != std::string::npos, row.returned) << r.output;
    std::string log = log_of(home);
    EXPECT_EQ(log.find("\nProbe line one\nProbe line two\nProbe line three\nProbe line four\n(") !=
                  std::string::npos,
              row.logged)
        << log;
    EXPECT_EQ(log.find("MACIBM_alert (with code t_crash or t_quit)") != std::string::npos,
              row.dumped);
    EXPECT_EQ(vt_exists(work / "stack_crawl.txt"), row.type == 3);
    if (row.type == 3) {
      EXPECT_EQ(vt_read_file(work / "stack_crawl.txt"), "");
    }
  }
}

// A "stack_crawl.txt" planted as a link is not followed: the crash alert creates nothing at the
// link's target and still aborts with its lines.
TEST(ShellProgram, CrashAlertDoesNotFollowAPlantedLink) {
  vt_temp_dir home("home"), work("work"), elsewhere("elsewhere");
  ASSERT_EQ(symlink((elsewhere.path + "planted").c_str(), (work.path + "stack_crawl.txt").c_str()),
            0);
  vt_run_result r = vt_run({probe(), "text", "3"}, home_env(home), work.path);
  EXPECT_EQ(r.status, 134) << r.output;
  expect_in_order(r.output, {"Kestrow Error:\n", "Probe line four\n\n", "Sorry.\n"});
  EXPECT_FALSE(vt_exists(elsewhere / "planted")) << "the link was followed";
}

// Under "--qa_script" and "--fps_test" nothing is shown: the four lines and the source line go
// to the log; quit and crash end with status 1 at once (no memory dump, no preferences), the
// others return. Tested in both phases.
TEST(ShellProgram, AlertsUnderTestSwitches) {
  for (const char* sw : {"--qa_script", "--fps_test"})
    for (const char* phase : {"text", "box"})
      for (int type = 0; type <= 3; ++type) {
        SCOPED_TRACE(std::string(sw) + " " + phase + " type " + std::to_string(type));
        vt_temp_dir home("home"), work("work");
        vt_run_result r = vt_run({probe(), phase == std::string("box") ? "hold" : phase,
                                  std::to_string(type), "--lang=en", sw},
                                 home_env(home), work.path);
        EXPECT_EQ(r.status, type >= 2 ? 1 : 0) << r.output;
        EXPECT_EQ(r.output.find("Kestrow Error:"), std::string::npos);
        std::string log = log_of(home);
        EXPECT_NE(log.find("Probe line four\n("), std::string::npos) << log.substr(0, 3000);
        EXPECT_NE(log.find("shell_probe.cpp line "), std::string::npos);
        EXPECT_EQ(log.find("MACIBM_alert (with code"), std::string::npos);
        EXPECT_FALSE(vt_exists(work / "MemoryLog.txt"));
        EXPECT_FALSE(vt_exists(home / ".vantrel/Vantrel Installer.prf"));
        EXPECT_EQ(vt_exists(work / "stack_crawl.txt"), type == 3);
      }
}

// With GL up the box is drawn and Return (real X input) dismisses it: a notice and the language
// chooser return to sub-window 0, quit exits 0 and crash aborts, each after its log lines.
TEST(ShellProgram, AlertBoxAfterGL) {
  struct row_t {
    int type;
    int status;
    const char* out;
  };
  const row_t rows[] = {{0, 0, "returned to 0"},
                        {1, 0, "returned to 0"},
                        {2, 0, nullptr},
                        {3, 134, nullptr}};
  for (const row_t& row : rows) {
    SCOPED_TRACE("type " + std::to_string(row.type));
    vt_temp_dir home("home"), work("work");
    vt_run_result r = vt_run({probe(), "box", std::to_string(row.type), "--lang=en"},
                             home_env(home), work.path);
    EXPECT_EQ(r.status, row.status) << r.output;
    EXPECT_EQ(r.output.find("Kestrow Error:"), std::string::npos) << r.output;
    if (row.out)
      EXPECT_NE(r.output.find(row.out), std::string::npos) << r.output;
    else
      EXPECT_EQ(r.output.find("returned to"), std::string::npos) << r.output;
    std::string log = log_of(home);
    if (row.type >= 1) {
      EXPECT_NE(log.find("\nProbe line one\nProbe line two\nProbe line three\nProbe line four\n("),
                std::string::npos)
          << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
    }
    EXPECT_EQ(log.find("MACIBM_alert (with code t_crash or t_quit)") != std::string::npos,
              row.type >= 2);
    EXPECT_FALSE(vt_exists(home / ".vantrel/Vantrel Installer.prf"))
        << "a quit or crash alert must not write the preferences";
  }
}

// An alert raised while a box is up takes the text path and aborts, even when it is a notice;
// standard output is flushed first, so the lines survive the pipe.
TEST(ShellProgram, SecondAlertAborts) {
  vt_temp_dir home("home"), work("work");
  vt_run_result r = vt_run({probe(), "nested", "1", "--lang=en"}, home_env(home), work.path);
  EXPECT_EQ(r.status, 134) << r.output;
  expect_in_order(r.output, {"Kestrow Error:\n", "Second alert\n\n", "Sorry.\n"});
  std::string log = log_of(home);
  EXPECT_NE(log.find("MACIBM_alert (with code t_crash or t_quit)"), std::string::npos);
  EXPECT_NE(log.find("\nSecond alert\nraised while the box is up\n"), std::string::npos);
}

// A screenshot of the box: the "BE ADVISED" sub-window, 420 x 260, centred in the 800 x 600
// window, with its "Understood" button at the bottom centre. A click on the button ends it.
TEST(ShellProgram, AlertBoxScreenshot) {
  vt_temp_dir home("home"), work("work"), shots("shots");
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  background_run run({probe(), "hold", "1", "--lang=en"}, home_env(home), work.path);
  Window w = wait_for_window(d, run);
  ASSERT_NE(w, 0u);
  int wx = 0, wy = 0;
  Window child;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &wx, &wy, &child);
  // Box origin (190, 170) from the window's lower left; button centred at (210, 18) in the box,
  // so 190 + 210 = 400 across and 600 - (170 + 18) = 412 down from the window's top left.
  const int bx = wx + 400, by = wy + 412;
  screenshot s;
  bool seen = false;
  for (int i = 0; i < 200 && !seen; ++i) {
    if (!s.take(shots.path, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))))
      break;
    int r, g, b, r2, g2, b2, r3, g3, b3;
    s.at(bx, by, &r, &g, &b);               // button body
    s.at(wx + 200, wy + 600 - 240, &r2, &g2, &b2);  // inside the box, left part of the panel
    s.at(wx + 50, wy + 50, &r3, &g3, &b3);  // outside the box: the background colour 39
    seen = (r != r2 || g != g2 || b != b2) && (r2 != r3 || g2 != g3 || b2 != b3) &&
           std::abs(r3 - 68) < 40 && std::abs(b3 - 105) < 40;
    if (!seen) usleep(50000);
  }
  EXPECT_TRUE(seen) << "no alert box with its button on screen";
  if (!seen) s.rgb.assign((size_t)s.w * s.h * 3, 0);
  vt_sh("cp '" + shots.path + "shot.xwd' '" + vt_binary_dir() + "/alert_box.xwd'");
  expect_button_label_then_click(d, s, bx, by, run);
}

// The installer's notice for a folder that cannot be made, with a destination path far longer
// than the box is wide, in English and in German: its rows stand apart inside the box and the
// button keeps its label. The screens are kept as <build>/alert_shots/long_<language>.png.
TEST(ShellProgram, LongAlertTextStaysInsideTheBox) {
  for (const char* lang : {"en", "de"}) {
    SCOPED_TRACE(lang);
    vt_temp_dir home("home"), work("work"), shots("shots");
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    background_run run({probe(), "long", "1", std::string("--lang=") + lang}, home_env(home),
                       work.path);
    Window w = wait_for_window(d, run);
    ASSERT_NE(w, 0u);
    int wx = 0, wy = 0;
    Window child;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &wx, &wy, &child);
    screenshot s;
    const int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
    // The box and its text are drawn in one pass: the screen that shows the box shows the text.
    ASSERT_TRUE(wait_for_chooser(run, shots, s, sw, sh, wx, wy)) << "no alert box on screen";
    std::string png = vt_binary_dir() + "/alert_shots/long_" + lang + ".png";
    vt_mkdirs(vt_binary_dir() + "/alert_shots");
    EXPECT_EQ(vt_sh("convert '" + shots.path + "shot.xwd' -crop 800x600+" + std::to_string(wx) +
                    "+" + std::to_string(wy) + " +repage '" + png + "'"),
              0);
    expect_button_label_then_click(d, s, wx + 400, wy + 412, run);
    EXPECT_NE(log_of(home).find("/home/user/" + std::string(300, 'n') + "/Vantrel 10/Aircraft\n"),
              std::string::npos);
  }
}

// The preferences window under Xvfb, called directly and driven pass by pass from its test hook
// with real X input: the pop-up, the log switch, both text fields with the port rule, and the
// close box that ends it. A screenshot (prefs_window.png in the build folder) shows the window.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <functional>
#include <string>
#include <vector>

#include "cons.h"
#include "harness/test_env.h"
#include "hl_consts.h"
#include "hl_event.h"
#include "hl_init.h"
#include "hl_types.h"
#include "http.h"
#include "install_state.h"
#include "mbar.h"
#include "prefs_window.h"
#include "tman.h"
#include "wins.h"
#include "xtim.h"

extern char** environ;

namespace {

Display* g_input = nullptr;

void click_ui(float ux, float uy) {
  int px = (int)(wins.swin_x + ux), py = wins.pix_dy - (int)(wins.swin_y + uy);
  int rx, ry;
  Window child;
  XTranslateCoordinates(g_input, cons.windows[0], DefaultRootWindow(g_input), px, py, &rx, &ry,
                        &child);
  XTestFakeMotionEvent(g_input, DefaultScreen(g_input), rx, ry, 0);
  XTestFakeButtonEvent(g_input, 1, True, 0);
  XTestFakeButtonEvent(g_input, 1, False, 0);
  XSync(g_input, False);
}

// xdotool beside the window's frames (the keys it sends are read while their mapping holds).
pid_t xdotool(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

// A script of steps: each sends its input once, then passes run until its check holds (or a
// bound of passes is reached, which fails the step).
struct step {
  std::string name;
  std::function<void()> act;
  std::function<bool()> done;
};
std::vector<step> g_steps;
size_t g_at = 0;
bool g_acted = false;
int g_passes = 0;
pid_t g_tool = -1;

bool tool_running() {
  if (g_tool < 0) return false;
  int st;
  if (waitpid(g_tool, &st, WNOHANG) == g_tool) g_tool = -1;
  return g_tool >= 0;
}

void script_hook() {
  if (g_at >= g_steps.size()) return;
  step& s = g_steps[g_at];
  if (!g_acted) {
    s.act();
    g_acted = true;
    g_passes = 0;
    return;
  }
  if (!tool_running() && s.done()) {
    ++g_at;
    g_acted = false;
    return;
  }
  if (++g_passes > 600) {
    ADD_FAILURE() << "step never finished: " << s.name;
    // Give up the window: the close box is the way out.
    g_at = g_steps.size();
    wins.start_win(0);
  }
}

void screenshot(const std::string& name) {
  std::string xwd = vt_binary_dir() + "/" + name + ".xwd";
  vt_sh("xwd -silent -id " + std::to_string(cons.windows[0]) + " -out '" + xwd + "' && convert '" +
        xwd + "' '" + vt_binary_dir() + "/" + name + ".png' && rm -f '" + xwd + "'");
}

TEST(PrefsWindow, FieldsPortRuleAndCloseBox) {
  vt_temp_dir home("home");
  vt_set_home(home.path);
  const char* argv[] = {"test_prefs_window", "--lang=en"};
  MACIBM_init(2, argv);
  // The wizard draws from the language's picture sheet in frames of the main screen.
  tman.load_texture(tex_fail_quit, 362, 0x48242, tex_load_now, installer_button_sheet(0));
  install_name = no_install_name;  // no disc scanned: the welcome step waits for one
  MACIBM_event_proc();
  g_input = XOpenDisplay(nullptr);
  ASSERT_NE(g_input, nullptr);
  XSetInputFocus(g_input, cons.windows[0], RevertToParent, CurrentTime);
  XSync(g_input, False);

  stg.target_os = 0;  // all platforms, which the window cannot offer
  stg.log_actions = 0;
  http.proxy_host.clear();
  http.proxy_port.clear();
  http.proxy_port_int = 0;
  auto after_passes = [](int n) {
    return [n] { return g_passes >= n; };
  };
  g_steps = {
      {"opens as a 700 x 380 window; all platforms stays until a pick", [] {},
       [&] {
         return wins.cur_win == 2 && wins.swin_dx == 700 && wins.swin_dy == 380 &&
                g_passes >= 3;
       }},
      {"the log switch", [] { click_ui(140, 250); }, [] { return stg.log_actions == 1; }},
      {"the host field", [] { click_ui(200, 44); }, after_passes(3)},
      {"typing the host", [] { g_tool = xdotool({"type", "--delay", "30", "proxy.lan"}); },
       [] { return http.proxy_host == "proxy.lan"; }},
      {"the port field", [] { click_ui(200, 24); }, after_passes(3)},
      {"a real port", [] { g_tool = xdotool({"type", "--delay", "30", "8080"}); },
       [] { return http.proxy_port == "8080" && http.proxy_port_int == 8080; }},
      {"a port out of range keeps its text, no number",
       [] { g_tool = xdotool({"type", "--delay", "30", "0"}); },
       [] { return http.proxy_port == "80800" && http.proxy_port_int == 0; }},
      {"not a number", [] { g_tool = xdotool({"key", "--delay", "30", "BackSpace", "BackSpace", "BackSpace", "x"}); },
       [] { return http.proxy_port == "80x" && http.proxy_port_int == 0; }},
      {"emptied", [] { g_tool = xdotool({"key", "--delay", "30", "BackSpace", "BackSpace", "BackSpace"}); },
       [] { return http.proxy_port.empty() && http.proxy_port_int == 0; }},
      {"the host is untouched by the port's keys", [] {},
       [] { return http.proxy_host == "proxy.lan" && stg.target_os == 0; }},
      {"the pop-up opens", [] { click_ui(260, 304); },
       [] { return mbar.open_menu == mbar_class::popup_slot; }},
      {"the screenshot", [] {}, [] {
         screenshot("prefs_window");
         return true;
       }},
      {"Linux is picked", [] { click_ui(250, 300 - 24 + 3); },
       [] { return stg.target_os == 3 && mbar.open_menu == -1; }},
      {"the close box", [] { click_ui(16, 380 - 10); }, [] { return false; }},
  };
  prefs_pass_hook = script_hook;
  handle_prefs();
  prefs_pass_hook = nullptr;
  EXPECT_EQ(g_at, g_steps.size() - 1) << "ended at: "
                                      << (g_at < g_steps.size() ? g_steps[g_at].name : "");
  EXPECT_EQ(wins.cur_win, 0) << "the close box ends the window";
  EXPECT_EQ(stg.target_os, 3);
  EXPECT_EQ(stg.log_actions, 1);
  EXPECT_EQ(http.proxy_host, "proxy.lan");

  // A request to end the program closes the window as the close box would.
  g_steps.clear();
  g_at = 0;
  app_done = 1;
  handle_prefs();
  EXPECT_EQ(wins.cur_win, 0);
  app_done = 0;
  XCloseDisplay(g_input);
}

}  // namespace

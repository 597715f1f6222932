// Opens the console window the way start-up does and reports what it got:
//   ogl_window_probe [--alias_req=N] [--log=path] [--full_first] [--modes] [other options...]
// --modes prints the display-mode list (one "mode: <text>" line each) instead of a window;
// prints "alias_got=N samples=S size=WxH x_errors=E" and exits 0; --full_first asks for the
// full-screen state before the window exists, as start-up does on a small screen; the failure paths (no display, no GLX visual)
// print their line on standard output and exit 1 from inside cons_make.
#include <GL/glx.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "UTL_cmdline.h"
#include "cons.h"
#include "hl_types.h"
#include "reno.h"
#include "wins_standin.h"

int main(int argc, const char** argv) {
  XInitThreads();
  cmdline.init_unix(argc, argv);
  wins.windowed_dx = 800;
  wins.windowed_dy = 600;
  reno.alias_req = cmdline.has_option("--alias_req")
                       ? std::atoi(cmdline.get_option("--alias_req").c_str())
                       : 0;
  if (cmdline.has_option("--log")) xer.open(cmdline.get_option("--log"));
  if (cmdline.has_option("--modes")) {
    cons.display = XOpenDisplay(nullptr);
    if (!cons.display) return 2;
    MACIBM_find_monitor_modes();
    for (const monitor_res_struct& m : g_res_vec) std::printf("mode: %s\n", m.text.c_str());
    XCloseDisplay(cons.display);
    return 0;
  }
  if (cmdline.has_option("--full_first")) {
    cons.display = XOpenDisplay(nullptr);
    if (!cons.display) return 2;
    LIN_install_x_error_handler();
    wins.full_dx = 1024;
    wins.full_dy = 768;
    wins.full_screen = 0;
    MACIBM_go_full_screen(2);
  }
  cons.cons_make(0);
  XSync(cons.display, False);
  int samples = -1;
  glXGetConfig(cons.display, cons.visual, GLX_SAMPLES_ARB, &samples);
  int px = 0, py = 0;
  Window child;
  XTranslateCoordinates(cons.display, cons.windows[0], DefaultRootWindow(cons.display), 0, 0,
                        &px, &py, &child);
  std::printf("alias_got=%d samples=%d size=%dx%d pos=%d,%d x_errors=%d\n", reno.alias_got,
              samples, wins.pix_dx, wins.pix_dy, px, py, LIN_x_error_count());
  // Tearing down twice finds nothing left to destroy.
  cons.cons_nuke(0);
  cons.cons_nuke(0);
  XSync(cons.display, False);
  std::printf("after_nuke_x_errors=%d\n", LIN_x_error_count());
  XCloseDisplay(cons.display);
  xer.close();
  return 0;
}

// Opens the console window the way start-up does and reports what it got:
//   ogl_window_probe [--alias_req=N] [--log=path] [--full_first] [--modes] [other options...]
// --use_vsync1 / --use_vsync2 set the vsync wishes (the swap interval is printed as "swap=N");
// --modes prints the display-mode list (one "mode: <text>" line each) instead of a window;
// prints "alias_got=N samples=S size=WxH x_errors=E" and exits 0; --full_first asks for the
// full-screen state before the window exists, as start-up does on a small screen; the failure paths (no display, no GLX visual)
// print their line on standard output and exit 1 from inside cons_make.
#include <GL/glx.h>
#include <GL/glxext.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>

#include "UTL_cmdline.h"
#include "cons.h"
#include "hl_types.h"
#include "reno.h"
#include "wins.h"

// The software GL ignores swap intervals, so the probe records the one asked for: its own
// glXGetProcAddressARB (which wins over the GL library's at link time) hands out a recorder for
// "glXSwapIntervalSGI" and forwards every other name.
static int g_swap_interval = -1;
static int record_swap_interval(int interval) {
  g_swap_interval = interval;
  return 0;
}
extern "C" __GLXextFuncPtr glXGetProcAddressARB(const GLubyte* name) {
  if (std::strcmp(reinterpret_cast<const char*>(name), "glXSwapIntervalSGI") == 0)
    return reinterpret_cast<__GLXextFuncPtr>(record_swap_interval);
  static auto real = reinterpret_cast<__GLXextFuncPtr (*)(const GLubyte*)>(
      dlsym(RTLD_NEXT, "glXGetProcAddressARB"));
  return real(name);
}

int main(int argc, const char** argv) {
  XInitThreads();
  cmdline.init_unix(argc, argv);
  wins.windowed_dx = 800;
  wins.windowed_dy = 600;
  reno.alias_req = cmdline.has_option("--alias_req")
                       ? std::atoi(cmdline.get_option("--alias_req").c_str())
                       : 0;
  if (cmdline.has_option("--log")) xer.open(cmdline.get_option("--log"));
  reno.use_vsync1 = cmdline.has_option("--use_vsync1");
  reno.use_vsync2 = cmdline.has_option("--use_vsync2");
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
  std::printf("swap=%d\n", g_swap_interval);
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

// Opens the console window the way start-up does and reports what it got:
//   ogl_window_probe [--alias_req=N] [other options...]
// prints "alias_got=N samples=S" and exits 0; the failure paths (no display, no GLX visual)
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
  cons.cons_make(0);
  int samples = -1;
  glXGetConfig(cons.display, cons.visual, GLX_SAMPLES_ARB, &samples);
  std::printf("alias_got=%d samples=%d\n", reno.alias_got, samples);
  cons.cons_nuke(0);
  XCloseDisplay(cons.display);
  return 0;
}

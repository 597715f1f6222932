#include "UTL_monitor.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "cons.h"

static int original_width, original_height, original_bpp, original_hz;

int UTL_count_monitors() { return 1; }

void UTL_get_monitor_res(int monitor, int* x, int* y, int* width, int* height, int* depth,
                         int* hz) {
  Display* d = cons.display;
  if (x) *x = 0;
  if (y) *y = 0;
  if (!d) return;  // no connection: nothing to measure, the outputs keep their values
  int s = DefaultScreen(d);
  if (width) *width = DisplayWidth(d, s);
  if (height) *height = DisplayHeight(d, s);
  if (depth) *depth = DefaultDepth(d, s);
}

// XRandR's screen configuration of the default screen, or null when the server lacks XRandR.
static XRRScreenConfiguration* screen_config(Display* d) {
  int ev, err;
  if (!d || !XRRQueryExtension(d, &ev, &err)) return nullptr;
  return XRRGetScreenInfo(d, RootWindow(d, DefaultScreen(d)));
}

void UTL_get_all_monitor_modes(int monitor, void (*callback)(int, int, int, int)) {
  Display* d = cons.display;
  if (!d) return;
  XRRScreenConfiguration* conf = screen_config(d);
  if (!conf) {
    // Without XRandR the screen has one known mode: its current size, rate unknown.
    int s = DefaultScreen(d);
    callback(DisplayWidth(d, s), DisplayHeight(d, s), 32, 0);
    return;
  }
  int nsizes = 0;
  XRRScreenSize* sizes = XRRSizes(d, DefaultScreen(d), &nsizes);
  for (int i = 0; i < nsizes; ++i) {
    int nrates = 0;
    short* rates = XRRRates(d, DefaultScreen(d), i, &nrates);
    for (int r = 0; r < nrates; ++r) callback(sizes[i].width, sizes[i].height, 32, rates[r]);
  }
  XRRFreeScreenConfigInfo(conf);
}

int UTL_set_monitor_res(int monitor, int width, int height, int depth, int hz) {
  if (original_width == 0) {
    Display* d = cons.display;
    if (d) {
      int s = DefaultScreen(d);
      original_width = DisplayWidth(d, s);
      original_height = DisplayHeight(d, s);
      original_bpp = DefaultDepth(d, s);
      XRRScreenConfiguration* conf = screen_config(d);
      original_hz = conf ? XRRConfigCurrentRate(conf) : 0;
      if (conf) XRRFreeScreenConfigInfo(conf);
    }
  }
  // The mode itself is never switched: full screen is the window manager's state.
  return 1;
}

void UTL_restore_monitor_res(int monitor) {
  if (original_width && original_height)
    UTL_set_monitor_res(monitor, original_width, original_height, original_bpp, original_hz);
}

// STAND-IN: the sub-window record and switch, replaced by the application-shell issue.
// Once wins.h is in the tree it is used instead.
#pragma once
#if __has_include("wins.h")
#include "wins.h"
#else
// `wins`: the current sub-window and the window's geometry. UI units are pixels / pix_scale
// (1), y up. Zero-filled at load; main thread only.

class wins_class {
 public:
  int cur_win;          // current sub-window; -1 before the first frame, 0 the main screen
  int modal;            // 1 while the current sub-window is modal
  float swin_x, swin_y; // origin of the current sub-window in UI units
  float swin_dx, swin_dy;
  int full_screen;      // 1 when the window is to fill the screen
  int windowed_dx, windowed_dy;                   // windowed size (800 x 600 from start-up)
  int full_dx, full_dy, full_depth, full_hz;      // full-screen mode; 0 x 0 = the screen's size
  int pix_dx, pix_dy;   // current window size in pixels
  int desk_depth;       // colour depth of the desktop
  float design_x0;      // left margin of the design area; 0 while no sub-window is current
  float view_x0, view_y0, view_dx, view_dy;  // the 2-D extent: 0, 0, pix_dx, pix_dy
  float pix_scale;      // pixels per UI unit: 1

  // Switches to sub-window `id` and lays it out. Main thread, GL context current.
  void start_win(int id);
};

extern wins_class wins;
#endif

#pragma once
// `wins`: the current sub-window and the window's geometry. The whole user interface lives in one
// X window; inside it one sub-window at a time is shown: 0 is the main screen, every dialog a
// sub-window of its own with a fixed size, centred in the window. Drawing and pointer positions
// are relative to the current sub-window's lower left corner. UI units are pixels / pix_scale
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

  // Switches to sub-window `id` and lays it out: a dialog id of the size table gets its title,
  // size and modality; any other id covers the whole window, is not modal and keeps the title.
  // Drops the keyboard focus, closes menus and pop-ups, clears press and wheel words, and moves
  // the pointer position over to the new origin (the pointer stays where it is). Main thread;
  // sets the 2-D projection when a GL context is current.
  void start_win(int id);
};

extern wins_class wins;

// Size and title of a dialog sub-window: 1 and fills the outputs for an id of the size table,
// else 0. Any thread.
int wins_dialog_size(int id, float* dx, float* dy, const char** title);

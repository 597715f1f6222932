// STAND-IN: the window record, the frame clock's microsecond reading and the start-up panel,
// replaced by the application-shell issue (wins, xtim, hl_init).
#pragma once
#include <cstdint>
#include <string>

class wins_class {
 public:
  int cur_win = -1;   // current sub-window; -1 before the first frame
  float swin_x = 0, swin_y = 0;
  int pix_dx = 800, pix_dy = 600;
  int desk_depth = 24;
  float design_x0 = 0;
};
extern wins_class wins;

class xtim_class {
 public:
  // Microseconds since the first call in the run. Any thread.
  static int64_t microsecs();
};

// Writes message on the start-up panel (only while it is up). Main thread.
void MACIBM_show_init(const std::string& message, float* progress);
// What the stand-in panel last showed (tests).
extern std::string show_init_last;

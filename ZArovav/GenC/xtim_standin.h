#pragma once
// STAND-IN: the frame clock, replaced by the application-shell issue.
#include <cstdint>

class xtim_class {
 public:
  float run_time = 0.0f;  // seconds since start, advanced once per frame
  // Microseconds since the first call in the run. Any thread.
  static uint64_t microsecs();
};
extern xtim_class xtim;

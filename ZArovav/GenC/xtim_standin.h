// STAND-IN: the frame clock, replaced by the application-shell issue.
// Once xtim.h is in the tree it is used instead.
#pragma once
#if __has_include("xtim.h")
#include "xtim.h"
#else
#include <cstdint>

class xtim_class {
 public:
  // A frame-profiling mark; writes nothing while frame profiling is off.
  static void profile_chart(const char* label, int end);
  // Microseconds since the first call in the run, from gettimeofday. Any thread.
  static uint64_t microsecs();
  float run_time = 0.0f;  // seconds since start, advanced once per frame. Main thread.
};
extern xtim_class xtim;
#endif

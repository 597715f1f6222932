// STAND-IN: the frame clock, replaced by the application-shell issue.
// Once xtim.h is in the tree it is used instead.
#pragma once
#if __has_include("xtim.h")
#include "xtim.h"
#else

class xtim_class {
 public:
  // A frame-profiling mark; writes nothing while frame profiling is off.
  static void profile_chart(const char* label, int end);
};
#endif

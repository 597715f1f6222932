// STAND-IN: the frame clock, replaced by the application-shell issue.
#pragma once

class xtim_class {
 public:
  // A frame-profiling mark; writes nothing while frame profiling is off.
  static void profile_chart(const char* label, int end);
};

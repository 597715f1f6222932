// STAND-IN: the statistics registry, replaced by the statistics issue (UTL_stats.h). Once that
// header is in the tree it is used instead and this file can go.
#pragma once
#if __has_include("UTL_stats.h")
#include "UTL_stats.h"
#else
typedef int UTL_stat_type;

// A named float whose owner reads it as a tuning value or updates it as a counter.
class UTL_stat {
 public:
  UTL_stat(const char* n, UTL_stat_type k, float start)
      : value(start), kind(k), next_waiting(nullptr), value_ptr(&value), name(n) {}
  float value;
  UTL_stat_type kind;
  UTL_stat* next_waiting;
  float* value_ptr;
  const char* name;
};
#endif

// STAND-IN: the statistics registry, replaced by the statistics issue.
#pragma once

typedef int UTL_stat_type;

// A named float whose owner reads it as a tuning value or updates it as a counter.
class UTL_stat {
 public:
  float value;
  UTL_stat_type kind;
  UTL_stat* next;
  float* value_ptr;
  const char* name;
  UTL_stat(const char* n, UTL_stat_type k, float start)
      : value(start), kind(k), next(nullptr), value_ptr(&value), name(n) {}
};

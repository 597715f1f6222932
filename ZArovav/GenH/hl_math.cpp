#include "hl_math.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "hl_alert.h"

int int_rand(int lo, int hi) {
  if (hi == lo) return lo;
  if (hi < lo) {
    char line[128];
    std::snprintf(line, sizeof line, "lo=%1.0f hi=%1.0f", (double)lo, (double)hi);
    MACIBM_alert(0, "int rand range negative!", line, "", "", t_crash);
    return lo;  // not reached: a crash alert ends the program (or the worker thread)
  }
  // 64-bit so that the full int range does not overflow.
  int64_t span = (int64_t)hi - (int64_t)lo + 1;
  return (int)((int64_t)lo + (int64_t)std::rand() % span);
}

// STAND-IN: the frame clock, replaced by the application-shell issue (profiling is off).
#if !__has_include("xtim.h")
#include "xtim_standin.h"

#include <sys/time.h>

#include <mutex>

xtim_class xtim;

void xtim_class::profile_chart(const char* label, int end) {}

uint64_t xtim_class::microsecs() {
  static uint64_t base;
  static std::once_flag once;
  auto now = [] {
    timeval tv;
    gettimeofday(&tv, nullptr);
    return (uint64_t)tv.tv_sec * 1000000u + (uint64_t)tv.tv_usec;
  };
  std::call_once(once, [&] { base = now(); });
  return now() - base;
}
#endif

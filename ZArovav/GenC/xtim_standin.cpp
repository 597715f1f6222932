// STAND-IN: the frame clock, replaced by the application-shell issue (profiling is off).
#if !__has_include("xtim.h")
#include "xtim_standin.h"

void xtim_class::profile_chart(const char* label, int end) {}
#endif

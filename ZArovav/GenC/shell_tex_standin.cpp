// STAND-IN: the window record, the frame clock's microsecond reading and the start-up panel,
// replaced by the application-shell issue.
#include "shell_tex_standin.h"

#include <sys/time.h>

wins_class wins;
std::string show_init_last;

int64_t xtim_class::microsecs() {
  static int64_t first = -1;
  timeval tv;
  gettimeofday(&tv, nullptr);
  int64_t now = (int64_t)tv.tv_sec * 1000000 + tv.tv_usec;
  if (first < 0) first = now;
  return now - first;
}

void MACIBM_show_init(const std::string& message, float*) { show_init_last = message; }

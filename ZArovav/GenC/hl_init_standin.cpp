// STAND-IN: the program's own path from the start-up unit, replaced by the application-shell
// issue (hl_init).
#include "hl_init_standin.h"

#include <unistd.h>

#include <cstdio>

#include "FILE_paths.h"

void MACIBM_set_app_path(std::string* out, int mode) {
  static char buf[500];
  char link[128];
  std::snprintf(link, sizeof link, "/proc/%d/exe", (int)getpid());
  ssize_t n = readlink(link, buf, 499);
  std::string p = (n <= 0 || n == 499) ? std::string("./") : std::string(buf, (size_t)n);
  g_case_sensitive = 1;
  if (mode != 0) {
    *out = p;
    return;
  }
  if (p != "./") {
    std::string q = p;
    if (!q.empty() && q.back() == '/') q.pop_back();
    size_t s = q.rfind('/');
    p = (s == std::string::npos) ? std::string() : q.substr(0, s + 1);
  }
  *out = p;
}

#pragma once
// STAND-IN: the program's own path from the start-up unit, replaced by the application-shell
// issue (hl_init).
#include <string>

// mode 1: *out = the program's executable path; mode 0: the folder holding it, ending in "/".
// Sets g_case_sensitive to 1. Main thread.
void MACIBM_set_app_path(std::string* out, int mode);

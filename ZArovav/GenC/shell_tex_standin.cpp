// STAND-IN: the start-up panel, replaced by the application-shell issue.
#include "shell_tex_standin.h"

std::string show_init_last;

void MACIBM_show_init(const std::string& message, float*) { show_init_last = message; }

// STAND-IN: widget drawing for text fields; replaced by the widget issue.
#include "OGL_font_deps_standin.h"

void BTN_frame1(int, float, float, float, int) {}
void BTN_util_draw_label(float, float, int, const std::string&, int) {}

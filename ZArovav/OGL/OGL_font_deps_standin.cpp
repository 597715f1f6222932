// STAND-IN: the widget label drawing for text drawing; replaced by the widget issue.
#include "OGL_font.h"

void BTN_util_draw_label(float x, float y, int justification, const std::string& text,
                         int highlight) {
  OGL_string(43, x, y, text, 0, 0, justification);
}

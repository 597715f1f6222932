// STAND-IN: see widgets_standin.h; replaced by the widget-toolkit and text-field issues.
#include "widgets_standin.h"

#include "OGL_draw.h"
#include "OGL_font.h"
#include "butn_label_standin.h"
#include "hl_types.h"

int BTN_bool(float x, float y, int* value, std::string label, int) {
  bool hit = mnw.mouse_down_now && mnw.mouse_x >= x - 6 && mnw.mouse_x <= x + 6 &&
             mnw.mouse_y >= y - 6 && mnw.mouse_y <= y + 6;
  if (hit) *value = *value ? 0 : 1;
  OGL_fillrect(45, 1.0f, x - 6, y - 6, 12, 12);
  OGL_framerect(48, 1.0f, x - 6, y - 6, 12, 12);
  if (*value) OGL_fillrect(52, 1.0f, x - 4, y - 4, 8, 8);
  std::string text, right;
  BTN_expand_label(label, &text, &right, nullptr);
  if (!right.empty() && right[0] == '-') right.erase(0, 1);
  OGL_string(48, x + 12, y - 4, right, 0, 0, 0);
  return hit ? 1 : 0;
}

// Takes the one character the stand-in key layer keeps per frame.
int BTN_enterstring(float x, float y, std::string* text, int max_bytes, std::string label,
                    float width, int) {
  int edited = 0;
  if (mnw.key_hit_now) {
    int c = mnw.last_char;
    if ((c == 8 || c == 127) && !text->empty()) {
      text->pop_back();
      edited = 1;
    } else if (c >= 0x20 && c < 0x7f && (int)text->size() < max_bytes) {
      text->push_back((char)c);
      edited = 1;
    }
    mnw.key_hit_now = 0;
  }
  OGL_fillrect(45, 1.0f, x, y - 10, width, 20);
  OGL_framerect(48, 1.0f, x, y - 10, width, 20);
  OGL_string(48, x + 4, y - 4, *text, 0, 0, 0);
  std::string t;
  BTN_expand_label(label, &t, nullptr, nullptr);
  if (!t.empty() && t[0] == '-') t.erase(0, 1);
  OGL_string(48, x - 4, y - 4, t, 0, 0, 2);
  return edited;
}

int GetFilePathFromUser(int, const std::string&, const std::string&, int, const std::string&,
                        std::string&) {
  xer << "The folder chooser is not built yet.\n";
  return 0;
}

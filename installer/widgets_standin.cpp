// STAND-IN: see widgets_standin.h; replaced by the text-field issue.
#include "widgets_standin.h"

#include "OGL_draw.h"
#include "OGL_font.h"
#include "butn.h"
#include "hl_types.h"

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
  std::string t, extra, help;
  BTN_expand_label(label, t, extra, help);
  if (!t.empty() && t[0] == '-') t.erase(0, 1);
  OGL_string(48, x - 4, y - 4, t, 0, 0, 2);
  return edited;
}

int GetFilePathFromUser(int, const std::string&, const std::string&, int, const std::string&,
                        std::string&) {
  xer << "The folder chooser is not built yet.\n";
  return 0;
}

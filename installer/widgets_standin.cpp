// STAND-IN: see widgets_standin.h; replaced by the text-field issue.
#include "widgets_standin.h"

#include "OGL_draw.h"
#include "OGL_font.h"
#include "butn.h"
#include "butn_focus.h"
#include "hl_types.h"

// Takes its keys through the focus ring: a press in the field focuses it; printable characters
// are appended and Backspace removes the last character (no caret, no selection).
int BTN_enterstring(float x, float y, std::string* text, int max_bytes, std::string label,
                    float width, int autofocus) {
  static int chars[focus_queue_size], vkeys[focus_queue_size], flags[focus_queue_size],
      ids[focus_queue_size];
  static int count = 0;
  int id = (int)y + 8192 * (int)x;
  bool press = mnw.mouse_down_now && mnw.mouse_x >= x && mnw.mouse_x <= x + width &&
               mnw.mouse_y >= y - 10 && mnw.mouse_y <= y + 10;
  int focused = BTN_register_focus(id, chars, vkeys, flags, ids, &count, focus_queue_size,
                                   focus_mask_text_field,
                                   press || (autofocus && BTN_no_focus_yet()) ? 1 : 0);
  int edited = 0;
  int keep = 0;
  for (int i = 0; i < count; ++i) {
    if (ids[i] != id) {
      chars[keep] = chars[i];
      vkeys[keep] = vkeys[i];
      flags[keep] = flags[i];
      ids[keep++] = ids[i];
      continue;
    }
    int c = chars[i];
    if (!(flags[i] & 8)) continue;  // a release carries its press's character too
    if ((c == 8 || vkeys[i] == 8) && !text->empty()) {
      // Whole UTF-8 characters only.
      size_t n = text->size() - 1;
      while (n > 0 && ((unsigned char)(*text)[n] & 0xC0) == 0x80) --n;
      text->erase(n);
      edited = 1;
    } else if (c >= 0x20 && c < 0x7f && (int)text->size() < max_bytes) {
      text->push_back((char)c);
      edited = 1;
    }
  }
  count = keep;
  OGL_fillrect(45, 1.0f, x, y - 10, width, 20);
  OGL_framerect(focused ? 52 : 48, 1.0f, x, y - 10, width, 20);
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

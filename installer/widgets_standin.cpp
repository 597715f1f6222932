// STAND-IN: see widgets_standin.h; replaced by the text-field issue.
#include "widgets_standin.h"

#include "OGL_draw.h"
#include "OGL_font.h"
#include "butn.h"
#include "hl_types.h"
#include "butn_focus.h"

namespace {
// The key queue of the text-field kind, shared by every text field as the focus ring expects.
int q_ch[focus_queue_size], q_vk[focus_queue_size], q_fl[focus_queue_size], q_id[focus_queue_size];
int q_count = 0;

void append_utf8(std::string& s, int cp) {
  if (cp < 0x80) {
    s += (char)cp;
  } else if (cp < 0x800) {
    s += (char)(0xC0 | (cp >> 6));
    s += (char)(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += (char)(0xE0 | (cp >> 12));
    s += (char)(0x80 | ((cp >> 6) & 0x3F));
    s += (char)(0x80 | (cp & 0x3F));
  }
}
}  // namespace

// Takes its keys through the focus ring: a press inside the field takes the focus; every key
// queued for it is applied in order (Backspace and Delete remove the last character).
int BTN_enterstring(float x, float y, std::string* text, int max_bytes, std::string label,
                    float width, int autofocus) {
  int edited = 0;
  int id = (int)y + 8192 * (int)x;
  bool press = mnw.mouse_down_now && mnw.mouse_x >= x && mnw.mouse_x <= x + width &&
               mnw.mouse_y >= y - 10 && mnw.mouse_y <= y + 10;
  BTN_register_focus(id, q_ch, q_vk, q_fl, q_id, &q_count, focus_queue_size,
                     focus_mask_text_field, press || autofocus ? 1 : 0);
  for (int i = 0; i < q_count; ++i) {
    if (q_id[i] != id) continue;
    q_id[i] = 0;
    if (!(q_fl[i] & 8)) continue;  // presses only
    int c = q_ch[i], vk = q_vk[i];
    if (vk == 8 || vk == 46 || c == 8 || c == 127) {
      if (!text->empty()) {
        // One whole UTF-8 character.
        size_t n = text->size() - 1;
        while (n > 0 && ((unsigned char)(*text)[n] & 0xC0) == 0x80) --n;
        text->erase(n);
        edited = 1;
      }
    } else if (c >= 0x20 && c != 0x7f && !(vk >= 33 && vk <= 40)) {
      std::string add;
      append_utf8(add, c);
      if ((int)(text->size() + add.size()) <= max_bytes) {
        *text += add;
        edited = 1;
      }
    }
  }
  bool left = false;
  for (int i = 0; i < q_count; ++i) left = left || q_id[i] != 0;
  if (!left) q_count = 0;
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

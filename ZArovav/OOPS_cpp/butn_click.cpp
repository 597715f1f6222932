// The clickable widgets: push button, check box (and its radio look), radio button, byte check
// boxes and the pop-up choice. They react to the mouse press of the frame only.
#include <algorithm>

#include "OGL_font.h"
#include "butn.h"
#include "butn_emit.h"
#include "help.h"
#include "hl_alert.h"
#include "hl_types.h"
#include "mbar.h"
#include "xtim.h"

static bool menu_is_open() { return mbar.open_menu != -1; }

int BTN_action(float x, float y, float width, int lit, int feedback, std::string label,
               std::string hint) {
  std::string text, extra, tip;
  BTN_expand_label(label, text, extra, tip);
  if (width <= 0) width = OGL_measure_string(text) + 21;
  BTN_frame1(2, x, y, width, 57);
  if (lit) BTN_frame1(3, x, y, width, 57);
  BTN_util_draw_label(x, y - 3, 1, text, feedback == 2 && lit);
  if (hint != "-") btn_text(50, x + width / 2 + 10, y + 7, hint, 500, 0, 0);
  if (menu_is_open()) return 0;
  if (mnw.mouse_x < x - width / 2 || mnw.mouse_x > x + width / 2 || mnw.mouse_y < y - 10 ||
      mnw.mouse_y > y + 10)
    return 0;
  help.tip_text = tip;
  if (!mnw.mouse_down_now) return 0;
  if (!lit && feedback != 0) {
    // The pressed look reaches the screen before the caller starts what the press triggers.
    BTN_frame1(3, x, y, width, 57);
    BTN_util_draw_label(x, y - 3, 1, text, 0);
    btn_swap();
  }
  return 1;
}

int BTN_bool(float x, float y, int* value, std::string label, int radio_look) {
  std::string text, extra, tip;
  BTN_expand_label(label, text, extra, tip);
  float ax = radio_look ? 92 : 148, off_t = radio_look ? 132 : 187, on_t = radio_look ? 151 : 206;
  BTN_util_element(x, y + 3, ax, off_t, 9, 9, 57);
  if (*value) BTN_util_element(x, y + 3, ax, on_t, 9, 9, 57);
  BTN_util_draw_label(x - 12, y, 0, text, 0);
  BTN_util_draw_label(x + 12, y, 2, extra, 0);
  if (menu_is_open()) return 0;
  if (mnw.mouse_x < x - 8 || mnw.mouse_x > x + 8 || mnw.mouse_y < y - 4 || mnw.mouse_y > y + 12)
    return 0;
  help.tip_text = tip;
  if (!mnw.mouse_down_now) return 0;
  *value = *value == 0 ? 1 : 0;
  return 1;
}

int BTN_is_int(float x, float y, int* value, int constant, std::string label) {
  int on = *value == constant;
  int r = BTN_bool(x, y, &on, label, 1);
  if (on) *value = constant;
  return r;
}

int BTN_xbyt(float x, float y, unsigned char* value, std::string label) {
  int v = *value;
  int r = BTN_bool(x, y, &v, label, 0);
  *value = (unsigned char)v;
  return r;
}

int BTN_xchr(float x, float y, char* value, std::string label) {
  int v = (signed char)*value;
  int r = BTN_bool(x, y, &v, label, 0);
  *value = (char)v;
  return r;
}

int BTN_xbol(float x, float y, bool* value, std::string label) {
  int v = *value ? 1 : 0;
  int r = BTN_bool(x, y, &v, label, 0);
  *value = v != 0;
  return r;
}

std::vector<std::string> BTN_split_texts(const std::string& texts, char separator) {
  std::vector<std::string> out(1);
  for (char c : texts) {
    if (c == separator) {
      if (out.size() > 300) break;
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

float BTN_textlist_shown_width(float m) {
  float O = m;
  int lang = mnw.lang;
  if (lang == 1 || lang == 4 || lang == 5) O = 0.95f * m;
  if (lang == 2 || lang == 3) O = 0.9f * m;
  return O <= 20 ? 20 : O;
}

int BTN_textlist(float x, float y, int* index, std::string texts, std::string label,
                 char separator) {
  std::string text, extra, tip;
  BTN_expand_label(label, text, extra, tip);
  std::vector<std::string> list = BTN_split_texts(texts, separator);
  if (list.size() > 300) {
    MACIBM_alert(0, "BTN_text_list overflow!", texts, "", label, t_crash);
    return 0;
  }
  int last = (int)list.size() - 1;
  if (*index < 0) *index = 0;
  if (*index > last) *index = last;

  float m = 20;
  for (const std::string& t : list) {
    float w = (float)(int)OGL_measure_string(t);
    if (w > m) m = w;
  }
  // A shown text wider than the language's shown width widens the box rather than running over
  // its ends.
  float O = std::max(BTN_textlist_shown_width(m), (float)(int)OGL_measure_string(list[(size_t)*index]));
  float F = O + 28;

  BTN_frame1(10, x + 10, y + 5, F, 57);
  BTN_util_draw_label(x - O / 2 - 5, y, 0, text, 0);
  BTN_util_draw_label(x + O / 2 + 30, y, 2, extra, 0);

  int id = (int)(x + 1024 * y);
  bool over = mnw.mouse_x >= x + 10 - m / 2 - 15 && mnw.mouse_x <= x + 10 + m / 2 + 15 &&
              mnw.mouse_y >= y - 2 && mnw.mouse_y <= y + 8;
  if (mnw.mouse_down_now && mbar.popup_id != id && over) {
    // Taking the press: no later widget of the frame sees it, and its release (soon after, at
    // nearly the same place) is filtered out by the menu layer instead of picking a row at once.
    mnw.menu_click_x = mnw.mouse_x;
    mnw.menu_click_y = mnw.mouse_y;
    mnw.mouse_down_now = 0;
    mbar.popup_id = id;
    mnw.mouse_down_time = xtim.run_time;
  }
  int result = 0;
  if (mbar.popup_pick_id == id) {
    *index = mbar.popup_pick_row;
    if (*index < 0) *index = 0;
    if (*index > last) *index = last;
    mbar.popup_pick_id = 0;
    result = 1;
  }
  if (mbar.popup_id == id) {
    mbar.mbar_check_popup(x, y, m, last, list.data(), index);
  } else {
    btn_text(43, x, y, list[(size_t)*index], 9999, 0, 1);
    if (over) help.tip_text = tip;
  }
  return result;
}

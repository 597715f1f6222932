// The scrolling list with type-ahead search: see butn_list.h.
#include "butn_list.h"

#include <cmath>
#include <vector>

#include "butn_utf8.h"

std::string type_ahead;
float last_type_ahead = -1;
int current_list_id = 0;

std::string BTN_name_from_vector(int index, void* ref) {
  return (*static_cast<std::vector<std::string>*>(ref))[index];
}

int BTN_type_from_vector(int index, void* ref) {
  return (*static_cast<std::vector<int>*>(ref))[index];
}

int BTN_list_half_rows(float height) {
  float H = height <= 0 ? 220.0f : height;
  return (int)(H / 20.0f) - 1;
}

int BTN_list_row_at(int centre_row, float y, float mouse_y) {
  return centre_row - (int)std::lround((mouse_y - y) / 10.0f);
}

static bool ascii_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool BTN_type_ahead_match(const std::string& name, const std::string& prefix) {
  if (name.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    unsigned char a = (unsigned char)name[i], b = (unsigned char)prefix[i];
    if (ascii_letter(a) && ascii_letter(b)) {
      if ((a | 0x20) != (b | 0x20)) return false;
    } else if (a != b) {
      return false;
    }
  }
  return true;
}

// Keeps the selection in view after a move: the centre row follows by as little as it can.
static void follow(int* centre, int sel, int R) {
  if (sel > *centre + R) *centre = sel - R;
  if (sel < *centre - R) *centre = sel + R;
}

void BTN_list_key(int character, int vkey, int flags, int* centre, int* selected, int first,
                  int last, int R, float now, std::string (*name_of)(int, void*), void* name_ref) {
  int page = 2 * R > 0 ? 2 * R : 1;
  switch (vkey) {
    case 40:  // Down
      ++*selected;
      if (*selected > *centre + R) *centre = *selected - R;
      return;
    case 38:  // Up
      --*selected;
      if (*selected < *centre - R) *centre = *selected + R;
      return;
    case 34:  // Page Down: the list and the selection move on by a page
      *selected += page;
      *centre += page;
      return;
    case 33:  // Page Up
      *selected -= page;
      *centre -= page;
      return;
    case 36:  // Home
      if (first > last) return;
      *selected = first;
      follow(centre, *selected, R);
      return;
    case 35:  // End
      if (first > last) return;
      *selected = last;
      follow(centre, *selected, R);
      return;
    case 37:  // Left and Right have no meaning in a list
    case 39:
      return;
    default:
      break;
  }
  if (BTN_is_control_char(character) || BTN_key_without_text(vkey)) return;
  char bytes[4];
  int n = BTN_utf8_encode(character, bytes);
  if (n == 0) return;
  if (now - last_type_ahead > 1.0f) type_ahead.clear();
  last_type_ahead = now;
  type_ahead.append(bytes, (size_t)n);
  if (first > last) return;
  for (int i = first; i <= last; ++i) {
    if (!BTN_type_ahead_match(name_of(i, name_ref), type_ahead)) continue;
    *selected = i;
    follow(centre, i, R);
    return;
  }
}

static int clamp_between(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

int BTN_list_mouse(int* centre, int* selected, int first, int last, float x, float y, float w,
                   float H, float mx, float my, int pressed, int dbl, int* wheel_steps) {
  float half = H / 2;
  bool over = mx >= x && mx <= x + w && my >= y - half && my <= y + half;
  if (over && *wheel_steps != 0) {
    *centre -= *wheel_steps;
    *wheel_steps = 0;
  }
  *centre = clamp_between(*centre, first, last);
  int result = 0;
  if (pressed && over) {
    *selected = BTN_list_row_at(*centre, y, my);
    result = dbl ? 1 : 0;
  }
  *selected = clamp_between(*selected, first, last);
  return result;
}

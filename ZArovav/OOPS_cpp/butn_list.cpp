// The scrolling list with type-ahead search: see butn_list.h.
#include "butn_list.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "OGL_draw.h"
#include "OGL_font.h"
#include "ZORB_VK.h"
#include "butn.h"
#include "butn_focus.h"
#include "butn_text.h"
#include "butn_utf8.h"
#include "hl_types.h"
#include "mbar.h"
#include "xtim.h"

std::string type_ahead;
float last_type_ahead = -1;
int current_list_id = 0;

std::string BTN_name_from_vector(int index, void* ref) {
  return (*static_cast<std::vector<std::string>*>(ref))[index];
}

int BTN_type_from_vector(int index, void* ref) {
  return (*static_cast<std::vector<int>*>(ref))[index];
}

// Rows are 10 units apart, so H / 20 rows fit in each half, less one row of margin: for 220, R =
// 11 - 1 = 10, and rows centre - 10 to centre + 10 (21 rows) are shown.
int BTN_list_half_rows(float height) {
  float H = height <= 0 ? 220.0f : height;
  return (int)(H / 20.0f) - 1;
}

// Row i is drawn at y - 10 * i, so a higher pointer means a smaller index: centre 30, y 100,
// mouse_y 123 gives lround(2.3) = 2 and item 28.
int BTN_list_row_at(int centre_row, float y, float mouse_y) {
  return centre_row - (int)std::lround((mouse_y - y) / 10.0f);
}

static bool ascii_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool BTN_type_ahead_match(const std::string& name, const std::string& prefix) {
  if (name.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    unsigned char a = (unsigned char)name[i], b = (unsigned char)prefix[i];
    if (ascii_letter(a) && ascii_letter(b)) {
      // Setting bit 0x20 maps an upper-case ASCII letter onto its lower-case form; it is only
      // applied when both bytes are letters, so pairs such as '@' and '`' still differ.
      if ((a | 0x20) != (b | 0x20)) return false;
    } else if (a != b) {
      return false;
    }
  }
  return true;
}

// Keeps the selection in view after a move: the centre row follows by as little as it can.
static void follow(int* centre, int sel, int R) {
  // Example: centre 10, R 10, selection 25 puts the centre at 15, so the selection sits on the
  // bottom row.
  if (sel > *centre + R) *centre = sel - R;
  if (sel < *centre - R) *centre = sel + R;
}

void BTN_list_key(int character, int vkey, int flags, int* centre, int* selected, int first,
                  int last, int R, float now, std::string (*name_of)(int, void*), void* name_ref) {
  // A page is the 2R + 1 visible rows less one (R 10 gives 20); with R 0 it is one row so the keys
  // still move.
  int page = 2 * R > 0 ? 2 * R : 1;
  switch (vkey) {
    case ZORB_VK_DOWN:
      ++*selected;
      // Only the one-sided check is needed, because Down can only push the selection past the
      // bottom.
      if (*selected > *centre + R) *centre = *selected - R;
      return;
    case ZORB_VK_UP:
      --*selected;
      if (*selected < *centre - R) *centre = *selected + R;
      return;
    case ZORB_VK_NEXT:  // Page Down: the list and the selection move on by a page
      *selected += page;
      *centre += page;
      return;
    case ZORB_VK_PRIOR:
      *selected -= page;
      *centre -= page;
      return;
    case ZORB_VK_HOME:
      if (first > last) return;
      *selected = first;
      follow(centre, *selected, R);
      return;
    case ZORB_VK_END:
      if (first > last) return;
      *selected = last;
      follow(centre, *selected, R);
      return;
    case ZORB_VK_LEFT:  // Left and Right have no meaning in a list
    case ZORB_VK_RIGHT:
      return;
    default:
      break;
  }
  // Keys without text return here, before the pause clock is read, so they neither extend nor
  // reset the type-ahead text.
  if (BTN_is_control_char(character) || BTN_key_without_text(vkey)) return;
  char bytes[4];
  int n = BTN_utf8_encode(character, bytes);
  if (n == 0) return;
  // Example: "b" at 5.0 s and "o" at 5.6 s build "bo"; "c" at 7.0 s is more than a second later
  // and starts over with "c". The starting value of -1 makes the first key clear an already empty
  // string.
  if (now - last_type_ahead > 1.0f) type_ahead.clear();
  last_type_ahead = now;
  type_ahead.append(bytes, (size_t)n);
  // The key is still recorded for an empty list, so the prefix carries on if items appear within
  // the second.
  if (first > last) return;
  // The first matching item from first wins; with no match the selection and centre stay as they
  // were.
  for (int i = first; i <= last; ++i) {
    if (!BTN_type_ahead_match(name_of(i, name_ref), type_ahead)) continue;
    *selected = i;
    follow(centre, i, R);
    return;
  }
}

static int clamp_between(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

int BTN_list_wheel(int* row, float left, float bottom, float right, float top, float mx, float my,
                   int* wheel_steps) {
  bool over = mx >= left && mx <= right && my >= bottom && my <= top;
  if (!over || *wheel_steps == 0) return 0;
  *row -= *wheel_steps;
  *wheel_steps = 0;
  return 1;
}

int BTN_list_mouse(int* centre, int* selected, int first, int last, float x, float y, float w,
                   float H, float mx, float my, int pressed, int dbl, int* wheel_steps) {
  float half = H / 2;
  bool over = mx >= x && mx <= x + w && my >= y - half && my <= y + half;
  // The wheel runs before the clamp, so scrolling past either end is pulled back in this same
  // call.
  BTN_list_wheel(centre, x, y - half, x + w, y + half, mx, my, wheel_steps);
  *centre = clamp_between(*centre, first, last);
  int result = 0;
  if (pressed && over) {
    *selected = BTN_list_row_at(*centre, y, my);
    // A single press moves the selection too; only a double-click reports 1.
    result = dbl ? 1 : 0;
  }
  *selected = clamp_between(*selected, first, last);
  return result;
}

// --- The widget ------------------------------------------------------------------------------

namespace {

// The key queue of all lists, filled by the focus ring.
const int kSlots = focus_queue_size;
// Parallel slots filled by BTN_register_focus: the character, virtual key, flags and owning list
// id of each queued key; ctr_slot counts the slots in use.
int char_slot[kSlots], vkey_slot[kSlots], flag_slot[kSlots], id_slot[kSlots];
int ctr_slot = 0;

// Icon kinds and their atlas columns (1/256 of the atlas; rows 41 to 47 for every kind).
struct icon_cut {
  // kind is the value icon_of returns; s0 and s1 bound the icon's columns in 1/256 atlas units.
  int kind, s0, s1;
};
const icon_cut kIcons[] = {{1, 17, 23}, {3, 24, 30}, {4, 31, 37}, {5, 45, 51},
                           {7, 73, 79}, {9, 52, 58}, {10, 59, 65}, {11, 66, 72}};

// A kind missing from kIcons draws nothing; a found icon is a 12 by 12 quad from X + 4 to X + 16
// centred on the row.
void draw_icon(int kind, float X, float y) {
  for (const icon_cut& c : kIcons) {
    if (c.kind != kind) continue;
    float s0 = c.s0 / 256.0f, s1 = c.s1 / 256.0f, t0 = 41 / 256.0f, t1 = 47 / 256.0f;
    OGL_2dquad(359, 57, 1, X + 4, y - 6, s0, t0, X + 4, y + 6, s0, t1, X + 16, y + 6, s1, t1,
               X + 16, y - 6, s1, t0, 1, al_blend, 0);
    return;
  }
}

}  // namespace

int BTN_list_and_search(int slider, float x, float y, float width, float height, int* centre,
                        int* selected, int first, int last, std::string* search_text,
                        const std::string& search_label, std::string (*name_of)(int, void*),
                        void* name_ref, std::string (*detail_of)(int, void*), void* detail_ref,
                        int (*icon_of)(int, void*), void* icon_ref) {
  // The id comes from the rounded position: X 100 and Y 300 give 819500, so two lists at the same
  // rounded place share one focus and one queue entry.
  float X = std::round(x), Y = std::round(y);
  float W = width <= 0 ? 290.0f : width;
  float H = height <= 0 ? 220.0f : height;
  float half = H / 2;
  int R = BTN_list_half_rows(H);
  int id = (int)X * 8192 + (int)Y;
  float mx = mnw.mouse_x, my = mnw.mouse_y;
  bool menu_open = mbar.open_menu != -1;
  bool over = mx >= X && mx <= X + W && my >= Y - half && my <= Y + half;
  // While a menu is open, presses do not reach the list, so they neither select a row nor take the
  // focus.
  int pressed = !menu_open && mnw.mouse_down_now;
  int has_focus = BTN_register_focus(id, char_slot, vkey_slot, flag_slot, id_slot, &ctr_slot,
                                     kSlots, focus_mask_list, pressed && over);
  // A list that takes the focus from another starts with an empty type-ahead, so the old list's
  // prefix is not applied to it.
  if (has_focus && id != current_list_id) {
    type_ahead.clear();
    current_list_id = id;
  }

  if (ctr_slot <= 0) {
    ctr_slot = 0;
  } else {
    // held records whether any slot still names an owner; entries for other lists are left for
    // them, and the count is reset only when none is owned.
    bool held = false;
    int n = std::min(ctr_slot, kSlots);
    for (int i = 0; i < n; ++i) {
      if (id_slot[i] != 0) held = true;
      if (id_slot[i] != id) continue;
      // Key releases and entries with neither character nor key are skipped, but every entry of
      // this list is cleared either way.
      if (!(flag_slot[i] & zorb_UpFlag) && (char_slot[i] != 0 || vkey_slot[i] != 0))
        BTN_list_key(char_slot[i], vkey_slot[i], flag_slot[i], centre, selected, first, last, R,
                     xtim.run_time, name_of, name_ref);
      char_slot[i] = vkey_slot[i] = flag_slot[i] = id_slot[i] = 0;
    }
    if (!held) ctr_slot = 0;
  }

  // The search field is drawn before the empty check, so it stays usable when nothing is listed.
  if (search_text) BTN_enterstring(X + 35, Y - 131, search_text, 36, search_label, 252, 1);
  if (first > last) return 0;

  BTN_frame2(19, X, Y - half, W, H, "", 1);
  // The slider appears only when there are at least two items.
  if (first < last) BTN_vert_slider(slider, X + W + 16, Y - half, Y + half, first, last, centre);
  int result = BTN_list_mouse(centre, selected, first, last, X, Y, W, H, mx, my, pressed,
                              mnw.mouse_dbl_click, &mnw.wheel_steps);

  // i runs from -R at the top (Y + 10R) to R at the bottom, skipping rows outside the range near
  // the ends.
  for (int i = -R; i <= R; ++i) {
    int index = *centre + i;
    if (index < first || index > last) continue;
    float row_y = Y - 10.0f * (float)i;
    // A name wider than its column is cut in its middle rather than running past the box.
    const float column = detail_of ? 242 - 26 : W - 26;
    OGL_string(50, X + 20, row_y - 4, OGL_fit_middle(name_of(index, name_ref), column), 9999, 0, 0);
    if (detail_of) OGL_string(50, X + 242, row_y - 4, detail_of(index, detail_ref), 9999, 0, 0);
    if (icon_of) draw_icon(icon_of(index, icon_ref), X, row_y);
    // The highlight is drawn after the row's text at 0.25 opacity.
    if (index == *selected) OGL_fillrect(81, 0.25f, X + 18, row_y - 5, W - 22, 10);
  }
  if (has_focus) OGL_framerect(50, 1, X, Y - half, W, H);
  return result;
}

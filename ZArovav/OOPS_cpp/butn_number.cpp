// Number and character fields: the cell rules (stepping, digit entry, sign, clamp, the
// character alphabet) and the immediate-mode widgets that draw the cells and route keys and
// arrow presses to them.
#include "butn_number.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "OGL_font.h"
#include "ZORB_VK.h"
#include "butn.h"
#include "butn_emit.h"
#include "butn_focus.h"
#include "butn_utf8.h"
#include "help.h"
#include "hl_types.h"
#include "mbar.h"

// Shared by all number fields; only the focused one uses it, and it is clamped into that field's
// cells when the field has the focus.
int BTN_number_hot_digit = 0;
int BTN_chars_hot_digit = 0;

namespace {

// The key queues of the two field kinds, handed to the focus ring.
struct cell_queue {
  // One queue per field kind, so the number fields' keys and the character fields' keys never mix.
  int char_slot[focus_queue_size] = {};
  int vkey_slot[focus_queue_size] = {};
  int flag_slot[focus_queue_size] = {};
  int id_slot[focus_queue_size] = {};
  int ctr_slot = 0;
};
cell_queue number_queue, chars_queue;

// Index 0 is a space, 1 to 10 the digits, 11 to 36 the letters and 37 the dash.
const char kAlphabet[] = " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-";
const int kAlphabetSize = 38;

// Whole powers of ten in integers, exact up to 10^18.
int64_t pow10i(int n) {
  int64_t p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}
double pow10d(int n) { return std::pow(10.0, (double)n); }

// Halves away from zero.
double round_places(double v, int decimals) {
  double s = pow10d(decimals);
  return std::round(v * s) / s;
}

// Keys without text still carry a character (the low bits of their keysym: F4 gives "A",
// End "W"); the cells never take those as typing, nor the navigation keys' characters.
bool key_without_text(int vkey) {
  // The keys from ZORB_VK_PRIOR to ZORB_VK_DOWN are treated as navigation keys.
  return (vkey >= ZORB_VK_PRIOR && vkey <= ZORB_VK_DOWN) || BTN_key_without_text(vkey);
}

// The hot cell after a move: below 0 it becomes the last cell, at or beyond the count the first.
int wrap_hot(int hot, int cells) {
  // Example with 5 cells: -1 becomes 4 and 5 becomes 0. With no cells, a negative hot becomes -1.
  if (hot < 0) return cells - 1;
  if (hot >= cells) return 0;
  return hot;
}

// Walks a kind's queue the way every focusable widget does: entries for this id with a
// character or key are applied (releases dropped) and cleared; the count goes back to 0 in a
// call that finds no entry holding an id. apply returns 1 for a change.
template <class F>
int consume(cell_queue& q, int id, F apply) {
  if (q.ctr_slot <= 0) {
    q.ctr_slot = 0;
    return 0;
  }
  int changed = 0;
  bool held = false;
  // Slots past the queue's size are never read, even when the count is larger.
  int n = q.ctr_slot > focus_queue_size ? focus_queue_size : q.ctr_slot;
  for (int i = 0; i < n; ++i) {
    // Any owned slot marks the queue as held, even one that belongs to another field.
    if (q.id_slot[i] != 0) held = true;
    if (q.id_slot[i] != id || (q.char_slot[i] == 0 && q.vkey_slot[i] == 0)) continue;
    // Entries with flag bit 0x10 set are not applied but are cleared.
    if (!(q.flag_slot[i] & 0x10)) changed |= apply(q.char_slot[i], q.vkey_slot[i]);
    q.char_slot[i] = q.vkey_slot[i] = q.flag_slot[i] = q.id_slot[i] = 0;
  }
  if (!held) q.ctr_slot = 0;
  return changed;
}

// The cell arrows: 14 x 18 sprites centred over each cell, the lower one at y - 10, the upper
// one at y + 18.
void draw_arrows(float x, float y, int cells) {
  for (int k = 0; k < cells; ++k) {
    // Each cell is 10 units wide; cx is its centre, 6 units in.
    float cx = x + 10 * k + 6;
    btn_sprite(359, 57, 1.0f, {cx - 7, y - 19, cx + 7, y - 1, 83, 178, 97, 196});
    btn_sprite(359, 57, 1.0f, {cx - 7, y + 9, cx + 7, y + 27, 83, 197, 97, 215});
  }
}

bool menu_open() { return mbar.open_menu != -1; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Rules

double BTN_number_cap(int digits, int decimals) {
  // Digits outside 0..10 give -1, which BTN_number_clamp reads as "no cap".
  if (digits < 0 || digits > 10) return -1;
  double scale = pow10d(decimals);
  // The cap counts decimals among the digits: 4 digits with 1 decimal give 9999 / 10 = 999.9; 0
  // digits give 0.09 / scale.
  if (digits == 0) return 0.09 / scale;
  return (double)(pow10i(digits) - 1) / scale;
}

int BTN_number_key(double* value, int* hot, int digits, int decimals, double min, double max,
                   int character, int vkey) {
  int changed = 0;
  if (vkey == ZORB_VK_LEFT) --*hot;
  if (vkey == ZORB_VK_RIGHT) ++*hot;
  *hot = wrap_hot(*hot, digits);
  if (digits > 0 && (vkey == ZORB_VK_UP || vkey == ZORB_VK_DOWN)) {
    // Cell k weighs 10^(digits - k - 1) / 10^decimals: with 4 digits and 1 decimal, cell 0 steps
    // by 100 and cell 3 by 0.1.
    double step = pow10d(digits - *hot - 1) / pow10d(decimals);
    *value += vkey == ZORB_VK_UP ? step : -step;
    // Up and Down always report a change; the value may pass the cap or the bounds until
    // BTN_number_clamp.
    return 1;
  }
  if (key_without_text(vkey)) return 0;
  // Example: 12.3 with 4 digits, 1 decimal, hot cell 2 and "7": c = 123, p = 10, the cell holds
  // (123 / 10) % 10 = 2, c becomes 123 + 5 * 10 = 173, so the value is 17.3 and the hot cell moves
  // to 3.
  if (digits > 0 && character >= '0' && character <= '9') {
    int d = character - '0';
    double s = *value < 0 ? -1 : 1;
    // A caller's value far beyond the cells (the clamp comes later) must not overflow the
    // integer cell arithmetic.
    double scaled = std::fabs(*value) * pow10d(decimals);
    // The negated test also sends NaN to 9e18, below the int64 limit of about 9.22e18.
    if (!(scaled < 9e18)) scaled = 9e18;
    int64_t c = std::llround(scaled);
    int64_t p = pow10i(digits - *hot - 1);
    c += (d - (c / p) % 10) * p;
    *value = s * (double)c / pow10d(decimals);
    *hot = wrap_hot(*hot + 1, digits);
    changed = 1;
  } else if (character == '+' && min < 0) {
    *value = std::fabs(*value);
    changed = 1;
  } else if (character == '-' && max >= 0) {
    *value = -std::fabs(*value);
    changed = 1;
  }
  return changed;
}

double BTN_number_clamp(double value, int digits, int decimals, double min, double max) {
  if (value < min) value = min;
  if (value > max) value = max;
  double cap = BTN_number_cap(digits, decimals);
  if (cap >= 0) {
    if (value > cap) value = cap;
    if (value < -cap) value = -cap;
  }
  return round_places(value, decimals);
}

int BTN_chars_index(int character) {
  // Lower-case letters map to upper case; anything not in the alphabet gives index 1, the "0": '#'
  // gives 1 and 'b' gives 12.
  int c = character >= 'a' && character <= 'z' ? character - 'a' + 'A' : character;
  for (int i = 0; i < kAlphabetSize; ++i)
    if (c == kAlphabet[i]) return i;
  return 1;
}

char BTN_chars_symbol(int index) {
  index %= kAlphabetSize;
  // C++ % keeps the sign of index, so -1 % 38 is -1; adding the size gives 37, the dash. Index 38
  // becomes 0, the space.
  if (index < 0) index += kAlphabetSize;
  return kAlphabet[index];
}

int BTN_chars_key(char* cells, int length, int* hot, int character, int vkey) {
  if (vkey == ZORB_VK_LEFT) --*hot;
  if (vkey == ZORB_VK_RIGHT) ++*hot;
  *hot = wrap_hot(*hot, length);
  // The wrap runs first, so *hot is set even when there are no cells; that call writes no cell.
  if (length <= 0) return 0;
  char& cell = cells[*hot];
  if (vkey == ZORB_VK_UP || vkey == ZORB_VK_DOWN) {
    // Up steps back through the alphabet and Down forward, with wrap: "B" and Up give "A", a space
    // and Up give "-".
    char next = BTN_chars_symbol(BTN_chars_index(cell) + (vkey == ZORB_VK_UP ? -1 : 1));
    bool changed = next != cell;
    cell = next;
    return changed;
  }
  if (key_without_text(vkey)) return 0;
  // The same set as the alphabet, with lower-case letters folded to upper case below.
  bool typable = character == ' ' || character == '-' || (character >= '0' && character <= '9') ||
                 (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
  if (!typable) return 0;
  char c = (char)(character >= 'a' && character <= 'z' ? character - 'a' + 'A' : character);
  bool changed = c != cell;
  cell = c;
  *hot = wrap_hot(*hot + 1, length);
  return changed;
}

void BTN_split_angle(float angle, float* degrees, float* minutes, float* lower_bound) {
  // trunc cuts towards zero: 12.5 gives 12 degrees, 30 minutes and lower bound 0; -12.5 gives -12
  // and 30 minutes, because the sign stays with the degrees.
  float g = std::trunc(angle);
  *degrees = g;
  if (g != 0) {
    *minutes = std::fabs(angle - g) * 60.0f;
    *lower_bound = 0;
  } else {
    *minutes = angle * 60.0f;
    *lower_bound = -60;
  }
}

float BTN_join_angle(float degrees, float minutes) {
  // The reverse of BTN_split_angle: -12 and 30 give -12.5; 0 and -15 give -0.25.
  if (degrees != 0) return degrees + (degrees < 0 ? -minutes : minutes) / 60.0f;
  return minutes / 60.0f;
}

// ---------------------------------------------------------------------------------------------
// Widgets

// The number field on a double: the cells' arithmetic and the clamp in double precision, so a
// value of up to ten digits comes back exactly. *value holds the clamped value on return.
static int number_field(float x, float y, double* value, int digits, int decimals, double min,
                        double max, const std::string& label) {
  std::string left, right, tip;
  BTN_expand_label(label, left, right, tip);
  // R is the field's right edge here: 10 units per cell.
  float R = x + 10.0f * digits;
  float mx = mnw.mouse_x, my = mnw.mouse_y;
  bool hovered = mx >= x && mx <= R && my >= y - 2 && my <= y + 8;
  if (hovered) help.tip_text = tip;

  int take = 0;
  if (!menu_open() && mnw.mouse_down_now && hovered) {
    take = 1;
    // A press picks the cell under it: x 100 and mouse 127 give (127 - 2 - 100) / 10 = 2.5, cut to
    // cell 2.
    BTN_number_hot_digit = (int)((mx - 2 - x) / 10);
  }
  int id = (int)x * 8192 + (int)y;
  int has_focus = BTN_register_focus(id, number_queue.char_slot, number_queue.vkey_slot,
                                     number_queue.flag_slot, number_queue.id_slot,
                                     &number_queue.ctr_slot, focus_queue_size,
                                     focus_mask_number_field, take);
  // The hot cell is shared by all number fields, so it is clamped into this field's cells when
  // this field holds the focus, before any key uses it.
  if (has_focus) {
    if (BTN_number_hot_digit > digits - 1) BTN_number_hot_digit = digits - 1;
    if (BTN_number_hot_digit < 0) BTN_number_hot_digit = 0;
  }

  // Keys and arrow presses work on a local copy, so both can land in one frame before the single
  // clamp.
  double v = *value;
  int changed = consume(number_queue, id, [&](int ch, int vk) {
    return BTN_number_key(&v, &BTN_number_hot_digit, digits, decimals, min, max, ch, vk);
  });

  // The arrows over and under the cells (not over the field row itself).
  if (!menu_open() && !hovered && mx >= x && mx <= R && my >= y - 18 && my <= y + 24) {
    // The pointer's half decides the direction: above y + 3 steps up, below steps down, each half
    // with its own cursor.
    bool upper = my > y + 3;
    mnw.cursor_kind = upper ? 20 : 21;
    if (mnw.mouse_down_now) {
      for (int k = 0; k < digits && k <= 9; ++k) {
        if (mx < x + 10 * k || mx > x + 10 * k + 10) continue;
        // The same weight as BTN_number_key gives the cell: 4 digits, 1 decimal, cell 0 gives 10^2
        // = 100.
        double step = pow10d(digits - 1 - decimals - k);
        v += upper ? step : -step;
        changed = 1;
      }
    }
  }

  // The clamp runs every frame, not only on a change, so *value always leaves within the bounds
  // and the cap.
  v = BTN_number_clamp(v, digits, decimals, min, max);
  *value = v;

  BTN_frame1(9, x + 5 * digits - 1, y + 3, 10.0f * digits + 15, 57);
  draw_arrows(x, y, digits);
  BTN_util_draw_label(x - 12, y, 0, left, 0);
  BTN_util_draw_label(R + 12, y, 2, right, 0);
  if (has_focus) btn_fill(62, 1.0f, x + 10.0f * BTN_number_hot_digit + 2, y - 2, 9, 11);
  btn_number(50, x + 4, y - 1, v, digits, decimals, 4, 0, 0);
  return changed;
}

int BTN_flt_range(float x, float y, float* value, int digits, int decimals, float min, float max,
                  std::string label, const char* /*text*/) {
  if (digits < 0 || digits > 10 || decimals < 0 || decimals > 10) return 0;
  double v = *value;
  int changed = number_field(x, y, &v, digits, decimals, min, max, label);
  *value = (float)v;
  return changed;
}

void BTN_display_number(float x, float y, float value, int digits, int decimals,
                        const std::string& label, charset_t charset) {
  if (digits < 0 || digits > 10 || decimals < 0 || decimals > 10) return;
  std::string left, right, tip;
  BTN_expand_label(label, left, right, tip);
  // Cell width per charset: 8 for charset 3, 10 for charset 4, 6 otherwise; the width counts
  // digits plus decimals.
  float w = charset == 3 ? 8.0f : charset == 4 ? 10.0f : 6.0f;
  float W = w * (digits + decimals);
  BTN_frame1(9, x + W / 2 - 1, y + 3, W + 15, 57);
  BTN_util_draw_label(x - 12, y, 0, left, 0);
  BTN_util_draw_label(x + W + 12, y, 2, right, 0);
  if (charset == 4)
    btn_number(50, x + 4, y - 1, value, digits, decimals, charset, 0, 0);
  else
    btn_number(50, x + W + 2, y - 1, value, digits, decimals, charset, 0, 2);
}

int BTN_chars(float x, float y, char* cells, int length, std::string label) {
  if (length <= 0) return 0;
  std::string left, right, tip;
  BTN_expand_label(label, left, right, tip);
  float mx = mnw.mouse_x, my = mnw.mouse_y;
  float R = x + 10.0f * length;
  bool in_row = mx >= x && mx <= R && my >= y - 2 && my <= y + 8;

  int take = 0;
  if (!menu_open() && mnw.mouse_down_now && in_row) {
    take = 1;
    // Unlike the number field, the press cell comes from mx - x without the 2-unit offset.
    BTN_chars_hot_digit = (int)((mx - x) / 10);
  }
  int id = (int)x * 8192 + (int)y;
  int has_focus = BTN_register_focus(id, chars_queue.char_slot, chars_queue.vkey_slot,
                                     chars_queue.flag_slot, chars_queue.id_slot,
                                     &chars_queue.ctr_slot, focus_queue_size, focus_mask_list,
                                     take);
  if (has_focus) {
    if (BTN_chars_hot_digit > length - 1) BTN_chars_hot_digit = length - 1;
    if (BTN_chars_hot_digit < 0) BTN_chars_hot_digit = 0;
  }
  int changed = consume(chars_queue, id, [&](int ch, int vk) {
    return BTN_chars_key(cells, length, &BTN_chars_hot_digit, ch, vk);
  });

  // Only the cell under the pointer's x is handled: on the row it shows the tip; above or below it
  // steps that cell once per press.
  for (int k = 0; k < length; ++k) {
    float l = x + 10 * k, r = l + 10;
    if (mx < l || mx > r) continue;
    if (in_row) {
      help.tip_text = tip;
      continue;
    }
    if (menu_open() || my < y - 18 || my > y + 24) continue;
    bool upper = my > y + 3;
    mnw.cursor_kind = upper ? 20 : 21;
    if (!mnw.mouse_down_now) continue;
    // The upper arrow steps back through the alphabet, the same direction as the Up key.
    char next = BTN_chars_symbol(BTN_chars_index(cells[k]) + (upper ? -1 : 1));
    changed |= next != cells[k];
    cells[k] = next;
  }

  BTN_frame1(9, x + 5 * length + 1, y + 3, 10.0f * length + 11, 57);
  draw_arrows(x, y, length);
  BTN_util_draw_label(x - 6, y, 0, left, 0);
  if (has_focus) btn_fill(62, 1.0f, x + 10.0f * BTN_chars_hot_digit + 2, y - 2, 9, 11);
  // The cells need no terminator: the string is built from exactly length chars.
  btn_text(50, x + 3, y - 1, std::string(cells, cells + length), 9999, 4, 0);
  return changed ? 1 : 0;
}

// Each angle moves *y down 50 before its row, so the caller's y ends 100 lower. Longitude degrees
// take 3 cells, latitude 2; minutes take 5 cells with 3 decimals between lower and 60.
int enter_lat_lon(float* x, float* y, float* longitude, float* latitude) {
  int changed = 0;
  float g, minutes, lower;
  BTN_split_angle(*longitude, &g, &minutes, &lower);
  *y -= 50;
  changed |= BTN_flt(*x, *y, &g, 3, 0, 1, "lon:");
  changed |= BTN_flt_range(*x + 50, *y, &minutes, 5, 3, lower, 60, "", nullptr);
  *longitude = BTN_join_angle(g, minutes);

  BTN_split_angle(*latitude, &g, &minutes, &lower);
  *y -= 50;
  changed |= BTN_flt(*x + 10, *y, &g, 2, 0, 1, "lat:");
  changed |= BTN_flt_range(*x + 50, *y, &minutes, 5, 3, lower, 60, "", nullptr);
  *latitude = BTN_join_angle(g, minutes);
  return changed;
}

// ---------------------------------------------------------------------------------------------
// Wrappers

int BTN_flt_rangeij(float i, float j, float* value, int digits, int decimals, float min, float max,
                    std::string label) {
  // Grid placement: column i's cells end at 75i + 75 and row j sits at 50j + 25; i 1 with 4 digits
  // gives x 110.
  return BTN_flt_range(75 * i + 75 - 10.0f * digits, 50 * j + 25, value, digits, decimals, min,
                       max, label, nullptr);
}

// An int bound to a field of 0 decimals: written back only when a key or an arrow changed the
// value, as the nearest int of the field's value.
static int int_field(float x, float y, int* value, int digits, double min, double max,
                     const std::string& label) {
  if (digits < 0 || digits > 10) return 0;
  double v = *value;
  int r = number_field(x, y, &v, digits, 0, min, max, label);
  // Only a change is written back, so a caller's int outside min and max stays until it is edited.
  if (r) {
    double t = std::trunc(v);
    if (t > 2147483647.0) t = 2147483647.0;
    // Casting a double outside the int range to int is undefined behaviour in C++, so the value is
    // bounded first.
    if (t < -2147483648.0) t = -2147483648.0;
    *value = (int)t;
  }
  return r;
}

int BTN_int_range(float x, float y, int* value, int digits, float min, float max,
                  std::string label) {
  return int_field(x, y, value, digits, min, max, label);
}

int BTN_int(float x, float y, int* value, int digits, int allow_negative, std::string label) {
  if (digits < 1 || digits > 10) return 0;
  double cap = BTN_number_cap(digits, 0);
  // Ten cells show more than an int holds: the bound stops at the int's range.
  if (cap > 2147483647.0) cap = 2147483647.0;
  // With allow_negative the bounds are symmetric about zero; otherwise the range starts at 0.
  return int_field(x, y, value, digits, allow_negative ? -cap : 0, cap, label);
}

int BTN_dob_range(float x, float y, double* value, int digits, int decimals, float min, float max,
                  std::string label) {
  if (digits < 0 || digits > 10 || decimals < 0 || decimals > 10) return 0;
  double v = *value;
  int r = number_field(x, y, &v, digits, decimals, min, max, label);
  // As with ints, the double is written back only on a change.
  if (r) *value = v;
  return r;
}

int BTN_flt(float x, float y, float* value, int digits, int decimals, int allow_negative,
            std::string label) {
  double cap = BTN_number_cap(digits, decimals);
  // A cap of -1 marks digits outside 0..10; decimals are checked by BTN_flt_range.
  if (cap < 0) return 0;
  return BTN_flt_range(x, y, value, digits, decimals, allow_negative ? (float)-cap : 0.0f,
                       (float)cap, label, nullptr);
}

int BTN_fltij(float i, float j, float* value, int digits, int decimals, int allow_negative,
              std::string label) {
  return BTN_flt(75 * i + 75 - 10.0f * digits, 50 * j + 25, value, digits, decimals,
                 allow_negative, label);
}

void BTN_weight(float x, float y, float* value, int digits, int decimals, std::string label) {
  // A weight cannot be negative; whether it changed is not returned.
  BTN_flt(x, y, value, digits, decimals, 0, label);
}

int BTN_dob(float x, float y, double* value, int digits, int decimals, int allow_negative,
            std::string label) {
  double cap = BTN_number_cap(digits, decimals);
  // The cap rejects digits outside 0..10; decimals are checked here because this path does not go
  // through BTN_flt_range.
  if (cap < 0 || decimals < 0 || decimals > 10) return 0;
  double v = *value;
  int r = number_field(x, y, &v, digits, decimals, allow_negative ? -cap : 0, cap, label);
  if (r) *value = v;
  return r;
}

std::string BTN_xyz_label(const std::string& label, char axis) {
  if (axis == '-') return label;
  std::string left, right, tip;
  BTN_expand_label(label, left, right, tip);
  const char* sentence = axis == 'x'   ? "This is how far to the side of the reference point the "
                         : axis == 'y' ? "This is how far above the reference point the "
                         : axis == 'z' ? "This is how far behind the reference point the "
                                       : "";
  // The tip becomes the subject of the axis sentence; an axis other than x, y, z or '-' adds no
  // leading sentence, only the general note on the reference point.
  return left + "|" + right + " { " + sentence + tip +
         " is. The reference point may be any point on the aircraft, but you have to use the "
         "SAME reference point for ALL the data you enter on the aircraft. The nose of the "
         "aircraft is a typical reference point.";
}

int BTN_xyz(float x, float y, float* value, float min, float max, std::string label, char axis,
            int digits, int decimals, const char* /*text*/) {
  return BTN_flt_range(x, y, value, digits, decimals, min, max, BTN_xyz_label(label, axis),
                       nullptr);
}

int BTN_xyz(float x, float y, float* value, int allow_negative, std::string label, char axis,
            int digits, int decimals, const char* text) {
  // Like BTN_flt, the bounds come from the cells' cap: symmetric with allow_negative, from 0
  // otherwise.
  double cap = BTN_number_cap(digits, decimals);
  if (cap < 0) return 0;
  return BTN_xyz(x, y, value, allow_negative ? (float)-cap : 0.0f, (float)cap, label, axis, digits,
                 decimals, text);
}

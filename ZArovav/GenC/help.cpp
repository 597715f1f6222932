/*
 * Draws the tool-tip and the pointer once per frame, and switches the system pointer between its
 * normal shape and an invisible one. A sprite pointer is looked up by kind in a table of atlas
 * rectangles, centred on the mouse less its shift, and drawn as a textured quad. The tip box is
 * sized from the text's byte count and kept inside the window. OS_mouse_showing and
 * mouse_was_plugin carry over between frames, so X is only told of changes.
 */
#include "help.h"

#include <cmath>

#include "OGL_draw.h"
#include "OGL_font.h"
#include "butn.h"
#include "cons.h"
#include "hl_event.h"
#include "hl_types.h"
#include "wins.h"
#include "xtim.h"

help_class help;

namespace {
int OS_mouse_showing = 1;
// One invisible cursor per window, made on the first hide and reused after that.
Cursor dot0 = 0, dot1 = 0;
// Set while kind 1 is asked for; the pointer is left alone until another kind comes, and then it
// is restored.
int mouse_was_plugin = 0;

struct sprite_row_t {
  int kind;
  help_sprite_t look;
};
// Columns, rows (bottom to top) and shift of each sprite pointer in the interface atlas.
const sprite_row_t sprites[] = {
    {3, {199, 261, 328, 357, 0, 0}},   {4, {199, 230, 328, 357, 6, 1}},
    {5, {230, 261, 328, 357, -4, 1}},  {6, {199, 261, 291, 327, 0, 0}},
    {7, {199, 230, 291, 327, 1, 1}},   {8, {230, 261, 291, 327, 0, 1}},
    {9, {262, 326, 310, 357, 0, 0}},   {10, {262, 294, 310, 357, -3, 1}},
    {11, {294, 326, 310, 357, 5, 1}},  {12, {487, 506, 309, 357, 0, 0}},
    {13, {487, 506, 309, 333, 1, -5}}, {14, {487, 506, 333, 357, 1, 5}},
    {15, {262, 326, 291, 309, 0, 0}},  {16, {262, 294, 291, 309, 0, 0}},
    {17, {294, 326, 291, 309, 0, 0}},  {18, {328, 358, 325, 355, 0, 0}},
    {19, {328, 358, 293, 323, 0, 0}},  {20, {168, 198, 325, 355, 0, 0}},
    {21, {168, 198, 293, 323, 0, 0}},  {22, {199, 239, 250, 290, 0, 0}},
    {23, {456, 486, 325, 355, 0, 0}},  {24, {424, 454, 325, 355, 0, 0}},
};

void define_cursor(bool hide) {
  Display* d = cons.display;
  if (!d) return;
  for (int i = 0; i < 2; ++i) {
    Window w = cons.windows[i];
    if (!w) continue;
    if (hide) {
      Cursor& c = i == 0 ? dot0 : dot1;
      if (!c) c = LIN_create_null_cursor(d, w);
      XDefineCursor(d, w, c);
    } else {
      XUndefineCursor(d, w);
    }
  }
  XFlush(d);
}
}  // namespace

int help_os_mouse_showing() { return OS_mouse_showing; }

help_sprite_t help_sprite(int kind, int held) {
  // Kinds above 24, and kinds missing from the table, keep the look of kind 20 (entry 17).
  if (kind > 24) kind = 20;
  help_sprite_t look = sprites[17].look;  // kind 20
  for (const sprite_row_t& r : sprites)
    if (r.kind == kind) look = r.look;
  // The held look of kinds 18 and 19 uses columns 360..390.
  if (held && (kind == 18 || kind == 19)) {
    look.s0 = 360;
    look.s1 = 390;
  }
  return look;
}

void help_tip_place(size_t bytes, float mx, float my, float* x, float* y, float* h) {
  // A tip of 230 bytes gives 4*10+20=60; one of 1500 bytes gives 320, which is clamped to 300.
  float hh = 10.0f * (float)(bytes / 50) + 20.0f;
  if (hh < 60) hh = 60;
  if (hh > 300) hh = 300;
  // The box is 400 wide and sits left of the pointer, at least 10 units inside the window's edges.
  float xx = mx - 415;
  if (10 - wins.swin_x > xx)
    xx = 10 - wins.swin_x;
  else if (xx > wins.pix_dx - 10 - wins.swin_x - 400)
    xx = wins.pix_dx - 10 - wins.swin_x - 400;
  float yy = my + 15;
  if (10 - wins.swin_y > yy)
    yy = 10 - wins.swin_y;
  else if (yy > wins.pix_dy - 20 - wins.swin_y - hh)
    yy = wins.pix_dy - 20 - wins.swin_y - hh;
  *x = xx;
  *y = yy;
  *h = hh;
}

void help_class::mouse_help_per_wind(int win_id) {
  // A tip and the hidden pointer come after a second and ten seconds without mouse activity:
  // a still page asks for the frame that shows them.
  float still_for = xtim.run_time - mnw.mouse_active_time;
  if (!tip_text.empty() && still_for <= 1.0f) frame_redraw_within(1.0f - still_for);
  // The hidden pointer changes the drawing only where the pointer is a drawn sprite.
  if (wins.cur_win == 0 && still_for <= 10.0f)
    frame_redraw_within(10.0f - still_for, mnw.cursor_kind >= 3);
  if (!tip_text.empty() && xtim.run_time - mnw.mouse_active_time > 1.0f) {
    float x, y, h;
    help_tip_place(tip_text.size(), mnw.mouse_x, mnw.mouse_y, &x, &y, &h);
    BTN_frame2(17, x - 10, y - 10, 420, h + 20, "", 1.0f);
    OGL_string(52, x + 3, y + h - 11, tip_text, 394, 0, 0);
  }
  // Widgets must set the tip again on every frame for it to stay.
  tip_text.clear();

  if (xtim.run_time - mnw.mouse_active_time > 10.0f && wins.cur_win == 0) mnw.cursor_kind = 2;

  // Sub-windows 992..999 always show the system pointer.
  if (win_id >= 992 && win_id <= 999) {
    mnw.cursor_kind = 0;
  }
  if (mnw.cursor_kind >= 2 && OS_mouse_showing == 1 && !(win_id >= 992 && win_id <= 999)) {
    OS_mouse_showing = 0;
    define_cursor(true);
  } else if (mnw.cursor_kind <= 1 && OS_mouse_showing == 0) {
    OS_mouse_showing = 1;
    define_cursor(false);
  }

  if (mouse_was_plugin) {
    if (mnw.cursor_kind == 1) return;
    mouse_was_plugin = 0;
    define_cursor(false);
  } else if (mnw.cursor_kind == 1) {
    mouse_was_plugin = 1;
    return;
  }
  if (mnw.cursor_kind < 3) return;

  help_sprite_t s = help_sprite(mnw.cursor_kind, mnw.mouse_held);
  float w = (float)(s.s1 - s.s0), hgt = (float)(s.t1 - s.t0);
  // Kind 4 is 31 wide and 29 high, so l = mouse_x-6-15 and b = mouse_y-1-14.
  float l = mnw.mouse_x - s.shift_x - std::floor(w / 2);
  float b = mnw.mouse_y - s.shift_y - std::floor(hgt / 2);
  // Texel positions and sizes are divided by 512 to give texture coordinates.
  OGL_2dquad_d(359, 57, 1.0f, l, b, s.s0 / 512.0f, s.t0 / 512.0f, w, hgt, w / 512.0f,
               hgt / 512.0f, 1);
}

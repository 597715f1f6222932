// STAND-IN: see butn_standin.h; replaced by the widget-toolkit issue.
#include "butn_standin.h"

#include "OGL_draw.h"
#include "OGL_font.h"
#include "butn_label_standin.h"
#include "hl_types.h"
#include "wins.h"

// True only on the frame the button goes down inside the rectangle (left, bottom, width, height),
// edges included.
static bool press_in(float l, float b, float w, float h) {
  return mnw.mouse_down_now && mnw.mouse_x >= l && mnw.mouse_x <= l + w && mnw.mouse_y >= b &&
         mnw.mouse_y <= b + h;
}

void BTN_frame1(int style, float x, float y, float width, int colour) {
  // A 10-unit-high strip centred on (x, y); style 5 gets colour 52, every other style 41.
  OGL_fillrect(style == 5 ? 52 : 41, 1.0f, x - width / 2, y - 5, width, 10);
}

void BTN_frame2(int style, float left, float bottom, float width, float height, std::string title,
                float opacity) {
  OGL_fillrect(style == 17 ? 41 : 40, opacity, left, bottom, width, height);
  OGL_framerect(42, opacity, left, bottom, width, height);
  if (!title.empty())
    OGL_string(43, left + width / 2, bottom + height - 16, title, 0, 0, 1);
}

int BTN_zap_box_hit(float x, float y, float w, float h) {
  // Both boxes are 18 units square, from h - 19 to h - 1. Example with w 400: the left box spans x
  // 7..25, the right x 375..393.
  if (y < h - 19 || y > h - 1) return 0;
  if (x >= 7 && x <= 25) return 1;
  if (x >= w - 25 && x <= w - 7) return 2;
  return 0;
}

int BTN_zap_boxes(int look) {
  float w = wins.swin_dx, h = wins.swin_dy;
  int colour = look ? 52 : 42;
  OGL_fillrect(colour, 1.0f, 7, h - 19, 18, 18);
  // A press in the left box returns before the right box is drawn, so that frame shows only the
  // left box.
  if (mnw.mouse_down_now && BTN_zap_box_hit(mnw.mouse_x, mnw.mouse_y, w, h) == 1) return 1;
  OGL_fillrect(colour, 1.0f, w - 25, h - 19, 18, 18);
  return mnw.mouse_down_now && BTN_zap_box_hit(mnw.mouse_x, mnw.mouse_y, w, h) == 2;
}

void BTN_fillwin(int framed, int inner) {
  BTN_frame2(framed ? 14 : 15, 0, 0, wins.swin_dx, wins.swin_dy, stls.str5, 1.0f);
  int w = wins.cur_win;
  // Sub-windows 0 and 994..999 get no close boxes; any press the boxes report is not used here.
  if (framed && w != 0 && !(w >= 994 && w <= 999)) BTN_zap_boxes(0);
  // Inner styles 24 and 1 draw no inner panel; others are inset 10 units on the left, right and
  // bottom, and 30 at the top.
  if (inner != 24 && inner != 1) BTN_frame2(inner, 10, 10, wins.swin_dx - 20, wins.swin_dy - 40, "", 1);
}

void BTN_subwin(float top_gap, int style, float left, float bottom, float width, float height,
                std::string title, float* x_out, float* y_out) {
  if (left < 0) left = 10;
  if (bottom < 0) bottom = 10;
  // Width is derived after left takes its default. Example: window width 600 with left and width
  // both negative gives left 10 and width 580.
  if (width < 0) width = wins.swin_dx - 10 - left;
  if (height < 0) height = wins.swin_dy - 28 - bottom - top_gap;
  BTN_frame2(style, left, bottom, width, height, title, 1.0f);
  if (x_out) *x_out = left + 10;
  if (y_out) *y_out = bottom + 10;
}

int BTN_action(float x, float y, float width, int lit, int press_mode, std::string label,
               std::string key_hint) {
  if (width <= 0) width = OGL_measure_string(label) + 21;
  float l = x - width / 2, b = y - 10;
  // The hit is tested before drawing, so the button shows lit on the very frame it is pressed.
  bool hit = press_in(l, b, width, 20);
  OGL_fillrect(hit || lit ? 52 : 47, 1.0f, l, b, width, 20);
  OGL_framerect(43, 1.0f, l, b, width, 20);
  OGL_string(43, x, y - 4, label, 0, 0, 1);
  return hit ? 1 : 0;
}

void BTN_is_int(float x, float y, int* bound, int value, std::string label) {
  // The hit area covers the 12-unit box plus the label's width and 8 more, so a press on the label
  // also chooses.
  if (press_in(x - 6, y - 6, 12 + OGL_measure_string(label) + 8, 12)) *bound = value;
  OGL_framerect(43, 1.0f, x - 6, y - 6, 12, 12);
  if (*bound == value) OGL_fillrect(52, 1.0f, x - 4, y - 4, 8, 8);
  std::string text, right;
  BTN_expand_label(label, &text, &right, nullptr);
  // With an empty left part only the right text shows; otherwise both are joined by a space.
  OGL_string(43, x + 12, y - 4, text.empty() ? right : text + " " + right, 0, 0, 0);
}

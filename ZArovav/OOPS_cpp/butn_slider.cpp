// The vertical scroll bar and the horizontal slider. Mouse buttons only; neither reads the wheel.
#include <cmath>

#include "butn.h"
#include "butn_emit.h"
#include "help.h"
#include "hl_alert.h"
#include "hl_types.h"
#include "xtim.h"

int slider_grabbed[4] = {0, 0, 0, 0};

static float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Maps value linearly so min sits at top - 10 and max at bottom + 9, then clamps into that span;
// max must differ from min. Example: bottom 0, top 200, min 0, max 100, value 50 gives T = 190 +
// 50 * (9 - 190) / 100 = 99.5.
float BTN_vert_thumb(float bottom, float top, int min, int max, int value) {
  float T = (top - 10) + (float)(value - min) * ((bottom + 9) - (top - 10)) / (float)(max - min);
  return clampf(T, bottom + 9, top - 10);
}

// An 18-unit-wide sprite of the slider column centred at (x, y).
static void slider_sprite(float x, float y, float h, float t0, int colour) {
  btn_sprite(359, colour, 1.0f, {x - 9, y - h / 2, x + 9, y + h / 2, 83, t0, 101, t0 + h});
}

int BTN_vert_slider(int index, float x, float bottom, float top, int min, int max, int* value) {
  // The track is drawn before the range check, so an empty range still shows its frame but gets no
  // thumb and no input.
  BTN_frame0(6, x, std::round((bottom + top) / 2), top - bottom);
  if (max <= min) return 0;
  float T = BTN_vert_thumb(bottom, top, min, max, *value);
  if (index < 0 || index > 3) {
    MACIBM_alert(0, "Too many sliders!", "", "", "", t_crash);
    return 0;
  }
  int& grabbed = slider_grabbed[index];
  float mx = mnw.mouse_x, my = mnw.mouse_y;
  bool dragging = false;
  if (mnw.mouse_held) {
    // A press within 11 units of the thumb grabs it; once grabbed, it stays grabbed while the
    // button is held, even when the mouse leaves the thumb.
    if (mx >= x - 11 && mx <= x + 11 && my >= T - 11 && my <= T + 11) grabbed = 1;
    if (grabbed) {
      // Inverse of the thumb mapping: y = top - 11 gives min and y = bottom + 11 gives max. With
      // bottom 0, top 200, range 0..100 and my 94.5: v = 100 * (94.5 - 189) / (11 - 189) = 53.09,
      // truncated to 53.
      float v = min + (float)(max - min) * (my - (top - 11)) / ((bottom + 11) - (top - 11));
      *value = (int)std::trunc(clampf(v, (float)min, (float)max));
      dragging = true;
    }
  } else {
    grabbed = 0;
  }
  if (!dragging) {
    // A click is the first frame of a press or, once held long, a frame where xtim.act_ticks[5] is
    // set, so holding an arrow repeats.
    bool click = mnw.mouse_down_now || (mnw.mouse_held_long && xtim.act_ticks[5]);
    if (click && mx >= x - 11 && mx <= x + 11) {
      if (my >= top && my <= top + 20) *value -= 1;
      if (my >= bottom - 20 && my <= bottom) *value += 1;
      // A press on the track pages by 10 toward the press: above the thumb lies the smaller
      // values, so it subtracts.
      if (my >= bottom && my <= top) *value += my >= T ? -10 : 10;
    }
  }
  // Clamping after the steps keeps arrow and page steps inside [min, max].
  if (*value < min) *value = min;
  if (*value > max) *value = max;
  int colour = grabbed ? 52 : 57;
  slider_sprite(x, top + 8, 22, 266, colour);
  slider_sprite(x, T, 24, 240, colour);
  slider_sprite(x, bottom - 10, 22, 216, colour);
  // Reports 1 on every frame the thumb stays held, whether or not the value moved.
  return grabbed;
}

int BTN_horz_slider(float left, float y, float width, int fill_colour, float min, float max,
                    float* value, int draggable, std::string label, std::string caption) {
  // A range narrower than 0.01 is widened to 0.01 so the divisions below never divide by zero.
  // Example: min = max = 3 sets min to 3.01, a reversed range.
  if (max > min && max < min + 0.01f) max = min + 0.01f;
  if (max <= min && min < max + 0.01f) min = max + 0.01f;
  // lo and hi sort the bounds so clamping works for a reversed range; the fill below still
  // measures from min.
  float lo = std::fmin(min, max), hi = std::fmax(min, max);

  std::string text, extra, tip;
  BTN_expand_label(label, text, extra, tip);
  BTN_frame1(7, left + width / 2, y, width, 57);
  BTN_util_draw_label(left - 8, y, 0, text, 0);
  BTN_util_draw_label(left + width + 8, y, 2, extra, 0);
  if (mnw.mouse_x >= left && mnw.mouse_x <= left + width && mnw.mouse_y >= y - 7 &&
      mnw.mouse_y <= y + 7)
    help.tip_text = tip;
  btn_text(48, left + width / 2, y + 15, caption, 9999, 0, 1);

  float C = clampf(width * (*value - min) / (max - min), 0, width);
  int result = 0;
  // The drag zone reaches 20 units past every side of the strip; result is 1 on each held frame in
  // it, even if the value did not move.
  if (draggable && mnw.mouse_held && mnw.mouse_x >= left - 20 &&
      mnw.mouse_x <= left + width + 20 && mnw.mouse_y >= y - 20 && mnw.mouse_y <= y + 20) {
    *value = clampf(lo + (hi - lo) * (mnw.mouse_x - left) / width, lo, hi);
    result = 1;
  }
  if (fill_colour != 81 && C > 0) {
    // The fill width is made even, so it stays centred on whole units. Example: C 37.6 truncates
    // to 37, 18.5 rounds to 19, giving E 38.
    float E = 2 * std::round(std::trunc(C) / 2);
    BTN_frame1(8, left + E / 2, y + 4, E, fill_colour);
  }
  if (draggable) {
    float tx = clampf(left + width * (*value - lo) / (hi - lo), left, left + width);
    btn_sprite(359, 57, 1.0f, {tx - 9, y + 2 - 11, tx + 9, y + 2 + 11, 263, 267, 281, 289});
  }
  return result;
}

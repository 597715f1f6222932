/*
 * Holds the palette object colr and the colour rule every indexed colour goes through. The
 * constructor zeroes the whole object, then copies the default table, sets the tint to 1, fills
 * the rainbow ramp and builds the gamma table, in that order. Afterwards col_assign and
 * set_lit_arc change entries, and col_to_gl turns an index into a GL colour: col_rule applies the
 * tint, then shade_rule applies darkness or monochrome and the global alpha. gamma_table follows
 * the two gammas only when rebuild_gamma runs after they change.
 */
#include "colr.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "hl_types.h"

// Constructed before main, so any code that runs later finds the defaults, the ramp and the gamma
// table ready.
colr_class colr;

namespace {
// 69 is the start-up panel's message text: dark enough for 4.5 : 1 on the panel's light body.
const float default_rgb[colr_count][3] = {
    {1, 1, 1},          {1, 0.2f, 0.2f},     {1, 1, 0.2f},        {0.7f, 0.7f, 0.7f},
    {0.8f, 0, 0},       {1, 1, 0},           {0.3f, 0.3f, 0.3f},  {0.2f, 0, 0},
    {1, 0.8f, 0.2f},    {0.1f, 0.1f, 0.1f},  {0, 0.8f, 0},        {0, 0, 0},
    {0, 0, 0},          {0, 0.4f, 0},        {0, 0, 0},           {0.4f, 0.4f, 1},
    {0, 0, 0},          {0, 0, 0.6f},        {0.5f, 0.55f, 0.6f}, {0.2f, 0.2f, 0.25f},
    {0.9f, 0.9f, 0.9f}, {0.8f, 0.1f, 0.1f},  {0.88f, 0.88f, 1},   {0.84f, 0.75f, 0.63f},
    {0.9f, 0.9f, 0.9f}, {0.1f, 0.1f, 0.1f},  {0, 0, 0},           {0.9f, 0.9f, 0.9f},
    {1, 1, 0},          {0, 0, 0},           {1, 1, 1},           {1, 1, 1},
    {0.9f, 0.9f, 1},    {1, 1, 0},           {0, 0, 0},           {1, 1, 1},
    {1, 1, 1},          {1, 1, 1},           {1, 1, 1},           {0, 0, 0},  // 36..39
    {0, 0, 0},          {0, 0, 0},           {0, 0, 0},           {0, 0, 0},  // 40..43
    {0, 0, 0},          {0, 0, 0},           {0, 0, 0},           {0, 0, 0},  // 44..47
    {0, 0, 0},          {0, 0, 0},           {0, 0, 0},           {0, 0, 0},  // 48..51
    {0, 0, 0},          {0, 0, 0},           {0, 0, 0},           {0, 0, 0},  // 52..55
    {0, 0, 0},          {1, 1, 1},           {0.4f, 1, 0.4f},     {1, 0.4f, 0.4f},  // 56..59
    {1, 1, 0.6f},       {0.7f, 0.7f, 1},     {1, 0.5f, 0},        {0.8f, 0.8f, 0.8f},
    {0, 1, 0},          {1, 0.2f, 0.2f},     {1, 1, 0.2f},        {0.4f, 0.4f, 1},  // 64..67
    {0.5f, 0.3f, 0},    {0.38f, 0.38f, 0.38f},  {0, 0.6f, 0},        {0.6f, 0.2f, 0},
    {1, 1, 0},          {0.2f, 0.2f, 0.8f},  {1, 0.4f, 0},        {0.2f, 0.2f, 0.2f},  // 72..75
    {0, 0.2f, 0},       {1, 0, 0},           {0.6f, 0.6f, 0},     {0.15f, 0.15f, 0.6f},
    {0.49f, 0.43f, 0.24f}, {0, 0, 0},        {0, 0.1f, 0},        {1, 0.2f, 1},  // 80..83
    {0.5f, 0, 0.5f},    {1, 0, 1},           {0, 1, 1},           {1, 1, 0},  // 84..87
    {0.44f, 0.53f, 0.54f}, {0, 0, 0},        {0, 0, 0},           {0, 0, 0},  // 88..91
    {0, 0, 0},          {0, 0, 0},           {0, 0, 0},           {1, 0, 1},  // 92..95
    {0, 0, 0},          {1, 0, 1},           {1, 1, 1},           {0, 0, 0},  // 96..99
    {0, 0, 0},          {0, 0, 0},           {0, 0, 0},           {0, 0, 0},  // 100..103
    {0, 0, 0},          {0, 0, 0},           {0, 0, 0},           {0.5f, 0.5f, 0.4f},  // ..107
    {1, 0.3f, 0},       {0.5f, 0.5f, 0.4f},  {0.8f, 0.8f, 0.7f},  {0, 0.6f, 0.2f},  // ..111
    {1, 1, 0.9f},       {0, 0, 0},           {0, 0, 0},  // 112..114
};

// The rainbow's anchors: red, orange, yellow, green, blue, violet.
const float roygbv_rgb_loc[6][3] = {{1, 0, 0}, {1, 0.32f, 0.08f}, {1, 1, 0},
                                    {0, 1, 0}, {0, 0, 1}, {0.8f, 0, 0.8f}};

// Bounds given in reverse are swapped. shade_rule relies on this, because r may lie above L. For
// example, clampf(0.9, 0.8, 0.5) clamps to 0.5..0.8 and gives 0.8.
float clampf(float v, float lo, float hi) {
  if (lo > hi) {
    float t = lo;
    lo = hi;
    hi = t;
  }
  return v < lo ? lo : (v > hi ? hi : v);
}
}  // namespace

colr_class::colr_class() {
  // Zeroing comes first, so every field not set below starts at 0: monochrome, darkness,
  // blink_alpha and the spectrum bounds.
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  std::memcpy(rgb, default_rgb, sizeof rgb);
  tint[0] = tint[1] = tint[2] = 1.0f;
  spectrum_init(0);
  file_gamma = 1.8f;
  screen_gamma = 2.5f;
  rebuild_gamma();
}

void colr_class::col_assign(int index, float red, float green, float blue) {
  rgb[index][0] = red;
  rgb[index][1] = green;
  rgb[index][2] = blue;
}

int colr_class::col_rule(int index, float alpha, float out[4]) const {
  float c[3] = {rgb[index][0], rgb[index][1], rgb[index][2]};
  // The tint scales only indices 0..38; from 39 on the stored colour goes on unchanged.
  if (index <= 38) {
    c[0] *= tint[0];
    c[1] *= tint[1];
    c[2] *= tint[2];
  }
  return shade_rule(c, alpha, out);
}

int colr_class::shade_rule(const float in[3], float alpha, float out[4]) const {
  float r = in[0], g = in[1], b = in[2];
  if (darkness > 0) {
    float d = darkness;
    float L = clampf(r + g + b, 0.01f, 1.0f);
    r = clampf(r + 2 * d * (L - r), r, L);
    g = clampf(g - 2 * d * g, 0, g);
    b = clampf(b - 2 * d * b, 0, b);
  } else if (monochrome) {
    // Monochrome keeps only green, set to the channel sum with a floor of 0.01 and a cap of 1.
    float L = clampf(r + g + b, 0.01f, 1.0f);
    r = 0;
    g = L;
    b = 0;
  }
  out[0] = r;
  out[1] = g;
  out[2] = b;
  out[3] = alpha * ren.global_alpha;
  // Returns 1 when the product is above 0.99, which tells col_to_gl to leave alpha out.
  return out[3] > 0.99f ? 1 : 0;
}

void colr_class::col_to_gl(int index, float alpha) {
  float c[4];
  if (col_rule(index, alpha, c)) glColor3f(c[0], c[1], c[2]);
  else glColor4f(c[0], c[1], c[2], c[3]);
}

// Each byte maps to round(255 x (i/255)^(file/screen)). With the defaults e = 0.72, so 128 gives
// 155. The value 0 maps to 0 without calling pow, whatever e is.
void colr_class::rebuild_gamma() {
  double e = (double)file_gamma / (double)screen_gamma;
  for (int i = 0; i < 256; ++i) {
    float x = (float)(i / 255.0);
    if (x > 0) {
      float p = (float)std::pow((double)x, e);
      gamma_table[i] = (unsigned char)(int)(p * 255.0f + 0.5f);
    } else {
      gamma_table[i] = 0;
    }
  }
  gamma_differs = (file_gamma != screen_gamma) ? 1 : 0;  // NaN differs too
}

// The ramp has spectrum_count entries for a = 0 .. 0.999. In the rainbow, k picks one of five
// segments of width 0.2 and t is the position inside it. For example, i = 500 gives k = 2 and t =
// 0.5, halfway between yellow and green: (0.5, 1, 0).
void colr_class::spectrum_init(int type) {
  if (type < 0 || type > 3) return;
  for (int i = 0; i < spectrum_count; ++i) {
    float a = i / 1000.0f;
    float* s = spectrum[i];
    if (type == 0) {
      int k = a < 0.2f ? 0 : a < 0.4f ? 1 : a < 0.6f ? 2 : a < 0.8f ? 3 : 4;
      float t = (a - 0.2f * k) * 5;
      for (int c = 0; c < 3; ++c)
        s[c] = (1 - t) * roygbv_rgb_loc[k][c] + t * roygbv_rgb_loc[k + 1][c];
    } else {
      s[0] = type == 1 ? a : 0;
      s[1] = type == 2 ? a : 0;
      s[2] = type == 3 ? a : 0;
    }
  }
}

// The products use the entries as they stand now, so this must run again after 11, 14, 16 or 53
// change.
void colr_class::set_lit_arc() {
  for (int c = 0; c < 3; ++c) {
    rgb[54][c] = rgb[11][c] * rgb[53][c];
    rgb[55][c] = rgb[14][c] * rgb[53][c];
    rgb[56][c] = rgb[16][c] * rgb[53][c];
  }
}

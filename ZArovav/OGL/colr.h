#pragma once
// `colr`: the palette. Every drawing call names its colour by index (0..114, unchecked); the
// colour rule turns index and alpha into the GL current colour. Also the gamma table for image
// files and a colour ramp. Built before main; written on the main thread only. The gamma fields
// never change after construction, so image readers on any thread may read them.

const int colr_count = 115;
const int spectrum_count = 1000;

class colr_class {
 public:
  float file_gamma;     // gamma assumed for image files without gamma information: 1.8
  float screen_gamma;   // 2.5
  int gamma_differs;    // 1 when the two gammas differ: readers correct pixels
  unsigned char gamma_table[256];
  float rgb[colr_count][3];
  float tint[3];        // multipliers for indices 0..38
  int monochrome;       // draw as green of the brightness (unless darkness > 0)
  float blink_alpha;    // text caret alpha, written by the frame clock
  float darkness;       // night factor; above 0 colours darken toward red
  float spectrum_lo, spectrum_hi, spectrum_span;
  float spectrum[spectrum_count][3];

  colr_class();
  // Stores one entry; no clamping, no index check.
  void col_assign(int index, float red, float green, float blue);
  // The colour rule: tint (0..38), darkness or monochrome, alpha x ren.global_alpha; glColor3f
  // when that product is above 0.99, else glColor4f. Main thread, GL context current.
  void col_to_gl(int index, float alpha);
  // The colour the rule gives, without GL: rgba[3] is the alpha product. Returns 1 when the
  // rule would use glColor3f (opaque). Pure apart from reading the palette and ren.
  int col_rule(int index, float alpha, float rgba[4]) const;
  // The rule's steps after the tint (darkness or monochrome, alpha x ren.global_alpha) on a
  // colour of the caller's; same result convention as col_rule.
  int shade_rule(const float rgb[3], float alpha, float rgba[4]) const;
  // Recomputes gamma_table and gamma_differs from the two gammas.
  void rebuild_gamma();
  // 0 rainbow, 1 red, 2 green, 3 blue ramp; any other value leaves the ramp as it is.
  void spectrum_init(int type);
  // Draws a vertical legend of the spectrum at (x, y), height points tall, for the values lo..hi
  // with both end values written beside it; keeps lo, hi and their span. Main thread, GL context
  // current. (Defined in OGL_legend.cpp.)
  void spectrum_plot_scale(float x, float y, float height, float lo, float hi, int decimals);
  // Colours 54, 55, 56 := 11, 14, 16 times 53, channel by channel.
  void set_lit_arc();
};

extern colr_class colr;

// The palette's colour rule on `colr` (see colr_class::col_to_gl).
inline void col_to_gl(int index, float alpha) { colr.col_to_gl(index, alpha); }

// STAND-IN: the palette's gamma values and gamma table, replaced by the window/GL issue.
#include "colr_standin.h"

#include <GL/gl.h>

#include <cmath>

colr_class colr;

colr_class::colr_class() {
  file_gamma = 1.8f;
  screen_gamma = 2.5f;
  rebuild_gamma();
}

void colr_class::rebuild_gamma() {
  double e = (double)file_gamma / (double)screen_gamma;
  for (int i = 0; i < 256; ++i) {
    float x = (float)(i / 255.0);
    gamma_table[i] = x > 0 ? (unsigned char)(int)((float)std::pow((double)x, e) * 255.0f + 0.5f) : 0;
  }
  gamma_differs = file_gamma != screen_gamma;
}

void col_to_gl(int, float alpha) { glColor4f(1, 1, 1, alpha); }

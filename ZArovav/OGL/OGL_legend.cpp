// The spectrum legend of the palette (colr_class::spectrum_plot_scale).
#include <GL/gl.h>

#include "OGL_3d.h"
#include "OGL_font.h"
#include "OGL_state.h"
#include "colr.h"
#include "hl_string.h"

int OGL_legend_entry(int i, float height, float lo, float hi) {
  float span = hi - lo;
  // A range of one value has nothing to spread over the ramp: every point is its start.
  if (span == 0 || height <= 0) return 0;
  float v = lo + (float)i * span / height;
  float a = lo < hi ? lo : hi, b = lo < hi ? hi : lo;
  if (v < a) v = a;
  if (v > b) v = b;
  float f = (v - lo) / span * 1000.0f;
  int n = (int)f;  // truncated toward zero
  if (n < 0) n = 0;
  if (n > spectrum_count - 1) n = spectrum_count - 1;
  return n;
}

void colr_class::spectrum_plot_scale(float x, float y, float height, float lo, float hi,
                                     int decimals) {
  spectrum_hi = hi;
  OGL_number(0, x + 4, y + height - 4, hi, 5, decimals, 0, str_no_pad, 0);
  spectrum_lo = lo;
  OGL_number(0, x + 4, y - 4, lo, 5, decimals, 0, str_no_pad, 0);
  spectrum_span = hi - lo;
  OGL_setstate(1, 0, 1, 1, 1, 1);
  glPointSize(4);
  glBegin(GL_POINTS);
  // The ramp's colours go to GL as they are, at window positions (no sub-window offset).
  for (int i = 0; (float)i < height; ++i) {
    const float* c = spectrum[OGL_legend_entry(i, height, lo, hi)];
    glColor4f(c[0], c[1], c[2], 1.0f);
    glVertex2f(x, y + (float)i);
  }
  glEnd();
  glPointSize(1);
}

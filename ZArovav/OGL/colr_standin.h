// STAND-IN: the palette's gamma values and gamma table, replaced by the window/GL issue.
#pragma once

class colr_class {
 public:
  colr_class();
  // Recomputes gamma_table and gamma_differs from file_gamma and screen_gamma.
  void rebuild_gamma();
  float file_gamma;
  float screen_gamma;
  int gamma_differs;
  unsigned char gamma_table[256];
};
extern colr_class colr;

// The colour rule; this stand-in knows only white (every palette index the texture code uses).
void col_to_gl(int index, float alpha);

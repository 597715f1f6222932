#pragma once
// The framework's full-window background picture: "intro.png" from the bitmaps folder, decoded
// once into the scratch buffer, packed run-length, and cut into sixteen 512 x 512 textures in
// slots 397..412 (slot 397 + 4 x row + column, row 0 at the bottom).

extern int back_dx, back_dy;  // size of the picture last loaded
extern int back_colr;         // palette index the tiles are tinted with

// An empty hook.
void GOL_set_back_tex_lighting();
// Builds or refreshes the tiles during start-up (no sub-window current); a missing picture is a
// quit alert. Main thread in this program.
void OGL_make_back_tex();
// Draws the tiles over the window; depth_only writes depth where the picture is opaque. Main thread.
void OGL_plot_back_tex(int depth_only);

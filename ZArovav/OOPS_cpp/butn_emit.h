#pragma once
// The toolkit's drawing calls, shared by the widgets and the menus: each either reaches GL or,
// while a test records (BTN_record_to), appends its operation to the record. Positions are UI
// units relative to the current sub-window; quads carry image pixels. Main thread.
#include <string>
#include <vector>

struct btn_piece {
  float x0, y0, x1, y1;  // lower-left and upper-right corners
  float s0, t0, s1, t1;  // image pixels at those corners
};

// A skin's pieces as GL quads: the widgets' fixed state, the slot bound on unit 0, the palette
// colour rule with alpha, one glBegin/glEnd; the sub-window origin is added to every vertex.
void btn_emit_pieces(int slot, int colour, float alpha, const std::vector<btn_piece>& pieces);
// One sprite of a slot through OGL_2dquad (alpha 1 blending, one texture unit).
void btn_sprite(int slot, int colour, float alpha, const btn_piece& p);
void btn_text(int colour, float x, float y, const std::string& text, float wrap, int font,
              int just);
void btn_fill(int colour, float alpha, float x, float y, float width, float height);
void btn_line(int colour, float alpha, float x1, float y1, float x2, float y2);
// The pressed button's mid-frame buffer swap.
void btn_swap();
// Pixel size of the image in a skin slot: 512 x 512 for the atlas, 1024 x 128 for the sheet.
void btn_image_size(int slot, float* w, float* h);
// A number as OGL_number draws it; the record holds it as text ("%.*f" with the decimals).
void btn_number(int colour, float x, float y, double value, int digits, int decimals, int font,
                int format, int just);

#pragma once
// A small RGBA canvas for the art generator: y grows upwards from the bottom row (the way the
// framework's textures are addressed), shapes are anti-aliased by 4 x 4 supersampling, and text
// comes from FreeType. Colours are straight (not premultiplied) floats 0..1.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <functional>
#include <string>
#include <vector>

struct rgba {
  float r, g, b, a;
};
inline rgba rgb8(int r, int g, int b, float a = 1.0f) { return {r / 255.0f, g / 255.0f, b / 255.0f, a}; }
inline rgba mix(rgba x, rgba y, float t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

class canvas {
 public:
  canvas(int w, int h) : w_(w), h_(h), px_((size_t)w * h) {}
  int width() const { return w_; }
  int height() const { return h_; }
  rgba& at(int x, int y) { return px_[(size_t)y * w_ + x]; }
  // Composites c over pixel (x, y) with the extra coverage cov.
  void blend(int x, int y, rgba c, float cov = 1.0f);
  // Sets pixels x0 <= x < x1, y0 <= y < y1 (no blending).
  void set_rect(int x0, int y0, int x1, int y1, rgba c);
  // Blends a shape: inside(x, y) in canvas units, tested at 16 points per pixel of the box;
  // colour(x, y) gives the colour at a pixel centre.
  void shape(float x0, float y0, float x1, float y1, const std::function<bool(float, float)>& inside,
             const std::function<rgba(float, float)>& colour);
  void shape(float x0, float y0, float x1, float y1, const std::function<bool(float, float)>& inside,
             rgba c) {
    shape(x0, y0, x1, y1, inside, [c](float, float) { return c; });
  }
  // Rounded rectangle [x0, x1] x [y0, y1] with radius r, filled with a vertical gradient from
  // bottom colour to top colour.
  void round_rect(float x0, float y0, float x1, float y1, float r, rgba bottom, rgba top);
  // The same with a border of width bw in colour border.
  void framed_rect(float x0, float y0, float x1, float y1, float r, float bw, rgba border,
                   rgba bottom, rgba top);
  void circle(float cx, float cy, float rad, rgba c);
  void ring(float cx, float cy, float rad, float width, rgba c);
  // A line of width wd with round ends.
  void line(float xa, float ya, float xb, float yb, float wd, rgba c);
  // A closed polygon (even-odd rule).
  void polygon(const std::vector<float>& xy, rgba c);
  // Text with its baseline at y, starting at x. Returns the advance in pixels.
  float text(FT_Face face, int px_size, float x, float y, const std::string& utf8, rgba c);
  static float text_width(FT_Face face, int px_size, const std::string& utf8);
  // Writes an 8-bit RGBA PNG, top row first. Pixels outside keep_raw get the screen-to-file
  // gamma pre-compensation (the readers brighten by file gamma / screen gamma).
  bool save_png(const std::string& path, bool precompensate,
                const std::function<bool(int, int)>& keep_raw = nullptr) const;

 private:
  int w_, h_;
  std::vector<rgba> px_;
};

std::vector<uint32_t> utf8_codepoints(const std::string& s);

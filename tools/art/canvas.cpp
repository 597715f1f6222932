/*
 * Implements the canvas drawing primitives. Rounded rectangles, circles, rings, lines and polygons
 * all reduce to shape(), which tests a point predicate at 16 sub-pixel points per pixel and hands
 * the hit fraction to blend() as coverage. framed_rect draws its border through round_rect, then
 * mixes the inner fill straight into the pixels, so a translucent fill replaces the border instead
 * of compositing over it. Text blends FreeType glyph bitmaps with their rows flipped, because
 * canvas y grows upwards. save_png writes from the highest y down, applying gamma pre-compensation
 * except where keep_raw exempts a pixel.
 */
#include "canvas.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

// Straight-alpha "over": the output alpha is a + d.a(1 - a), and each colour is weighted by its
// alpha and divided back out. For example, white at a = 0.5 over opaque black gives out_a = 1 and
// r = 0.5. Pixels off the canvas are skipped, so shapes may overhang the edges.
void canvas::blend(int x, int y, rgba c, float cov) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  float a = c.a * cov;
  if (a <= 0) return;
  rgba& d = at(x, y);
  float out_a = a + d.a * (1 - a);
  if (out_a <= 0) return;
  d.r = (c.r * a + d.r * d.a * (1 - a)) / out_a;
  d.g = (c.g * a + d.g * d.a * (1 - a)) / out_a;
  d.b = (c.b * a + d.b * d.a * (1 - a)) / out_a;
  d.a = out_a;
}

// The rectangle is clamped to the canvas, and x1 and y1 are exclusive, so x1 <= x0 draws nothing.
void canvas::set_rect(int x0, int y0, int x1, int y1, rgba c) {
  for (int y = std::max(0, y0); y < std::min(h_, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(w_, x1); ++x) at(x, y) = c;
}

void canvas::shape(float x0, float y0, float x1, float y1, const std::function<bool(float, float)>& inside,
                   const std::function<rgba(float, float)>& colour) {
  // The box is widened to whole pixels so that partly covered edge pixels get sampled; a box from
  // 2.3 to 5.0 visits pixels 2, 3 and 4.
  int ix0 = (int)std::floor(x0), iy0 = (int)std::floor(y0);
  int ix1 = (int)std::ceil(x1), iy1 = (int)std::ceil(y1);
  for (int y = iy0; y < iy1; ++y)
    for (int x = ix0; x < ix1; ++x) {
      int hits = 0;
      // Samples sit at offsets 0.125, 0.375, 0.625 and 0.875 in each axis, so coverage is hits /
      // 16; the colour is taken once, at the pixel centre.
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
          if (inside(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4)) ++hits;
      if (hits) blend(x, y, colour(x + 0.5f, y + 0.5f), hits / 16.0f);
    }
}

// The point is clamped into the rectangle shrunk by r, so the distance is zero along the straight
// sides and is measured from the corner centre in the corners; r = 0 gives square corners.
static bool in_round_rect(float x, float y, float x0, float y0, float x1, float y1, float r) {
  if (x < x0 || x > x1 || y < y0 || y > y1) return false;
  float cx = std::min(std::max(x, x0 + r), x1 - r);
  float cy = std::min(std::max(y, y0 + r), y1 - r);
  float dx = x - cx, dy = y - cy;
  return dx * dx + dy * dy <= r * r;
}

void canvas::round_rect(float x0, float y0, float x1, float y1, float r, rgba bottom, rgba top) {
  // The gradient parameter is 0 at y0 (the bottom, since y grows up) and 1 at y1; max(1, ...)
  // avoids dividing by zero for very flat rectangles.
  shape(x0, y0, x1, y1, [=](float x, float y) { return in_round_rect(x, y, x0, y0, x1, y1, r); },
        [=](float, float y) { return mix(bottom, top, (y - y0) / std::max(1.0f, y1 - y0)); });
}

void canvas::framed_rect(float x0, float y0, float x1, float y1, float r, float bw, rgba border,
                         rgba bottom, rgba top) {
  round_rect(x0, y0, x1, y1, r, border, border);
  // The inner fill replaces (not blends over) the border colour so a translucent fill keeps its alpha.
  float ir = std::max(0.0f, r - bw);
  // The fill area is inset by bw and its radius shrinks by bw (never below 0), so the border keeps
  // an even width round the corners.
  float a0 = x0 + bw, b0 = y0 + bw, a1 = x1 - bw, b1 = y1 - bw;
  for (int y = (int)std::floor(b0); y < (int)std::ceil(b1); ++y)
    for (int x = (int)std::floor(a0); x < (int)std::ceil(a1); ++x) {
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
          if (in_round_rect(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4, a0, b0, a1, b1, ir)) ++hits;
      // Unlike blend(), at() does no range check, so off-canvas pixels are dropped here.
      if (!hits || x < 0 || y < 0 || x >= w_ || y >= h_) continue;
      rgba f = mix(bottom, top, (y + 0.5f - b0) / std::max(1.0f, b1 - b0));
      rgba& d = at(x, y);
      float t = hits / 16.0f;
      // A fully covered pixel takes the fill exactly, alpha included; edge pixels mix in
      // proportion to their coverage.
      d = mix(d, f, t);
    }
}

void canvas::circle(float cx, float cy, float rad, rgba c) {
  shape(cx - rad, cy - rad, cx + rad, cy + rad,
        [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= rad * rad; }, c);
}

void canvas::ring(float cx, float cy, float rad, float wd, rgba c) {
  // The ring is the annulus between radius rad - wd and rad.
  float ri = rad - wd;
  shape(cx - rad, cy - rad, cx + rad, cy + rad,
        [=](float x, float y) {
          float d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
          return d <= rad * rad && d >= ri * ri;
        },
        c);
}

void canvas::line(float xa, float ya, float xb, float yb, float wd, rgba c) {
  float h = wd / 2;
  float dx = xb - xa, dy = yb - ya, len2 = dx * dx + dy * dy;
  shape(std::min(xa, xb) - h, std::min(ya, yb) - h, std::max(xa, xb) + h, std::max(ya, yb) + h,
        [=](float x, float y) {
          // The sample point is projected onto the segment with t clamped to [0, 1], which gives
          // round caps; a zero-length line becomes a disc of radius wd / 2.
          float t = len2 > 0 ? ((x - xa) * dx + (y - ya) * dy) / len2 : 0;
          t = std::min(1.0f, std::max(0.0f, t));
          float px = xa + t * dx - x, py = ya + t * dy - y;
          return px * px + py * py <= h * h;
        },
        c);
}

void canvas::polygon(const std::vector<float>& p, rgba c) {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (size_t i = 0; i < p.size(); i += 2) {
    x0 = std::min(x0, p[i]);
    x1 = std::max(x1, p[i]);
    y0 = std::min(y0, p[i + 1]);
    y1 = std::max(y1, p[i + 1]);
  }
  size_t n = p.size() / 2;
  shape(x0, y0, x1, y1,
        [&p, n](float x, float y) {
          bool in = false;
          for (size_t i = 0, j = n - 1; i < n; j = i++) {
            float xi = p[2 * i], yi = p[2 * i + 1], xj = p[2 * j], yj = p[2 * j + 1];
            if (((yi > y) != (yj > y)) && (x < (xj - xi) * (y - yi) / (yj - yi) + xi)) in = !in;
          }
          return in;
        },
        c);
}

// The lead byte sets the sequence length (below 0x80 one byte, 110xxxxx two, 1110xxxx three,
// otherwise four), and each following byte adds six bits. For example, 0xC3 0xA9 gives (3 << 6) |
// 0x29 = 0xE9.
std::vector<uint32_t> utf8_codepoints(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = (unsigned char)s[i];
    uint32_t cp;
    int n;
    if (c < 0x80) { cp = c; n = 1; }
    else if ((c >> 5) == 6) { cp = c & 0x1F; n = 2; }
    else if ((c >> 4) == 14) { cp = c & 0x0F; n = 3; }
    else { cp = c & 0x07; n = 4; }
    for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | ((unsigned char)s[i + k] & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

// Advances are in 26.6 fixed point, hence the division by 64; characters that fail to load add no
// width.
float canvas::text_width(FT_Face face, int px_size, const std::string& s) {
  FT_Set_Pixel_Sizes(face, 0, px_size);
  float w = 0;
  for (uint32_t cp : utf8_codepoints(s)) {
    if (FT_Load_Char(face, cp, FT_LOAD_DEFAULT)) continue;
    w += face->glyph->advance.x / 64.0f;
  }
  return w;
}

float canvas::text(FT_Face face, int px_size, float x, float y, const std::string& s, rgba c) {
  FT_Set_Pixel_Sizes(face, 0, px_size);
  float pen = x;
  for (uint32_t cp : utf8_codepoints(s)) {
    if (FT_Load_Char(face, cp, FT_LOAD_RENDER)) continue;
    FT_GlyphSlot g = face->glyph;
    int gx = (int)std::lround(pen) + g->bitmap_left;
    // bitmap_top is the distance from the baseline up to the glyph's top row, so bitmap row r
    // lands at gy_top - 1 - r.
    int gy_top = (int)std::lround(y) + g->bitmap_top;  // y up: the bitmap's first row is its top
    for (unsigned r = 0; r < g->bitmap.rows; ++r)
      for (unsigned k = 0; k < g->bitmap.width; ++k) {
        unsigned char v = g->bitmap.buffer[r * g->bitmap.pitch + k];
        if (v) blend(gx + (int)k, gy_top - 1 - (int)r, c, v / 255.0f);
      }
    pen += g->advance.x / 64.0f;
  }
  return pen - x;
}

bool canvas::save_png(const std::string& path, bool pre, const std::function<bool(int, int)>& keep_raw) const {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng jumps back here on any write error; the file is closed and false is returned.
  if (setjmp(png_jmpbuf(png))) {
    fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, w_, h_, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // The readers map a file byte v to 255 (v/255)^(1.8/2.5); storing (c)^(2.5/1.8) shows c.
  const double inv = 2.5 / 1.8;
  std::vector<unsigned char> row((size_t)w_ * 4);
  // PNG wants the top row first, and the top row is the highest y.
  for (int y = h_ - 1; y >= 0; --y) {
    for (int x = 0; x < w_; ++x) {
      const rgba& p = px_[(size_t)y * w_ + x];
      // A pixel stays raw when pre-compensation is off or keep_raw selects it; alpha is never
      // gamma-adjusted.
      bool raw = !pre || (keep_raw && keep_raw(x, y));
      float ch[3] = {p.r, p.g, p.b};
      for (int k = 0; k < 3; ++k) {
        float v = std::min(1.0f, std::max(0.0f, ch[k]));
        if (!raw) v = (float)std::pow((double)v, inv);
        row[(size_t)x * 4 + k] = (unsigned char)std::lround(v * 255.0f);
      }
      row[(size_t)x * 4 + 3] = (unsigned char)std::lround(std::min(1.0f, std::max(0.0f, p.a)) * 255.0f);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // The fclose result counts, so a failed final flush is reported as a failure.
  return fclose(f) == 0;
}

#include "TEX_bmp.h"

#include <cstdlib>
#include <cstring>

#include "TEX_limits.h"
#include "colr_standin.h"
#include "hl_alert.h"
#include "xmap_standin.h"

namespace {
// Reads little-endian fields from the view's cursor; a field that does not lie wholly inside
// the view reads as 0, and so does every field after it.
struct field_reader {
  xmap_class& v;
  bool short_file = false;
  uint32_t get(int bytes) {
    if (short_file || !v.cursor || v.end - v.cursor < bytes) {
      short_file = true;
      return 0;
    }
    uint32_t r = 0;
    for (int i = 0; i < bytes; ++i) r |= (uint32_t)(unsigned char)v.cursor[i] << (8 * i);
    v.cursor += bytes;
    return r;
  }
};
}  // namespace

int TEX_load_bmp(const std::string& path, xmap_class& view, unsigned char*& pixels,
                 unsigned int want_format, int row_len, int pow2, TEX_image_desc& desc) {
  if (!view.begin || view.end == view.begin) return 0;
  int bpp = want_format == GL_RGB ? 3 : want_format == GL_RGBA ? 4 : want_format == GL_ALPHA ? 1 : 0;
  if (!bpp) {
    MACIBM_alert(0, "Illegal desired format for bmp.", path, "", "", t_quit);
    return 0;
  }
  field_reader f{view};
  f.get(2);  // type
  f.get(4);  // file size
  f.get(2);
  f.get(2);
  uint32_t data_offset = f.get(4);
  f.get(4);  // information header size
  int32_t width = (int32_t)f.get(4);
  int32_t height = (int32_t)f.get(4);
  f.get(2);  // planes
  uint32_t bit_count = f.get(2);
  uint32_t compression = f.get(4);
  for (int i = 0; i < 5; ++i) f.get(4);
  if (bit_count != 24) {
    MACIBM_alert(0, "Wrong bitmap color depth for texture!", "We need 24-bit color.", "", path, t_quit);
    return 0;
  }
  if (compression != 0) {
    MACIBM_alert(0, "Bitmap is compressed!", "", "", path, t_quit);
    return 0;
  }
  // Sizes from the file: a top-down (negative) or empty bitmap has no rows we could place, and
  // an absurd one is not a texture; both are refused before anything is allocated or written.
  if (width < 1 || height < 1 || width > tex_max_side || height > tex_max_side) {
    xer << "BMP refused: " << path << " has the size " << width << " x " << height << "\n";
    return 0;
  }
  if (row_len != 0 && row_len < width) return 0;
  desc.has_mips = 0;
  desc.format = want_format;
  desc.width = width;
  desc.height = height;
  desc.row_pad = row_len ? (row_len - width) * bpp : 0;
  int64_t rows = height;
  if (pow2) {
    desc.row_pad = (TEX_next_pow2(width) - width) * bpp;
    rows = TEX_next_pow2(height);
  }
  int64_t stride = (int64_t)width * bpp + desc.row_pad;
  int64_t bytes = rows * stride;
  int64_t cap = TEX_dest_capacity(pixels);
  if ((cap >= 0 && bytes > cap) || (!pixels && bytes > tex_max_alloc)) {
    xer << "BMP refused: " << path << " is too large for its buffer\n";
    return 0;
  }
  if (!pixels) {
    // Zeroed, so that rows a truncated file does not hold never show stale heap bytes.
    pixels = (unsigned char*)calloc(1, (size_t)bytes);
    if (!pixels) return 0;
  }
  if (pow2 && (desc.row_pad > 0 || rows > height)) memset(pixels, 0, (size_t)bytes);

  int64_t file_row = ((int64_t)3 * width + 3) & ~(int64_t)3;
  int64_t view_len = view.end - view.begin;
  const unsigned char* base = (const unsigned char*)view.begin;
  for (int64_t r = 0; r < height; ++r) {
    unsigned char* d = pixels + r * stride;
    int64_t row_at = (int64_t)data_offset + r * file_row;
    for (int64_t c = 0; c < width; ++c, d += bpp) {
      int64_t at = row_at + 3 * c;
      if (at + 3 > view_len) continue;  // a truncated file leaves these pixels as they were
      unsigned char b = base[at], g = base[at + 1], rr = base[at + 2];
      if (bpp == 1) {
        d[0] = (unsigned char)((b + g + rr) / 3);
        continue;
      }
      if (bpp == 4 && b == 255 && g == 0 && rr == 255) {
        d[0] = d[1] = d[2] = d[3] = 0;
        continue;
      }
      if (colr.gamma_differs) {
        d[0] = colr.gamma_table[rr];
        d[1] = colr.gamma_table[g];
        d[2] = colr.gamma_table[b];
      } else {
        d[0] = rr;
        d[1] = g;
        d[2] = b;
      }
      if (bpp == 4) d[3] = 255;
    }
  }
  return 1;
}

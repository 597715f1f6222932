/*
 * Pixel-buffer helpers for the texture loaders: size arithmetic for plain, depth and DXT formats
 * with optional mip chains, vertical flipping, box downscaling, and per-pixel passes for edges,
 * gradients, alpha and compositing. Row walks use a stride of width times bytes per pixel plus
 * row_pad. The mip-aware routines step through levels by halving each side down to 1, so their
 * level layouts agree, and TEX_flip_y uses TEX_bytes_needed_for_image64 to find where each level
 * starts.
 */
#include "TEX_utils.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "TEX_dds.h"
#include "hl_alert.h"

// ---- descriptor -----------------------------------------------------------------------------

// Bytes per pixel of a format, whether row_pad counts, and whether it is a DXT format (then
// bpp is the bytes per 4x4 block). 0 for a format outside the table.
static int format_info(unsigned int f, bool& padded, bool& blocks) {
  // padded false means row_pad is ignored, as for depth and block formats.
  padded = true;
  blocks = false;
  switch (f) {
    case GL_DEPTH_COMPONENT: case GL_DEPTH_COMPONENT32: padded = false; return 4;
    case GL_DEPTH_COMPONENT24: padded = false; return 3;
    case GL_DEPTH_COMPONENT16: padded = false; return 2;
    case GL_ALPHA: case 0x2002: case GL_COMPRESSED_ALPHA: return 1;
    case 0x8227: case 0x822D: case 0x881C: return 2;
    case GL_RGB: case GL_RGB8: case GL_BGR: return 3;
    case GL_RGBA: case GL_RGBA8: case GL_BGRA: case 0x822E: case 0x822F: case 0x8816: return 4;
    case 0x881B: return 6;
    case 0x8230: case 0x881A: return 8;
    case 0x8815: return 12;
    case 0x8814: return 16;
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT: case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT:
    case GL_COMPRESSED_RGB: case GL_COMPRESSED_RGBA:
      // The generic compressed formats are sized like DXT1, at 8 bytes per block.
      padded = false; blocks = true; return 8;
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT: case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT:
      padded = false; blocks = true; return 16;
    default: return 0;
  }
}

// Block formats round each side up to whole 4x4 blocks: 10x6 in DXT5 is 3*2 blocks, 96 bytes.
static int64_t level_bytes(int bpp, bool padded, bool blocks, int64_t w, int64_t h, int row_pad) {
  if (blocks) return ((w + 3) / 4) * ((h + 3) / 4) * bpp;
  if (padded) return h * (w * bpp + row_pad);
  return w * h * bpp;
}

int64_t TEX_bytes_needed_for_image64(const TEX_image_desc& d) {
  bool padded, blocks;
  int bpp = format_info(d.format, padded, blocks);
  // An unknown format sizes to 0 rather than raising an alert.
  if (!bpp) return 0;
  int64_t w = d.width, h = d.height, total = 0;
  // Each mip level halves each side on its own until both are 1, with the same row_pad on every
  // level: 8x2 with mips sums 8x2, 4x1, 2x1 and 1x1.
  for (;;) {
    total += level_bytes(bpp, padded, blocks, w, h, d.row_pad);
    if ((w <= 1 && h <= 1) || !d.has_mips) break;
    if (w >= 2) w /= 2;
    if (h >= 2) h /= 2;
  }
  return total;
}

int TEX_bytes_needed_for_image(const TEX_image_desc& d) {
  int64_t n = TEX_bytes_needed_for_image64(d);
  // Sizes past INT_MAX saturate at INT_MAX.
  return n > INT_MAX ? INT_MAX : (int)n;
}

int TEX_next_pow2(int v) {
  // Smallest power of two not below v, capped at 2^30; v of 1 or less gives 1, 300 gives 512 and
  // 512 stays 512.
  int p = 1;
  while (p < v && p < (1 << 30)) p <<= 1;
  return p;
}

// ---- flip -----------------------------------------------------------------------------------

static void swap_bytes(unsigned char* a, unsigned char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    unsigned char t = a[i];
    a[i] = b[i];
    b[i] = t;
  }
}

// Flips every level top to bottom in place. The result is the OR of the values threaded through
// the DXT1 block flips and the middle-row partial flips; uncompressed and unsupported formats
// return 0.
int TEX_flip_y(const TEX_image_desc& desc, unsigned char* pixels) {
  unsigned int f = desc.format;
  bool plain = f == GL_ALPHA || f == GL_RGB || f == GL_RGBA || f == GL_BGR || f == GL_BGRA;
  bool dxt1 = f == GL_COMPRESSED_RGB_S3TC_DXT1_EXT || f == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
  bool dxt35 = f == GL_COMPRESSED_RGBA_S3TC_DXT3_EXT || f == GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
  if (!plain && !dxt1 && !dxt35) {
    MACIBM_alert(0, "Illegal format!", "", "", "", t_crash);
    return 0;
  }
  int result = 0, w = desc.width, h = desc.height;
  unsigned char* p = pixels;
  for (;;) {
    // A one-level copy of the descriptor gives this level's byte count, which also moves p to the
    // next level.
    TEX_image_desc one = {f, w, h, desc.row_pad, 0};
    int64_t bytes = TEX_bytes_needed_for_image64(one);
    if (plain) {
      // The row length includes row_pad, so padding moves with its row; with h of 1 nothing is
      // swapped.
      size_t row = (size_t)(bytes / h);
      for (int j = 0; j < h / 2; ++j) swap_bytes(p + (size_t)j * row, p + (size_t)(h - 1 - j) * row, row);
    } else {
      // Block rows pair up from the outside in; a level less than a block high and the
      // unpaired middle block row are flipped inside their blocks where they stand.
      int bsize = dxt1 ? 8 : 16;
      int per_row = (w + 3) / 4, brows = (h + 3) / 4;
      size_t row_bytes = (size_t)per_row * bsize;
      int seen = 0;
      // Each block's inner rows are flipped, then the two block rows trade places. DXT1 threads
      // seen through every call, while DXT3 and DXT5 start each call from 0.
      for (int a = 0, b = brows - 1; a < b; ++a, --b) {
        unsigned char* ra = p + (size_t)a * row_bytes;
        unsigned char* rb = p + (size_t)b * row_bytes;
        if (dxt1) {
          seen = nv_flip_blocks_dxtc1((DXTColBlock*)ra, per_row, seen);
          seen = nv_flip_blocks_dxtc1((DXTColBlock*)rb, per_row, seen);
        } else if (f == GL_COMPRESSED_RGBA_S3TC_DXT3_EXT) {
          nv_flip_blocks_dxtc3((DXT3Block*)ra, per_row, 0);
          nv_flip_blocks_dxtc3((DXT3Block*)rb, per_row, 0);
        } else {
          nv_flip_blocks_dxtc5((DXT5Block*)ra, per_row, 0);
          nv_flip_blocks_dxtc5((DXT5Block*)rb, per_row, 0);
        }
        swap_bytes(ra, rb, row_bytes);
      }
      if (brows % 2 == 1) {
        int mid = brows / 2;
        // Passes the count of real pixel rows in the middle block row, at most 4, so a level 1 to
        // 3 pixels high is handled by this branch alone.
        int rows = h < 4 ? h : 4;
        seen = TEX_flip_blocks_partial(f, p + (size_t)mid * row_bytes, per_row, rows, seen);
      }
      result |= seen;
    }
    p += bytes;
    if (!desc.has_mips || (w <= 1 && h <= 1)) break;
    if (w >= 2) w /= 2;
    if (h >= 2) h /= 2;
  }
  return result;
}

// ---- downscale ------------------------------------------------------------------------------

void TEX_downscale(TEX_image_desc& desc, unsigned char* pixels, int fx, int fy) {
  // Factors below 1 count as 1. Columns and rows past a whole multiple of the factor are dropped:
  // width 10 with fx 3 gives 3 columns taken from the first 9.
  if (fx < 1) fx = 1;
  if (fy < 1) fy = 1;
  // Any format other than GL_RGBA and GL_RGB is taken as one byte per pixel.
  int bpp = desc.format == GL_RGBA ? 4 : desc.format == GL_RGB ? 3 : 1;
  int nw = desc.width / fx, nh = desc.height / fy;
  size_t in_stride = (size_t)desc.width * bpp + desc.row_pad;
  // Works in place with the same row_pad: each output byte lies at or before the first input byte
  // it averages, so nothing is overwritten before it is read.
  size_t out_stride = (size_t)nw * bpp + desc.row_pad;
  // Dividing by the box's true area keeps the brightness for factors that are not powers of
  // two (a shift would divide a 3-pixel sum by 4).
  uint32_t area = (uint32_t)fx * (uint32_t)fy;
  for (int r = 0; r < nh; ++r)
    for (int c = 0; c < nw; ++c)
      for (int k = 0; k < bpp; ++k) {
        uint32_t sum = 0;
        for (int y = 0; y < fy; ++y) {
          const unsigned char* s = pixels + (size_t)(r * fy + y) * in_stride + (size_t)c * fx * bpp + k;
          for (int x = 0; x < fx; ++x) sum += s[(size_t)x * bpp];
        }
        pixels[(size_t)r * out_stride + (size_t)c * bpp + k] = (unsigned char)(sum / area);
      }
  desc.width = nw;
  desc.height = nh;
}

// ---- edge, gradient, alpha ------------------------------------------------------------------

void TEX_clean_edge(const TEX_image_desc& d, unsigned char* px) {
  // RGBA only: each fully transparent pixel takes the average colour of the visible pixels in the
  // 5x5 window around it, clipped at the image edges. Its alpha stays 0, so later averages, which
  // skip alpha 0, never see the new colour.
  size_t stride = (size_t)d.width * 4 + d.row_pad;
  for (int r = 0; r < d.height; ++r)
    for (int c = 0; c < d.width; ++c) {
      unsigned char* p = px + (size_t)r * stride + (size_t)c * 4;
      if (p[3] != 0) continue;
      int sum[3] = {0, 0, 0}, n = 0;
      for (int y = (r - 2 < 0 ? 0 : r - 2); y <= r + 2 && y < d.height; ++y)
        for (int x = (c - 2 < 0 ? 0 : c - 2); x <= c + 2 && x < d.width; ++x) {
          const unsigned char* q = px + (size_t)y * stride + (size_t)x * 4;
          if (q[3] == 0) continue;
          sum[0] += q[0];
          sum[1] += q[1];
          sum[2] += q[2];
          ++n;
        }
      // With no visible neighbour the colour is left as it was.
      if (!n) continue;
      for (int k = 0; k < 3; ++k) p[k] = (unsigned char)(sum[k] / n);
    }
}

// Reads height from channel 2 (scaled to 0..1) and writes the forward differences along x and y
// into channels 0 and 1, mapping -1..1 to 0..255: scale 1 with h 0.2 and hx 0.4 gives 1.2*127.5 =
// 153, and a flat spot gives 127. Only channel 2 is ever read, so overwriting channels 0 and 1
// does not disturb later pixels.
void TEX_make_gradient(unsigned char* px, const TEX_image_desc& d, float scale) {
  int bpp = d.format == GL_RGBA ? 4 : 3;
  size_t stride = (size_t)d.width * bpp + d.row_pad;
  auto H = [&](int c, int r) { return px[(size_t)r * stride + (size_t)c * bpp + 2] / 255.0f; };
  auto clampb = [](float v) {
    int i = (int)v;
    return (unsigned char)(i < 0 ? 0 : i > 255 ? 255 : i);
  };
  for (int r = 0; r < d.height; ++r)
    for (int c = 0; c < d.width; ++c) {
      // Neighbours wrap with %, so the last column and row compare with the first, as for a tiling
      // texture.
      float h = H(c, r), hx = H((c + 1) % d.width, r), hy = H(c, (r + 1) % d.height);
      unsigned char* p = px + (size_t)r * stride + (size_t)c * bpp;
      p[0] = clampb((scale * (hx - h) + 1.0f) * 127.5f);
      p[1] = clampb((scale * (hy - h) + 1.0f) * 127.5f);
    }
}

// The float version writes slope + 0.5 with no clamping; here stride and row_pad count floats, not
// bytes.
void TEX_make_gradient(float* v, const TEX_image_desc& d, float scale) {
  int n = d.format == GL_RGBA ? 4 : 3;
  size_t stride = (size_t)d.width * n + d.row_pad;
  auto H = [&](int c, int r) { return v[(size_t)r * stride + (size_t)c * n + 2]; };
  for (int r = 0; r < d.height; ++r)
    for (int c = 0; c < d.width; ++c) {
      float h = H(c, r), hx = H((c + 1) % d.width, r), hy = H(c, (r + 1) % d.height);
      float* p = v + (size_t)r * stride + (size_t)c * n;
      p[0] = scale * (hx - h) + 0.5f;
      p[1] = scale * (hy - h) + 0.5f;
    }
}

// Blacks out the colour of every fully transparent RGBA pixel.
void TEX_zap_alpha(const TEX_image_desc& d, unsigned char* px) {
  size_t stride = (size_t)d.width * 4 + d.row_pad;
  for (int r = 0; r < d.height; ++r)
    for (int c = 0; c < d.width; ++c) {
      unsigned char* p = px + (size_t)r * stride + (size_t)c * 4;
      if (p[3] == 0) p[0] = p[1] = p[2] = 0;
    }
}

// Pixels whose summed absolute RGB difference from key is below tol become transparent: key
// (255,0,255) and pixel (250,5,255) differ by 10, so tol 16 keys it and tol 10 does not. Colour is
// kept.
void TEX_chroma_key(const TEX_image_desc& d, unsigned char* px, const unsigned char key[3], int tol) {
  size_t stride = (size_t)d.width * 4 + d.row_pad;
  for (int r = 0; r < d.height; ++r)
    for (int c = 0; c < d.width; ++c) {
      unsigned char* p = px + (size_t)r * stride + (size_t)c * 4;
      int dist = std::abs(p[0] - key[0]) + std::abs(p[1] - key[1]) + std::abs(p[2] - key[2]);
      if (dist < tol) p[3] = 0;
    }
}

// Copies source rows into the destination at column x, row y with no clipping, so the source must
// fit there; both strides use the source's bytes per pixel, so the destination must have the same
// pixel size.
void TEX_copy(const TEX_image_desc& sd, const TEX_image_desc& dd, const unsigned char* src,
              unsigned char* dst, int x, int y) {
  int sb = sd.format == GL_RGBA ? 4 : 3;
  size_t sstride = (size_t)sd.width * sb + sd.row_pad;
  size_t dstride = (size_t)dd.width * sb + dd.row_pad;
  for (int r = 0; r < sd.height; ++r)
    memcpy(dst + (size_t)(y + r) * dstride + (size_t)x * sb, src + (size_t)r * sstride, (size_t)sd.width * sb);
}

// Resamples the source bilinearly over the destination rectangle left..right by bottom..top, given
// in destination pixels and clipped to the destination, and blends it over what is there.
void TEX_composite(const TEX_image_desc& sd, const TEX_image_desc& dd, const unsigned char* src,
                   unsigned char* dst, float left, float bottom, float right, float top) {
  int sb = sd.format == GL_RGBA ? 4 : 3, db = dd.format == GL_RGBA ? 4 : 3;
  size_t sstride = (size_t)sd.width * sb + sd.row_pad, dstride = (size_t)dd.width * db + dd.row_pad;
  int r0 = (int)std::floor(bottom), r1 = (int)std::ceil(top);
  int c0 = (int)std::floor(left), c1 = (int)std::ceil(right);
  if (r0 < 0) r0 = 0;
  if (c0 < 0) c0 = 0;
  if (r1 > dd.height) r1 = dd.height;
  if (c1 > dd.width) c1 = dd.width;
  for (int i = r0; i < r1; ++i)
    for (int j = c0; j < c1; ++j) {
      // Maps destination column j to source x: left 10, right 20 and a 5-pixel-wide source put
      // j=14 at sx 2.0. A zero-width or zero-height rectangle samples the source's middle.
      float sx = right == left ? sd.width / 2.0f : sd.width / (right - left) * (j - left);
      float sy = top == bottom ? sd.height / 2.0f : sd.height / (top - bottom) * (i - bottom);
      int m = (int)std::floor(sx), n = (int)std::floor(sy);
      float u = sx - m, v = sy - n;
      int xs[4] = {m, m + 1, m, m + 1}, ys[4] = {n, n, n + 1, n + 1};
      float w[4] = {(1 - u) * (1 - v), u * (1 - v), (1 - u) * v, u * v};
      const unsigned char* s[4];
      // Taps outside the source get weight 0 and the rest are not renormalised, so coverage falls
      // off toward the source's edges.
      for (int k = 0; k < 4; ++k) {
        if (xs[k] < 0 || ys[k] < 0 || xs[k] >= sd.width || ys[k] >= sd.height) {
          w[k] = 0;
          s[k] = nullptr;
        } else
          s[k] = src + (size_t)ys[k] * sstride + (size_t)xs[k] * sb;
      }
      unsigned char* d = dst + (size_t)i * dstride + (size_t)j * db;
      // Destination alpha adds the weighted source alpha, or full coverage for an RGB source, and
      // clamps at 255, using the weights before source alpha scales them.
      if (sb == 4) {
        if (db == 4) {
          float a = d[3];
          for (int k = 0; k < 4; ++k)
            if (s[k]) a += w[k] * s[k][3];
          d[3] = (unsigned char)(a < 0 ? 0 : a > 255 ? 255 : a);
        }
        // Scaling the weights by source alpha makes their sum ws this pixel's coverage.
        for (int k = 0; k < 4; ++k)
          if (s[k]) w[k] *= s[k][3] / 255.0f;
      } else if (db == 4) {
        float a = d[3] + 255.0f * (w[0] + w[1] + w[2] + w[3]);
        d[3] = (unsigned char)(a < 0 ? 0 : a > 255 ? 255 : a);
      }
      float ws = w[0] + w[1] + w[2] + w[3];
      for (int ch = 0; ch < 3; ++ch) {
        // Colour is blended over: (1-ws) of the old value plus the weighted source, truncated, so
        // a fully covered opaque pixel is replaced outright.
        float val = (1 - ws) * d[ch];
        for (int k = 0; k < 4; ++k)
          if (s[k]) val += w[k] * s[k][ch];
        d[ch] = (unsigned char)(int)val;
      }
    }
}

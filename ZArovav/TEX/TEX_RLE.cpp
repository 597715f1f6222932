/*
 * Encodes and decodes the signed-word run-length stream declared in the header. The packer cuts
 * each row into fixed-size chunks and packs each chunk on its own, so every chunk, padding
 * included, holds exactly chunk pixels. Each decoder first passes skip stored pixels with
 * skip_runs. It then decodes width pixels a row and passes gap pixels between rows. The three
 * decoders copy, alpha-blend, or mix two streams walked in step. Words are read and written in
 * host byte order.
 */
#include "TEX_RLE.h"

#include <cstdlib>
#include <cstring>
#include <vector>

// Words are read and written with memcpy: streams and pictures need not be 4-byte aligned.
static inline int32_t rd(const unsigned char* p) {
  int32_t v;
  memcpy(&v, p, 4);
  return v;
}
static inline void wr(unsigned char* p, int32_t v) { memcpy(p, &v, 4); }

// Finds the first place where three equal pixels start. The pixels before it become a literal run
// and the whole equal stretch a repeat run. For example A B C C C C D gives 2,A,B then -4,C then
// 1,D. Pairs stay literal. take 0 writes nothing.
static void pack_chunk(const unsigned char* src, int take, std::vector<int32_t>& out) {
  int pos = 0;
  while (pos < take) {
    int p = -1;
    for (int i = pos; i + 2 < take; ++i)
      if (rd(src + 4 * i) == rd(src + 4 * (i + 1)) && rd(src + 4 * i) == rd(src + 4 * (i + 2))) {
        p = i;
        break;
      }
    if (p < 0) {
      out.push_back(take - pos);
      for (int i = pos; i < take; ++i) out.push_back(rd(src + 4 * i));
      return;
    }
    if (p > pos) {
      out.push_back(p - pos);
      for (int i = pos; i < p; ++i) out.push_back(rd(src + 4 * i));
    }
    int32_t px = rd(src + 4 * p);
    int e = p + 1;
    while (e < take && rd(src + 4 * e) == px) ++e;
    out.push_back(-(e - p));
    out.push_back(px);
    pos = e;
  }
}

void TEX_pack_image_rle(const TEX_image_desc& desc, const unsigned char* pixels, int W, int H,
                        int c, unsigned char*& out) {
  std::vector<int32_t> words;
  const unsigned char* src = pixels;
  // For example W 10 and c 4 give 2 chunks a row; a c of 0 or less gives none.
  int chunks = c > 0 ? W / c : 0;
  for (int r = 0; r < desc.height; ++r) {
    for (int k = 0; k < chunks; ++k) {
      // take is the part of the source row that falls in chunk k, clamped to 0..c. With width 6
      // and c 4, chunk 0 takes 4 and chunk 1 takes 2.
      int take = desc.width - k * c;
      if (take > c) take = c;
      if (take < 0) take = 0;
      pack_chunk(src, take, words);
      // The short chunk is filled with a repeat of the zero pixel, e.g. -2,0, so every chunk
      // covers c pixels and skip counts stay chunk-aligned.
      if (c - take > 0) {
        words.push_back(-(c - take));
        words.push_back(0);
      }
      src += (size_t)take * 4;
    }
    // row_pad is counted in whole 4-byte words, and any remainder below 4 is not stepped over.
    src += (size_t)(desc.row_pad / 4) * 4;
  }
  // The end word is added only when the target has more rows; the decoders then give transparent
  // black.
  if (desc.height < H) words.push_back(0);
  // At least 4 bytes are allocated even for an empty word list.
  out = (unsigned char*)malloc(words.size() * 4 > 0 ? words.size() * 4 : 4);
  if (out && !words.empty()) memcpy(out, words.data(), words.size() * 4);
}

// Passes `skip` stored pixels run by run; stops at the end word.
static const unsigned char* skip_runs(const unsigned char* p, int skip) {
  while (skip > 0) {
    int32_t n = rd(p);
    if (n == 0) break;
    if (n > 0) {
      skip -= n;
      p += 4 * (size_t)(1 + n);
    } else {
      skip += n;
      p += 8;
    }
  }
  return p;
}

void TEX_unpack_image_rle(const unsigned char* rle, int skip, int gap, int width, int rows,
                          unsigned char* dst) {
  const unsigned char* p = skip_runs(rle, skip);
  for (int r = 0; r < rows; ++r) {
    int n = width;
    while (n > 0) {
      int32_t w = rd(p);
      // The end word is not stepped over, so the rest of this row and all later rows come out
      // zero.
      if (w == 0) {
        memset(dst, 0, (size_t)n * 4);
        dst += (size_t)n * 4;
        n = 0;
        break;
      }
      if (w > 0) {
        memcpy(dst, p + 4, (size_t)w * 4);
        dst += (size_t)w * 4;
        p += 4 * (size_t)(1 + w);
        n -= w;
      } else {
        int32_t px = rd(p + 4);
        for (int i = 0; i < -w; ++i, dst += 4) wr(dst, px);
        p += 8;
        n += w;
      }
    }
    // The gap is passed only between rows, never after the last one.
    if (r + 1 < rows) p = skip_runs(p, gap);
  }
}

// Colour moves toward the source by h/256; e.g. d 0, s 200, h 128 gives 100. Alpha adds and
// saturates at 255.
static inline void blend(unsigned char* d, const unsigned char* s, int h) {
  for (int k = 0; k < 3; ++k) d[k] = (unsigned char)((d[k] * (256 - h) + s[k] * h) >> 8);
  int a = s[3] + d[3];
  d[3] = (unsigned char)(a > 255 ? 255 : a);
}

void TEX_unpack_composite_rle(const unsigned char* rle, int skip, int gap, int width, int rows,
                              unsigned char* dst, int level) {
  // A level of 0, or a stream already at its end word, leaves dst untouched.
  if (level == 0) return;
  const unsigned char* p = skip_runs(rle, skip);
  if (rd(p) == 0) return;
  for (int r = 0; r < rows; ++r) {
    int n = width;
    while (n > 0) {
      int32_t w = rd(p);
      if (w == 0) return;
      if (w > 0) {
        for (int i = 0; i < w; ++i, dst += 4) {
          const unsigned char* s = p + 4 + 4 * (size_t)i;
          // The weight is level*(alpha+1)>>8; level 256 with alpha 255 gives 256, a full replace.
          // Pixels with zero alpha are left as they are.
          if (s[3] > 0) blend(dst, s, (level * (s[3] + 1)) >> 8);
        }
        p += 4 * (size_t)(1 + w);
        n -= w;
      } else {
        const unsigned char* s = p + 4;
        int h = (level * (s[3] + 1)) >> 8;
        for (int i = 0; i < -w; ++i, dst += 4)
          if (s[3] > 0) blend(dst, s, h);
        p += 8;
        n += w;
      }
    }
    if (r + 1 < rows) {
      p = skip_runs(p, gap);
      if (rd(p) == 0) return;
    }
  }
}

void TEX_unpack_multi_mix_rle(const unsigned char* a, const unsigned char* b, int skip, int gap,
                              int width, int rows, unsigned char* dst, int* m0, int* m1, int* m2,
                              int* m3, int* m4) {
  // Both streams are passed by the same skip and gap, so their runs must cover the same pixel
  // positions.
  if (skip > 0) {
    a = skip_runs(a, skip);
    b = skip_runs(b, skip);
  }
  for (int r = 0; r < rows; ++r) {
    int n = width;
    int a_left = 0, b_left = 0;  // pixels left in the current run of each stream
    bool a_rep = false, b_rep = false, b_end = false;
    const unsigned char *a_px = nullptr, *b_px = nullptr;
    while (n > 0) {
      if (a_left == 0) {
        int32_t w = rd(a);
        if (w == 0) {
          memset(dst, 0, (size_t)n * 4);
          dst += (size_t)n * 4;
          break;
        }
        a_rep = w < 0;
        a_left = a_rep ? -w : w;
        a_px = a + 4;
        a += a_rep ? 8 : 4 * (size_t)(1 + w);
      }
      if (b_left == 0 && !b_end) {
        int32_t w = rd(b);
        if (w == 0)
          b_end = true;
        else {
          b_rep = w < 0;
          b_left = b_rep ? -w : w;
          b_px = b + 4;
          b += b_rep ? 8 : 4 * (size_t)(1 + w);
        }
      }
      // k is the shorter of the two current runs and the row's remainder, so runs of different
      // lengths are consumed piece by piece.
      int k = a_left;
      if (!b_end && b_left < k) k = b_left;
      if (k > n) k = n;
      for (int i = 0; i < k; ++i, dst += 4) {
        const unsigned char* ap = a_px;
        if (!b_end) {
          const unsigned char* bp = b_px;
          int32_t av = rd(ap);
          // A zero word in A gives a zero pixel whatever B holds.
          if (av == 0) {
            wr(dst, 0);
          } else {
            for (int ch = 0; ch < 4; ++ch) {
              // Factor = m4 + the sum over B's bytes of byte*m/256, clamped to 0..256. For example
              // m0 {256,0,0,0}, the rest 0 and B byte 128 give 128, so A's first channel is
              // halved.
              int f = m4[ch] + ((bp[0] * m0[ch]) >> 8) + ((bp[1] * m1[ch]) >> 8) +
                      ((bp[2] * m2[ch]) >> 8) + ((bp[3] * m3[ch]) >> 8);
              f = f < 0 ? 0 : f > 256 ? 256 : f;
              dst[ch] = (unsigned char)((f * ap[ch]) >> 8);
            }
          }
          if (!b_rep) b_px += 4;
          --b_left;
        } else {
          // Once B reaches its end word, A's pixels are copied unchanged.
          memcpy(dst, ap, 4);
        }
        if (!a_rep) a_px += 4;
        --a_left;
      }
      n -= k;
    }
    if (r + 1 < rows) {
      a = skip_runs(a, gap);
      b = skip_runs(b, gap);
    }
  }
}

// Writes 4*count bytes in R, G, B, A order.
void TEX_pack_rgba(const unsigned char* r, const unsigned char* g, const unsigned char* b,
                   const unsigned char* a, int count, unsigned char* out) {
  for (int i = 0; i < count; ++i) {
    *out++ = r ? r[i] : 0;
    *out++ = g ? g[i] : 0;
    *out++ = b ? b[i] : 0;
    *out++ = a ? a[i] : 0;
  }
}

/*
 * Reads DDS headers from a mapped view, turns S3TC blocks from the file's top-down order into the
 * framework's bottom-up order, and writes RGB or RGBA pixels out as a compressed DDS with a full
 * mip chain. TEX_load_dds only checks the header and points into the view. The flips then work
 * block by block on memory the caller supplies: each reverses texel rows inside a block and, when
 * colr.gamma_differs, rewrites the end colours through nv_gamma_correct, which uses IncColor565
 * and DecColor565 to keep the block's colour mode. The DXT1 flips take a transparency flag and
 * hand it back, so a caller can carry it across many calls. TEX_save_dds copies rows into an RGBA
 * work buffer, compresses each level with libsquish, and box-filters the buffer in place to get
 * the next level.
 */
#include "TEX_dds.h"

#include <squish.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "colr_standin.h"
#include "hl_alert.h"
#include "xmap_standin.h"

// Little-endian: the bytes 01 00 00 00 read as 1.
static uint32_t rd32(const unsigned char* p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// Larger sides than this are not textures; refusing them keeps every size sum far from overflow.
static const int dds_max_side = 1 << 15;

int TEX_load_dds(const std::string& path, xmap_class& view, unsigned char*& data,
                 TEX_image_desc& desc) {
  // A view shorter than the 128 bytes of magic and header is refused before any header field is
  // read.
  if (!view.begin || view.end - view.begin < 128) return 0;
  const unsigned char* h = (const unsigned char*)view.begin;
  if (memcmp(h, "DDS ", 4) != 0) return 0;
  uint32_t flags = rd32(h + 8), pf_flags = rd32(h + 80), caps = rd32(h + 108);
  unsigned int format = 0;
  // With bit 0x4 set, the four-character code at offset 84 picks the DXT format, and an unknown
  // code is refused.
  if (pf_flags & 0x4) {
    if (memcmp(h + 84, "DXT1", 4) == 0)
      format = GL_COMPRESSED_RGB_S3TC_DXT1_EXT;
    else if (memcmp(h + 84, "DXT3", 4) == 0)
      format = GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
    else if (memcmp(h + 84, "DXT5", 4) == 0)
      format = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    else
      return 0;
  }
  // Bit 0x40 overrides any earlier choice with uncompressed BGR, and bit 0x1 turns that into BGRA.
  if (pf_flags & 0x40) format = (pf_flags & 0x1) ? GL_BGRA : GL_BGR;
  if (format == 0) return 0;
  uint32_t hh = rd32(h + 12), ww = rd32(h + 16);
  // The header's sizes are outside input: a zero or absurd side, or data that the file does not
  // hold, is refused here so that whoever copies the levels stays inside the view.
  if (ww < 1 || hh < 1 || ww > (uint32_t)dds_max_side || hh > (uint32_t)dds_max_side) return 0;
  TEX_image_desc d;
  d.format = format;
  d.width = (int)ww;
  d.height = (int)hh;
  d.row_pad = 0;
  // Both header bits must be present for the data to count as a mip chain; with only one, only the
  // top level is expected.
  d.has_mips = ((flags & 0x20000) && (caps & 0x400000)) ? 1 : 0;
  int64_t need = TEX_bytes_needed_for_image64(d);
  // need covers the whole chain when has_mips is 1, so the file must hold every level after its
  // 128-byte header. desc and data are written only after this check, so a refusal leaves them as
  // they were.
  if (need <= 0 || need > (int64_t)(view.end - view.begin) - 128) return 0;
  desc = d;
  // This points into the view and copies nothing, so it is valid only while the view is mapped.
  data = (unsigned char*)view.begin + 128;
  return 1;
}

// ---- block flips ----------------------------------------------------------------------------

static void reverse_rows(uint8_t* row, int rows) {
  // Swaps from both ends towards the middle: rows 4 gives 3,2,1,0; rows 2 swaps only rows 0 and 1;
  // rows 1 does nothing.
  for (int a = 0, b = rows - 1; a < b; ++a, --b) {
    uint8_t t = row[a];
    row[a] = row[b];
    row[b] = t;
  }
}

static int dxt1_has_transparent(const DXTColBlock& b) {
  // When col0 > col1 the block uses four colours, and index 3 is an interpolated colour rather
  // than transparency.
  if (b.col0 > b.col1) return 0;
  // In three-colour mode, any 2-bit index equal to 3 marks a transparent texel.
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k)
      if (((b.row[r] >> (2 * k)) & 3) == 3) return 1;
  return 0;
}

int nv_flip_blocks_dxtc1(DXTColBlock* blocks, int count, int seen) {
  for (int i = 0; i < count; ++i) {
    reverse_rows(blocks[i].row, 4);
    // Once the flag is set it stays set, whatever later blocks hold.
    if (!seen && dxt1_has_transparent(blocks[i])) seen = 1;
    if (colr.gamma_differs) nv_gamma_correct(&blocks[i]);
  }
  return seen;
}

static void reverse_alpha_rows(uint16_t* r, int rows) {
  for (int a = 0, b = rows - 1; a < b; ++a, --b) {
    uint16_t t = r[a];
    r[a] = r[b];
    r[b] = t;
  }
}

int nv_flip_blocks_dxtc3(DXT3Block* blocks, int count, int) {
  for (int i = 0; i < count; ++i) {
    // A DXT3 alpha row is one 16-bit word of four 4-bit alphas, so a row moves whole.
    reverse_alpha_rows(blocks[i].alpha_row, 4);
    reverse_rows(blocks[i].col.row, 4);
    if (colr.gamma_differs) nv_gamma_correct(&blocks[i].col, true);
  }
  return 0;
}

static uint64_t alpha_bits(const DXT5AlphaBlock* b) {
  uint64_t v = 0;
  // Packs the six index bytes into 48 bits, with the first byte lowest.
  for (int i = 0; i < 6; ++i) v |= (uint64_t)b->idx[i] << (8 * i);
  return v;
}
static void set_alpha_bits(DXT5AlphaBlock* b, uint64_t v) {
  for (int i = 0; i < 6; ++i) b->idx[i] = (uint8_t)(v >> (8 * i));
}

// Reverses the first `rows` 12-bit rows of the alpha indices.
static void flip_dxt5_alpha_rows(DXT5AlphaBlock* b, int rows) {
  uint64_t v = alpha_bits(b), r[4];
  // Splits the 48 bits into four 12-bit rows of 3-bit indices, with the top row first.
  for (int i = 0; i < 4; ++i) r[i] = (v >> (12 * i)) & 0xFFF;
  // rows 2 swaps r[0] and r[1]; r[2] and r[3] are written back unchanged.
  for (int a = 0, c = rows - 1; a < c; ++a, --c) {
    uint64_t t = r[a];
    r[a] = r[c];
    r[c] = t;
  }
  uint64_t o = 0;
  for (int i = 0; i < 4; ++i) o |= r[i] << (12 * i);
  set_alpha_bits(b, o);
}

void nv_flip_dxt5_alpha(DXT5AlphaBlock* b) { flip_dxt5_alpha_rows(b, 4); }

int nv_flip_blocks_dxtc5(DXT5Block* blocks, int count, int) {
  for (int i = 0; i < count; ++i) {
    nv_flip_dxt5_alpha(&blocks[i].alpha);
    reverse_rows(blocks[i].col.row, 4);
    if (colr.gamma_differs) nv_gamma_correct(&blocks[i].col, true);
  }
  return 0;
}

// Each block is processed in turn; the format decides the block size, 8 bytes for DXT1 and 16
// otherwise.
int TEX_flip_blocks_partial(unsigned int format, unsigned char* p, int count, int rows,
                            int seen) {
  for (int i = 0; i < count; ++i) {
    // Any format other than the two DXT1 forms and DXT3 is handled as DXT5.
    if (format == GL_COMPRESSED_RGB_S3TC_DXT1_EXT || format == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT) {
      DXTColBlock* b = (DXTColBlock*)(p + 8 * (size_t)i);
      reverse_rows(b->row, rows);
      if (!seen && dxt1_has_transparent(*b)) seen = 1;
      if (colr.gamma_differs) nv_gamma_correct(b);
    } else if (format == GL_COMPRESSED_RGBA_S3TC_DXT3_EXT) {
      DXT3Block* b = (DXT3Block*)(p + 16 * (size_t)i);
      reverse_alpha_rows(b->alpha_row, rows);
      reverse_rows(b->col.row, rows);
      if (colr.gamma_differs) nv_gamma_correct(&b->col, true);
    } else {
      DXT5Block* b = (DXT5Block*)(p + 16 * (size_t)i);
      flip_dxt5_alpha_rows(&b->alpha, rows);
      reverse_rows(b->col.row, rows);
      if (colr.gamma_differs) nv_gamma_correct(&b->col, true);
    }
  }
  return seen;
}

// ---- colours --------------------------------------------------------------------------------

int IncColor565(uint16_t& c) {
  // Each successful step raises the 16-bit value: green +1 adds 32 and blue +1 adds 1. For
  // example, 0x07E0 (green full) becomes 0x07E1. Only 0xFFFF returns 0.
  int r = c >> 11, g = (c >> 5) & 63, b = c & 31;
  if (g < 63)
    ++g;
  else if (b < 31)
    ++b;
  else if (r < 31)
    ++r;
  else
    return 0;
  c = (uint16_t)((r << 11) | (g << 5) | b);
  return 1;
}

int DecColor565(uint16_t& c) {
  int r = c >> 11, g = (c >> 5) & 63, b = c & 31;
  // Each successful step lowers the value, so a 0 return means c was 0.
  if (g > 0)
    --g;
  else if (b > 0)
    --b;
  else if (r > 0) {
    --r;
    g = 0;
    b = 0;
  } else
    return 0;
  c = (uint16_t)((r << 11) | (g << 5) | b);
  return 1;
}

static uint16_t gamma565(uint16_t c) {
  int r = c >> 11, g = (c >> 5) & 63, b = c & 31;
  // Widens 5 and 6 bits to 8 by repeating the top bits: red 31 becomes 248|7 = 255, and red 16
  // becomes 128|4 = 132.
  int r8 = (r << 3) | (r >> 2), g8 = (g << 2) | (g >> 4), b8 = (b << 3) | (b >> 2);
  r8 = colr.gamma_table[r8];
  g8 = colr.gamma_table[g8];
  b8 = colr.gamma_table[b8];
  // Narrows back by dropping the low bits of each corrected channel.
  return (uint16_t)(((r8 >> 3) << 11) | ((g8 >> 2) << 5) | (b8 >> 3));
}

// Swapping the end colours renumbers indices. In four-colour mode 0<->1 and 2<->3 swap. In
// three-colour mode only 0<->1 swap, because 2 is the midpoint and 3 is transparent.
static void remap_indices(DXTColBlock* b, bool four) {
  for (int r = 0; r < 4; ++r) {
    uint8_t o = 0;
    for (int k = 0; k < 4; ++k) {
      int v = (b->row[r] >> (2 * k)) & 3;
      if (four)
        v ^= 1;
      else if (v < 2)
        v ^= 1;
      o |= (uint8_t)(v << (2 * k));
    }
    b->row[r] = o;
  }
}

void nv_gamma_correct(DXTColBlock* b, bool always_four) {
  // The block's mode is fixed by the order of its end colours, so after correction the order must
  // give the same mode.
  bool three = b->col0 <= b->col1;
  uint16_t n0 = gamma565(b->col0), n1 = gamma565(b->col1);
  bool now_three = n0 <= n1;
  // Both orders agree, so the corrected colours drop straight in.
  if (three == now_three) {
    b->col0 = n0;
    b->col1 = n1;
    return;
  }
  // The modes differ. Swapping the ends restores the old mode, and the indices are renumbered to
  // match. A DXT3 or DXT5 block always renumbers as four colours.
  if (n0 != n1) {
    b->col0 = n1;
    b->col1 = n0;
    remap_indices(b, always_four || !three);
    return;
  }
  // A four-colour block whose end colours became equal: keep it a four-colour block by
  // stepping colour 0 up one notch (white: colour 1 steps down instead).
  uint16_t c0 = n0, c1 = n0;
  // The ends can only become equal here when the block was four-colour. Example: n0 = 0xFFFF
  // cannot step up, so c1 steps down to 0xFFDF.
  if (!IncColor565(c0)) DecColor565(c1);
  b->col0 = c0;
  b->col1 = c1;
  remap_indices(b, true);
}

// ---- writer ---------------------------------------------------------------------------------

static void put32(unsigned char* p, uint32_t v) {
  p[0] = (unsigned char)v;
  p[1] = (unsigned char)(v >> 8);
  p[2] = (unsigned char)(v >> 16);
  p[3] = (unsigned char)(v >> 24);
}

int TEX_save_dds(const std::string& path, const unsigned char* pixels, const TEX_image_desc& in) {
  // Only RGB and RGBA input can be written; anything else raises the crash alert and returns 0.
  if (!(in.format == GL_RGBA || in.format == GL_RGB)) {
    MACIBM_alert(0,
                 "rel_assert Error! Possibly an out of range vector! Attach the debugger and see "
                 "who called this!",
                 "in_desc.format == GL_RGBA || in_desc.format == GL_RGB", "TEX_save_dds",
                 "Please report this to Corvell Research.", t_crash);
    return 0;
  }
  if (in.width < 1 || in.height < 1) return 0;
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return 0;
  // DXT5 for RGBA and DXT1 for RGB, both with libsquish's iterative cluster fit.
  int flags = (in.format == GL_RGBA ? squish::kDxt5 : squish::kDxt1) | squish::kColourIterativeClusterFit;
  int w = in.width, h = in.height;
  int bpp = in.format == GL_RGBA ? 4 : 3;
  // Holds the top level as RGBA. Each smaller level is written over the front of the same buffer.
  std::vector<unsigned char> work((size_t)w * h * 4);
  // Sized for the top level. That is enough for every smaller level, which reuses it.
  std::vector<unsigned char> blocks((size_t)squish::GetStorageRequirements(w, h, flags));
  int levels = 1;
  // Counts levels down to 1 x 1: 5 x 3 gives 5 x 3, 2 x 1 and 1 x 1, so three levels.
  for (int a = w, b = h; a > 1 || b > 1; ++levels) {
    if (a > 1) a /= 2;
    if (b > 1) b /= 2;
  }
  // row_pad bytes follow each source row and are skipped.
  size_t stride = (size_t)w * bpp + in.row_pad;
  for (int r = 0; r < h; ++r) {
    const unsigned char* s = pixels + (size_t)r * stride;
    // Source row r lands at h-1-r, so bottom-up input becomes top-down as DDS stores it.
    unsigned char* d = &work[(size_t)(h - 1 - r) * w * 4];
    for (int c = 0; c < w; ++c) {
      d[4 * c] = s[bpp * c];
      d[4 * c + 1] = s[bpp * c + 1];
      d[4 * c + 2] = s[bpp * c + 2];
      // RGB input gets opaque alpha.
      d[4 * c + 3] = bpp == 4 ? s[4 * c + 3] : 255;
    }
  }
  unsigned char hdr[128] = {0};
  memcpy(hdr, "DDS ", 4);
  put32(hdr + 4, 124);
  put32(hdr + 8, 0xA1007);
  // Height at 12 and width at 16, the same offsets TEX_load_dds reads.
  put32(hdr + 12, h);
  put32(hdr + 16, w);
  // The top level's compressed byte count.
  put32(hdr + 20, squish::GetStorageRequirements(w, h, flags));
  // The level count computed above.
  put32(hdr + 28, levels);
  put32(hdr + 76, 32);
  put32(hdr + 80, 0x4);
  memcpy(hdr + 84, in.format == GL_RGBA ? "DXT5" : "DXT1", 4);
  put32(hdr + 108, 0x401008);
  // ok is checked before each level, so a failed write stops the loop; the file is still closed.
  bool ok = fwrite(hdr, 1, 128, f) == 128;
  for (int l = 0; l < levels && ok; ++l) {
    squish::CompressImage(work.data(), w, h, blocks.data(), flags);
    size_t n = (size_t)squish::GetStorageRequirements(w, h, flags);
    ok = fwrite(blocks.data(), 1, n, f) == n;
    // Shrink in place to the next level.
    int nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
    // Each written texel lies at or before the first texel it reads, and later reads lie further
    // on, so the in-place shrink reads only old values. An odd side drops its last column or row:
    // 5 wide gives 2 texels from columns 0 to 3.
    for (int r = 0; r < nh; ++r)
      for (int c = 0; c < nw; ++c)
        for (int k = 0; k < 4; ++k) {
          int sum, n2;
          if (w > 1 && h > 1) {
            // Averages a 2 x 2 square: the sum of four is shifted right by 2.
            sum = work[((size_t)(2 * r) * w + 2 * c) * 4 + k] + work[((size_t)(2 * r) * w + 2 * c + 1) * 4 + k] +
                  work[((size_t)(2 * r + 1) * w + 2 * c) * 4 + k] + work[((size_t)(2 * r + 1) * w + 2 * c + 1) * 4 + k];
            n2 = 2;
          } else if (w == 1) {
            // A column one texel wide averages pairs of rows, and a row one texel high averages
            // pairs of columns; a sum of two is shifted by 1.
            sum = work[((size_t)(2 * r) * w) * 4 + k] + work[((size_t)(2 * r + 1) * w) * 4 + k];
            n2 = 1;
          } else {
            sum = work[((size_t)2 * c) * 4 + k] + work[((size_t)2 * c + 1) * 4 + k];
            n2 = 1;
          }
          work[((size_t)r * nw + c) * 4 + k] = (unsigned char)(sum >> n2);
        }
    w = nw;
    h = nh;
  }
  // A failing close, which can report unflushed data, also returns 0.
  if (fclose(f) != 0) ok = false;
  return ok ? 1 : 0;
}

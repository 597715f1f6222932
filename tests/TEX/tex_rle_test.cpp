// The run-length format: the byte example, run choices, padding and tile round trips.
#include <cstring>
#include <random>

#include "TEX_RLE.h"
#include "tex_fixtures.h"

namespace {
std::vector<int32_t> words(const unsigned char* rle, size_t n) {
  std::vector<int32_t> w(n);
  memcpy(w.data(), rle, n * 4);
  return w;
}
std::vector<int32_t> pack(const std::vector<uint32_t>& px, int w, int h, int W, int H, int c,
                          size_t nwords) {
  TEX_image_desc d = {GL_RGBA, w, h, 0, 0};
  unsigned char* out = nullptr;
  TEX_pack_image_rle(d, (const unsigned char*)px.data(), W, H, c, out);
  auto r = words(out, nwords);
  free(out);
  return r;
}
}  // namespace

TEST(TexRle, ByteExample) {
  // 3 x 2, chunk 4, target 4 x 4: row 0 three opaque reds, row 1 the pixels 1, 2, 3.
  std::vector<uint8_t> img = {0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF,
                              1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
  TEX_image_desc d = {GL_RGBA, 3, 2, 0, 0};
  unsigned char* out = nullptr;
  TEX_pack_image_rle(d, img.data(), 4, 4, 4, out);
  const uint8_t expect[] = {0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                            0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                            0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(0, memcmp(out, expect, sizeof expect));
  // Unpacking the 4 x 4 target gives the rows back, padding and missing rows transparent.
  std::vector<uint8_t> tile(64, 0xEE);
  TEX_unpack_image_rle(out, 0, 0, 4, 4, tile.data());
  EXPECT_EQ(0, memcmp(tile.data(), img.data(), 12));
  EXPECT_EQ(0, memcmp(&tile[16], &img[12], 12));
  for (int i : {12, 13, 14, 15, 28, 40, 63}) EXPECT_EQ(tile[i], 0) << i;
  free(out);
}

TEST(TexRle, RunChoices) {
  const uint32_t A = 0xAAAAAAAA, B = 0xBB, C = 0xCC;
  EXPECT_EQ(pack({A, A, A, B}, 4, 1, 4, 1, 4, 4), (std::vector<int32_t>{-3, (int32_t)A, 1, (int32_t)B}));
  EXPECT_EQ(pack({A, B, B, C}, 4, 1, 4, 1, 4, 5), (std::vector<int32_t>{4, (int32_t)A, (int32_t)B, (int32_t)B, (int32_t)C}));
  EXPECT_EQ(pack({A, A, B, B}, 4, 1, 4, 1, 4, 5), (std::vector<int32_t>{4, (int32_t)A, (int32_t)A, (int32_t)B, (int32_t)B}));
  EXPECT_EQ(pack({B, A, A, A}, 4, 1, 4, 1, 4, 4), (std::vector<int32_t>{1, (int32_t)B, -3, (int32_t)A}));
  // No rows at all and a target taller than that: the single end word.
  TEX_image_desc none = {GL_RGBA, 5, 0, 0, 0};
  unsigned char* out = nullptr;
  TEX_pack_image_rle(none, nullptr, 8, 8, 4, out);
  EXPECT_EQ(words(out, 1)[0], 0);
  free(out);
}

TEST(TexRle, WideRowPadding) {
  // 1000 pixels wide in a 2048 stream of 512-pixel chunks: the second chunk ends with (-24, 0)
  // and the last two chunks are (-512, 0) each.
  std::vector<uint32_t> row(1000);
  for (int i = 0; i < 1000; ++i) row[i] = (uint32_t)i;  // no repeats: literal runs only
  auto w = pack(row, 1000, 1, 2048, 1, 512, 1 + 512 + 1 + 488 + 2 + 2 + 2);
  EXPECT_EQ(w[0], 512);
  EXPECT_EQ(w[513], 488);
  EXPECT_EQ(w[1002], -24);
  EXPECT_EQ(w[1003], 0);
  EXPECT_EQ(w[1004], -512);
  EXPECT_EQ(w[1006], -512);
}

// Tiles cut from a packed picture equal the picture's own blocks, for a picture shorter than
// the target (end word) and one exactly as tall (no end word: the last tile reads to the end).
TEST(TexRle, TileRoundTrips) {
  std::mt19937 rng(7);
  for (int h : {96, 128}) {
    const int w = 100, W = 128, H = 128, c = 32;
    std::vector<uint32_t> img((size_t)w * h);
    for (auto& p : img) p = (rng() % 4 == 0) ? (uint32_t)rng() : 0x11223344;  // long runs and noise
    TEX_image_desc d = {GL_RGBA, w, h, 0, 0};
    unsigned char* rle = nullptr;
    TEX_pack_image_rle(d, (const unsigned char*)img.data(), W, H, c, rle);
    for (int ty = 0; ty < 4; ++ty)
      for (int tx = 0; tx < 4; ++tx) {
        std::vector<uint32_t> tile(c * c, 0xDEADBEEF);
        TEX_unpack_image_rle(rle, ty * c * W + tx * c, W - c, c, c, (unsigned char*)tile.data());
        for (int y = 0; y < c; ++y)
          for (int x = 0; x < c; ++x) {
            int sx = tx * c + x, sy = ty * c + y;
            uint32_t want = (sx < w && sy < h) ? img[(size_t)sy * w + sx] : 0;
            ASSERT_EQ(tile[y * c + x], want) << "h " << h << " tile " << tx << "," << ty << " at " << x << "," << y;
          }
      }
    free(rle);
  }
}

TEST(TexRle, CompositeMultiMixAndPlanes) {
  std::vector<uint8_t> src = {10, 20, 30, 255};
  TEX_image_desc d = {GL_RGBA, 1, 1, 0, 0};
  unsigned char* rle = nullptr;
  TEX_pack_image_rle(d, src.data(), 1, 1, 1, rle);
  std::vector<uint8_t> dst = {200, 200, 200, 0};
  TEX_unpack_composite_rle(rle, 0, 0, 1, 1, dst.data(), 256);
  EXPECT_EQ(dst, (std::vector<uint8_t>{10, 20, 30, 255}));
  std::vector<uint8_t> d2 = {200, 200, 200, 100}, same = d2;
  TEX_unpack_composite_rle(rle, 0, 0, 1, 1, d2.data(), 0);
  EXPECT_EQ(d2, same);
  TEX_unpack_composite_rle(rle, 0, 0, 1, 1, d2.data(), 256);
  EXPECT_EQ(d2[3], 255);

  int m0[4] = {0}, m1[4] = {0}, m2[4] = {0}, m3[4] = {0}, m4[4] = {256, 256, 256, 256};
  std::vector<uint8_t> out(4);
  TEX_unpack_multi_mix_rle(rle, rle, 0, 0, 1, 1, out.data(), m0, m1, m2, m3, m4);
  EXPECT_EQ(out, src);
  int half[4] = {128, 128, 128, 128};
  TEX_unpack_multi_mix_rle(rle, rle, 0, 0, 1, 1, out.data(), m0, m1, m2, m3, half);
  EXPECT_EQ(out, (std::vector<uint8_t>{5, 10, 15, 127}));
  free(rle);

  uint8_t r[2] = {1, 2}, g[2] = {3, 4}, b[2] = {5, 6}, px[8];
  TEX_pack_rgba(r, g, b, nullptr, 2, px);
  EXPECT_EQ(std::vector<uint8_t>(px, px + 8), (std::vector<uint8_t>{1, 3, 5, 0, 2, 4, 6, 0}));
}

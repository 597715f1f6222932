// The descriptor's size rule, the pixel utilities and the loader dispatch.
#include <cstring>

#include "TEX_dds.h"
#include "tex_fixtures.h"

// Pairs a descriptor (format, width, height, row pad, mip flag) with the byte count
// TEX_bytes_needed_for_image64 must return for it.
struct bytes_case {
  TEX_image_desc d;
  int64_t bytes;
};

// Each mip level of a compressed format costs at least one block: DXT1 8x8 with mips is 2x2 blocks
// of 8 bytes (32), then one 8-byte block each for 4x4, 2x2 and 1x1.
TEST(TexDesc, BytesNeededTable) {
  const bytes_case cases[] = {
      {{GL_RGBA, 1, 1, 0, 1}, 4},                                   // 1x1: one level whatever has_mips
      {{GL_RGBA, 4, 1, 0, 1}, 16 + 8 + 4},                          // 4x1 chain
      {{GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 1, 1, 0, 0}, 8},
      {{GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 1, 1, 0, 0}, 16},
      {{GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 8, 8, 0, 1}, 32 + 8 + 8 + 8},
      {{GL_RGB, 3, 1, 3, 0}, 12},                                   // row_pad counts
      {{GL_DEPTH_COMPONENT24, 3, 2, 100, 0}, 18},                   // depth ignores row_pad
      {{GL_COMPRESSED_RGB, 8, 4, 0, 0}, 16},                        // counted as DXT1
      {{0x881B, 2, 2, 0, 0}, 24},
      {{0x1234, 4, 4, 0, 0}, 0},                                    // unknown format
      {{GL_RGBA, 32768, 32768, 0, 1}, (int64_t)32768 * 32768 * 4 * 4 / 3 + 0},  // 64-bit sum
  };
  for (const auto& c : cases) {
    int64_t got = TEX_bytes_needed_for_image64(c.d);
    // The 32768 case is not compared exactly: its sum only has to pass 2^32, and the 32-bit
    // wrapper must clamp it to INT32_MAX.
    if (c.d.width == 32768) {
      EXPECT_GT(got, (int64_t)1 << 32);  // no 32-bit wrap
      EXPECT_EQ(TEX_bytes_needed_for_image(c.d), INT32_MAX);
    } else {
      EXPECT_EQ(got, c.bytes) << std::hex << c.d.format << std::dec << " " << c.d.width << "x" << c.d.height;
    }
  }
}

// The bytes i*7+1 (1, 8, 15, ...) differ between neighbouring rows, so a moved or unmoved row
// shows in memcmp.
static std::vector<uint8_t> seq(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = (uint8_t)(i * 7 + 1);
  return v;
}

TEST(TexUtils, FlipUncompressedMovesPaddingWithRows) {
  // Each row is 2 pixels of 3 bytes plus 2 pad bytes, 8 in all; comparing all 8 checks that the
  // pad travels with its row.
  TEX_image_desc d = {GL_RGB, 2, 3, 2, 0};  // stride 8
  auto px = seq(24), orig = px;
  EXPECT_EQ(TEX_flip_y(d, px.data()), 0);
  for (int r = 0; r < 3; ++r)
    EXPECT_EQ(0, memcmp(&px[r * 8], &orig[(2 - r) * 8], 8)) << r;
  // A single-row image has nothing to swap and must come back byte for byte.
  TEX_image_desc one = {GL_RGBA, 3, 1, 0, 0};
  auto p1 = seq(12), o1 = p1;
  TEX_flip_y(one, p1.data());
  EXPECT_EQ(p1, o1);
}

TEST(TexUtils, FlipWithMipsFlipsEveryLevel) {
  TEX_image_desc d = {GL_ALPHA, 2, 2, 0, 1};  // levels 2x2 (4 bytes) and 1x1
  // The 2x2 level's rows {1,2} and {3,4} swap; the 1x1 level's single byte 9 stays.
  std::vector<uint8_t> px = {1, 2, 3, 4, 9};
  TEX_flip_y(d, px.data());
  EXPECT_EQ(px, (std::vector<uint8_t>{3, 4, 1, 2, 9}));
}

TEST(TexUtils, DownscaleBoxFilter) {
  TEX_image_desc d = {GL_RGBA, 4, 4, 0, 0};
  std::vector<uint8_t> px(64);
  // Channel k of pixel (c, r) is r*40+c*10+k, so each average can be worked out from the row and
  // column alone.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 4; ++k) px[(r * 4 + c) * 4 + k] = (uint8_t)(r * 40 + c * 10 + k);
  auto p2 = px;
  TEX_downscale(d, px.data(), 2, 2);
  EXPECT_EQ(d.width, 2);
  EXPECT_EQ(d.height, 2);
  // Output (0,0) is the mean of input (0,0),(1,0),(0,1),(1,1): (0+10+40+50)/4 = 25.
  EXPECT_EQ(px[0], 25);
  EXPECT_EQ(px[4], (20 + 30 + 60 + 70) / 4);
  // Output row 1, column 0 averages input rows 2 and 3, columns 0 and 1: (80+90+120+130)/4 = 105.
  EXPECT_EQ(px[8], (80 + 90 + 120 + 130) / 4);
  TEX_image_desc d2 = {GL_RGBA, 4, 4, 0, 0};
  // Factors 1 and 2 only halve the height: output (1,0) averages column 1 of rows 0 and 1,
  // (10+50)/2 = 30.
  TEX_downscale(d2, p2.data(), 1, 2);
  EXPECT_EQ(d2.width, 4);
  EXPECT_EQ(d2.height, 2);
  EXPECT_EQ(p2[4], (10 + 50) / 2);
}

// A factor that is not a power of two keeps the picture's brightness: three white pixels stay
// white (a shift by 2 would give 191).
TEST(TexUtils, DownscaleByThreeKeepsBrightness) {
  TEX_image_desc d = {GL_RGB, 3, 3, 0, 0};
  std::vector<uint8_t> px(27, 255);
  TEX_downscale(d, px.data(), 3, 3);
  EXPECT_EQ(d.width, 1);
  EXPECT_EQ(px[0], 255);
  EXPECT_EQ(px[2], 255);
}

TEST(TexUtils, CleanEdge) {
  TEX_image_desc d = {GL_RGBA, 6, 1, 0, 0};
  // Pixels 0 and 1 are opaque; pixels 2 to 5 have alpha 0 and carry colours that should be
  // replaced.
  std::vector<uint8_t> px = {100, 0, 0, 255, 50, 10, 0, 255, 7, 7, 7, 0,
                             9, 9, 9, 0,     8, 8, 8, 0,     6, 6, 6, 0};
  TEX_clean_edge(d, px.data());
  // Pixel 2 lies within two columns of both opaque pixels: red (100+50)/2 = 75, green (0+10)/2 =
  // 5.
  EXPECT_EQ(px[8], 75);   // mean of the two visible pixels
  EXPECT_EQ(px[9], 5);
  EXPECT_EQ(px[12], 50);  // only pixel 1 is within two columns
  EXPECT_EQ(px[16], 8);   // nothing visible nearby: unchanged
  EXPECT_EQ(px[11], 0);   // alpha never changes
  auto opaque = std::vector<uint8_t>(16, 200);
  auto o2 = opaque;
  TEX_image_desc d2 = {GL_RGBA, 2, 2, 0, 0};
  TEX_clean_edge(d2, opaque.data());
  EXPECT_EQ(opaque, o2);
}

TEST(TexUtils, GradientChromaZap) {
  TEX_image_desc d = {GL_RGB, 2, 1, 0, 0};
  // Both pixels have blue 80 and no change across x; a flat input gives 127 in the first two bytes
  // and keeps the third.
  std::vector<uint8_t> flat = {0, 0, 80, 0, 0, 80};
  TEX_make_gradient(flat.data(), d, 1.0f);
  EXPECT_EQ(flat[0], 127);
  EXPECT_EQ(flat[1], 127);
  EXPECT_EQ(flat[2], 80);
  std::vector<uint8_t> rise = {0, 0, 0, 0, 0, 255};
  TEX_make_gradient(rise.data(), d, 1.0f);
  EXPECT_EQ(rise[0], 255);
  EXPECT_EQ(rise[3], 0);

  TEX_image_desc r = {GL_RGBA, 2, 1, 0, 0};
  std::vector<uint8_t> px = {10, 20, 30, 255, 12, 20, 30, 255};
  const uint8_t key[3] = {10, 20, 30};
  auto same = px;
  // Tolerance 0 leaves even the pixel that equals the key exactly untouched.
  TEX_chroma_key(r, px.data(), key, 0);
  EXPECT_EQ(px, same);
  // With tolerance 2 the exact match loses its alpha, but the second pixel, 2 off in red, keeps
  // it.
  TEX_chroma_key(r, px.data(), key, 2);
  EXPECT_EQ(px[3], 0);
  EXPECT_EQ(px[7], 255);
  // Only the now-transparent first pixel has its colour cleared; the opaque one keeps red 12.
  TEX_zap_alpha(r, px.data());
  EXPECT_EQ(px[0], 0);
  EXPECT_EQ(px[4], 12);
}

TEST(TexUtils, CopyAndComposite) {
  TEX_image_desc s = {GL_RGB, 1, 1, 0, 0}, dd = {GL_RGB, 3, 2, 0, 0};
  std::vector<uint8_t> src = {1, 2, 3}, dst(18, 0);
  // Pixel (2,1) of a 3-wide RGB image starts at byte (1*3+2)*3 = 15.
  TEX_copy(s, dd, src.data(), dst.data(), 2, 1);
  EXPECT_EQ(dst[15], 1);
  EXPECT_EQ(dst[17], 3);
  // A 1x1 opaque source composited over the whole of a 1x1 RGBA destination.
  TEX_image_desc sa = {GL_RGBA, 1, 1, 0, 0}, da = {GL_RGBA, 1, 1, 0, 0};
  std::vector<uint8_t> s2 = {200, 100, 50, 255}, d2 = {0, 0, 0, 0};
  TEX_composite(sa, da, s2.data(), d2.data(), 0, 0, 1, 1);
  EXPECT_EQ(d2, (std::vector<uint8_t>{200, 100, 50, 255}));
}

TEST(TexLoadAny, TinyFilesAndExtensions) {
  vt_temp_dir dir("texany");
  // The file holds only the eight-byte PNG signature, so loading fails and returns 0.
  vt_write_file(dir / "eight.png", std::string("\x89PNG\r\n\x1a\n", 8));
  unsigned char* px = nullptr;
  TEX_image_desc d{};
  EXPECT_EQ(TEX_load_any(dir / "eight.png", px, GL_RGBA, 0, png_alpha_keep, 0, d), 0);
  EXPECT_EQ(TEX_load_any(dir / "missing.png", px, GL_RGBA, 0, png_alpha_keep, 0, d), 0);
  vt_write_file(dir / "junk.png", std::string(64, 'x'));
  EXPECT_EQ(TEX_load_any(dir / "junk.png", px, GL_RGBA, 0, png_alpha_keep, 0, d), 0);
  // None of the three failed loads sets the pixel pointer.
  EXPECT_EQ(px, nullptr);

  // pic.xyz -> pic.png / pic.bmp; a four-letter extension is kept and extended.
  std::vector<uint8_t> blue = {0, 0, 255};
  // Only pic.bmp exists, so the load of pic.xyz succeeds only if the extension is replaced.
  tex_convert_raw(dir, "pic.bmp", blue, 1, 1, 3, "BMP3:");
  EXPECT_EQ(TEX_load_any_ext(dir / "pic.xyz", px, GL_RGB, 0, png_alpha_keep, 0, d), 1);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(px[2], 255);
  free(px);
  px = nullptr;
  // For pic.jpeg the four-letter extension stays and .png is appended, giving pic.jpeg.png.
  tex_convert_raw(dir, "pic.jpeg.png", blue, 1, 1, 3, "PNG24:");
  EXPECT_EQ(TEX_load_any_ext(dir / "pic.jpeg", px, GL_RGB, 0, png_alpha_keep, 0, d), 1);
  free(px);
}

TEST(TexLoadAnyDeath, PathTooLong) {
  unsigned char* px = nullptr;
  TEX_image_desc d{};
  // A 500-character path raises the alert and aborts instead of loading.
  EXPECT_ALERT_EXIT(TEX_load_any_ext(std::string(500, 'a'), px, GL_RGB, 0, png_alpha_keep, 0, d),
                    testing::KilledBySignal(SIGABRT), "String too long!");
}

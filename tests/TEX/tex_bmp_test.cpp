// 24-bit bitmaps made byte by byte by the test (and one by ImageMagick).
#include <cstring>

#include "OGL/colr_standin.h"
#include "TEX_bmp.h"
#include "hl_types.h"
#include "tex_fixtures.h"

namespace {
void put(std::string& s, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) s.push_back((char)(v >> (8 * i)));
}
// A bitmap with the given header values; pixels are bottom-up rows of B, G, R, padded to 4.
std::string bmp(int w, int h, const std::vector<uint8_t>& bgr_rows, int bits = 24, int comp = 0) {
  std::string s = "BM";
  put(s, 0, 4);
  put(s, 0, 4);
  put(s, 54, 4);
  put(s, 40, 4);
  put(s, (uint32_t)w, 4);
  put(s, (uint32_t)h, 4);
  put(s, 1, 2);
  put(s, bits, 2);
  put(s, comp, 4);
  for (int i = 0; i < 5; ++i) put(s, 0, 4);
  s.append(bgr_rows.begin(), bgr_rows.end());
  return s;
}

struct gamma_off {
  int saved = colr.gamma_differs;
  gamma_off() { colr.gamma_differs = 0; }
  ~gamma_off() { colr.gamma_differs = saved; }
};

struct loaded {
  int ok = 0;
  TEX_image_desc d{};
  unsigned char* px = nullptr;
  ~loaded() { free(px); }
};

void load(const std::string& path, loaded& out, unsigned want, int row_len, int pow2) {
  xmap_class v(path, 0, 0);
  out.ok = TEX_load_bmp(path, v, out.px, want, row_len, pow2, out.d);
}
}  // namespace

// 3x2: file rows of 12 bytes (9 of pixels, 3 of padding); bottom row first as stored.
TEST(TexBmp, ExactPixelsAndPow2Padding) {
  gamma_off g;
  vt_temp_dir dir("bmp");
  std::vector<uint8_t> rows = {
      3, 2, 1, 6, 5, 4, 255, 0, 255, 0, 0, 0,       // bottom: (1,2,3) (4,5,6) magenta
      10, 20, 31, 255, 1, 255, 0, 0, 0, 0, 0, 0};   // top: (31,20,10) (255,1,255) black
  vt_write_file(dir / "a.bmp", bmp(3, 2, rows));
  loaded rgb;
  load(dir / "a.bmp", rgb, GL_RGB, 0, 0);
  ASSERT_EQ(rgb.ok, 1);
  EXPECT_EQ(rgb.d.width, 3);
  EXPECT_EQ(rgb.d.height, 2);
  EXPECT_EQ(std::vector<uint8_t>(rgb.px, rgb.px + 9), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 255, 0, 255}));

  loaded rgba;
  load(dir / "a.bmp", rgba, GL_RGBA, 0, 1);
  ASSERT_EQ(rgba.ok, 1);
  EXPECT_EQ(rgba.d.row_pad, 4);  // W 4, stride 16
  EXPECT_EQ(std::vector<uint8_t>(rgba.px, rgba.px + 16),
            (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(std::vector<uint8_t>(rgba.px + 16, rgba.px + 24),
            (std::vector<uint8_t>{31, 20, 10, 255, 255, 1, 255, 255}));

  loaded a;
  load(dir / "a.bmp", a, GL_ALPHA, 0, 0);
  EXPECT_EQ(a.px[3], 20);  // (10 + 20 + 31) / 3
}

TEST(TexBmp, GammaTableAndImageMagickFile) {
  vt_temp_dir dir("bmp");
  std::vector<uint8_t> rows = {0, 0, 0, 255, 255, 255, 0, 128, 64, 0, 0, 0};
  vt_write_file(dir / "g.bmp", bmp(3, 1, rows));
  loaded l;
  load(dir / "g.bmp", l, GL_RGB, 0, 0);
  ASSERT_EQ(colr.gamma_differs, 1);
  EXPECT_EQ(l.px[0], 0);
  EXPECT_EQ(l.px[3], 255);
  EXPECT_EQ(l.px[6], colr.gamma_table[64]);
  EXPECT_EQ(l.px[7], colr.gamma_table[128]);

  gamma_off g;
  std::vector<uint8_t> top = {200, 100, 50, 1, 2, 3};  // RGB, one row of two pixels
  auto f = tex_convert_raw(dir, "im.bmp", top, 2, 1, 3, "BMP3:", "-type truecolor");
  loaded m;
  load(f, m, GL_RGB, 0, 0);
  ASSERT_EQ(m.ok, 1);
  EXPECT_EQ(std::vector<uint8_t>(m.px, m.px + 6), top);
}

// Hostile headers: sizes that do not fit, a file shorter than its rows, an empty view.
TEST(TexBmp, DamagedFiles) {
  gamma_off g;
  vt_temp_dir dir("bmp");
  // Rows missing from the file leave their (zeroed) destination bytes as they were.
  std::vector<uint8_t> one_row = {1, 2, 3, 0};
  vt_write_file(dir / "short.bmp", bmp(1, 4, one_row));
  loaded s;
  load(dir / "short.bmp", s, GL_RGBA, 0, 1);
  ASSERT_EQ(s.ok, 1);
  EXPECT_EQ(s.px[0], 3);
  EXPECT_EQ(s.px[4], 0);
  EXPECT_EQ(s.px[15], 0);
  // Negative, zero and absurd sizes are refused before anything is allocated.
  const int sizes[][2] = {{4, -4}, {0, 3}, {-1, 1}, {100000, 100000}, {1 << 30, 2}};
  for (auto& wh : sizes) {
    vt_write_file(dir / "bad.bmp", bmp(wh[0], wh[1], one_row));
    loaded b;
    load(dir / "bad.bmp", b, GL_RGB, 0, 0);
    EXPECT_EQ(b.ok, 0) << wh[0] << "x" << wh[1];
    EXPECT_EQ(b.px, nullptr);
  }
  // A picture bound for the scratch buffer that does not fit it.
  scratch_init();
  vt_write_file(dir / "wide.bmp", bmp(4096, 2048, one_row));
  xmap_class v(dir / "wide.bmp", 0, 0);
  unsigned char* px = scratch_array;
  TEX_image_desc d{};
  EXPECT_EQ(TEX_load_bmp("wide.bmp", v, px, GL_RGBA, 0, 0, d), 0);
  xmap_class empty("", 0, 0);
  EXPECT_EQ(TEX_load_bmp("none", empty, px, GL_RGBA, 0, 0, d), 0);
}

TEST(TexBmpDeath, WrongDepthCompressionFormat) {
  vt_temp_dir dir("bmp");
  std::vector<uint8_t> row(16, 0);
  vt_write_file(dir / "32.bmp", bmp(1, 1, row, 32));
  vt_write_file(dir / "rle.bmp", bmp(1, 1, row, 24, 1));
  vt_write_file(dir / "tiny.bmp", "BM12");
  loaded l;
  EXPECT_ALERT_EXIT(load(dir / "32.bmp", l, GL_RGB, 0, 0), testing::ExitedWithCode(0),
                    "Wrong bitmap color depth for texture!");
  EXPECT_ALERT_EXIT(load(dir / "tiny.bmp", l, GL_RGB, 0, 0), testing::ExitedWithCode(0),
                    "Wrong bitmap color depth for texture!");
  EXPECT_ALERT_EXIT(load(dir / "rle.bmp", l, GL_RGB, 0, 0), testing::ExitedWithCode(0),
                    "Bitmap is compressed!");
  EXPECT_ALERT_EXIT(load(dir / "rle.bmp", l, GL_BGR, 0, 0), testing::ExitedWithCode(0),
                    "Illegal desired format for bmp.");
}

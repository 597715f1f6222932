// PNG reading and writing on files made by the test (our writer and ImageMagick).
#include <cmath>
#include <cstring>

#include "colr.h"
#include "TEX_png.h"
#include "hl_types.h"
#include "tex_fixtures.h"

namespace {
struct decoded {
  int ok = 0;
  TEX_image_desc d{};
  unsigned char* px = nullptr;
  ~decoded() { free(px); }
};

void decode(const std::string& path, decoded& out, unsigned want, int row_len, int pow2,
            png_alpha_mode mode, int gamma) {
  xmap_class v(path, 0, 0);
  out.ok = TEX_load_png(path, v, out.px, want, row_len, pow2, mode, gamma, out.d);
}

std::vector<uint8_t> pattern(int w, int h, int ch) {
  std::vector<uint8_t> v((size_t)w * h * ch);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c)
      for (int k = 0; k < ch; ++k) v[((size_t)r * w + c) * ch + k] = (uint8_t)(r * 3 + c * 5 + k * 60 + 1);
  return v;
}
}  // namespace

// The first buffer row holds the file's last row; RGB files get an opaque alpha under RGBA.
TEST(TexPng, ExactPixelsBottomUp) {
  vt_temp_dir dir("png");
  auto top = pattern(3, 2, 3);
  auto f = tex_convert_raw(dir, "p.png", top, 3, 2, 3, "PNG24:");
  decoded a;
  decode(f, a, GL_RGBA, 0, 0, png_alpha_keep, 0);
  ASSERT_EQ(a.ok, 1);
  EXPECT_EQ(a.d.format, (unsigned)GL_RGBA);
  EXPECT_EQ(a.d.width, 3);
  EXPECT_EQ(a.d.height, 2);
  EXPECT_EQ(a.d.row_pad, 0);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) {
      const uint8_t* s = &top[((1 - r) * 3 + c) * 3];
      const uint8_t* p = a.px + (r * 3 + c) * 4;
      EXPECT_EQ(p[0], s[0]);
      EXPECT_EQ(p[1], s[1]);
      EXPECT_EQ(p[2], s[2]);
      EXPECT_EQ(p[3], 255);
    }
}

TEST(TexPng, Pow2PaddingAndAlphaFollow) {
  vt_temp_dir dir("png");
  std::vector<uint8_t> top(504 * 756 * 3, 77);
  TEX_image_desc src = {GL_RGB, 504, 756, 0, 0};
  std::string f = dir / "big.png";
  ASSERT_EQ(TEX_save_png(f, src, top.data()), 1);
  decoded a;
  decode(f, a, GL_RGBA, 0, 1, png_alpha_keep, 0);
  ASSERT_EQ(a.ok, 1);
  EXPECT_EQ(a.d.row_pad, 32);
  // 1024 rows of 2048 bytes: picture rows padded with zeros, rows 756 up zero.
  EXPECT_EQ(a.px[0], 77);
  EXPECT_EQ(a.px[3], 255);
  EXPECT_EQ(a.px[2016], 0);
  EXPECT_EQ(a.px[2047], 0);
  EXPECT_EQ(a.px[755 * 2048 + 2015], 255);
  EXPECT_EQ(a.px[756 * 2048], 0);
  EXPECT_EQ(a.px[1024 * 2048 - 1], 0);
  decoded b;
  decode(f, b, GL_RGBA, 0, 1, png_alpha_follow, 0);
  EXPECT_EQ(b.d.format, (unsigned)GL_RGB);
  EXPECT_EQ(b.d.row_pad, 24);
  // row_len 2048 with an 800-wide RGBA picture.
  std::vector<uint8_t> wide(800 * 2 * 4, 9);
  TEX_image_desc wd = {GL_RGBA, 800, 2, 0, 0};
  ASSERT_EQ(TEX_save_png(dir / "wide.png", wd, wide.data()), 1);
  decoded c;
  decode(dir / "wide.png", c, GL_RGBA, 2048, 0, png_alpha_keep, 0);
  EXPECT_EQ(c.d.row_pad, 4992);
  EXPECT_EQ(c.px[8192], 9);
  // 1x1 with pow2: no padding.
  ASSERT_EQ(TEX_save_png(dir / "one.png", TEX_image_desc{GL_RGB, 1, 1, 0, 0}, top.data()), 1);
  decoded e;
  decode(dir / "one.png", e, GL_RGB, 0, 1, png_alpha_keep, 0);
  EXPECT_EQ(e.d.row_pad, 0);
  EXPECT_EQ(e.px[0], 77);
}

struct mode_case {
  const char* what;
  std::string out_type;  // ImageMagick output type
  int channels;          // of the raw input
  std::string extra;     // more ImageMagick options
  unsigned want;
  png_alpha_mode mode;
  unsigned format;       // expected
  std::vector<uint8_t> first_pixel;  // bottom-left pixel expected
};

TEST(TexPng, AlphaModesAndColourTypes) {
  vt_temp_dir dir("png");
  // Bottom row of the raw (top-down) 2x2 input is row 1.
  std::vector<uint8_t> grey = {10, 20, 30, 40};
  std::vector<uint8_t> rgba = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 13, 14, 15, 200};
  const mode_case cases[] = {
      {"grey, mode 2", "PNG8:", 1, "-type Grayscale", GL_RGBA, png_alpha_from_file, GL_ALPHA, {30}},
      {"grey, want RGB", "PNG8:", 1, "-type Grayscale", GL_RGB, png_alpha_keep, GL_RGB, {30, 30, 30}},
      {"RGBA, want RGB: alpha stripped", "PNG32:", 4, "", GL_RGB, png_alpha_keep, GL_RGB, {9, 10, 11}},
      {"RGBA, mode 1 from RGB", "PNG32:", 4, "", GL_RGB, png_alpha_follow, GL_RGBA, {9, 10, 11, 0}},
      {"16-bit RGBA, want RGB", "PNG64:", 4, "", GL_RGB, png_alpha_keep, GL_RGB, {9, 10, 11}},
      {"RGBA to grey", "PNG32:", 4, "", GL_ALPHA, png_alpha_keep, GL_ALPHA, {10}},
  };
  int i = 0;
  for (const auto& c : cases) {
    std::string name = "m" + std::to_string(i++) + ".png";
    std::string f;
    if (c.channels == 1) {
      // An 8-bit grey file from our own writer (bottom-up rows: 30, 40 then 10, 20).
      std::vector<uint8_t> bottom_up = {30, 40, 10, 20};
      f = dir / name;
      EXPECT_EQ(TEX_save_png(f, TEX_image_desc{GL_ALPHA, 2, 2, 0, 0}, bottom_up.data()), 1);
    } else {
      f = tex_convert_raw(dir, name, rgba, 2, 2, c.channels, c.out_type, c.extra);
    }
    decoded a;
    decode(f, a, c.want, 0, 0, c.mode, 0);
    ASSERT_EQ(a.ok, 1) << c.what;
    EXPECT_EQ(a.d.format, c.format) << c.what;
    for (size_t k = 0; k < c.first_pixel.size(); ++k)
      EXPECT_NEAR(a.px[k], c.first_pixel[k], c.format == GL_ALPHA && c.channels == 4 ? 1 : 0) << c.what << " byte " << k;
  }
}

// A palette file with a transparent entry: mode 1 and want RGB give RGBA with alpha 0 there.
TEST(TexPng, PaletteWithTrns) {
  vt_temp_dir dir("png");
  std::string f = dir / "pal.png";
  ASSERT_EQ(vt_sh("convert -size 4x1 xc:white -fill black -draw 'point 0,0' -transparent white PNG8:'" + f + "'"), 0);
  decoded a;
  decode(f, a, GL_RGB, 0, 0, png_alpha_follow, 0);
  ASSERT_EQ(a.ok, 1);
  EXPECT_EQ(a.d.format, (unsigned)GL_RGBA);
  EXPECT_EQ(a.px[3], 255);   // the black point
  EXPECT_EQ(a.px[7], 0);     // a transparent entry
}

// Gamma on with a file that carries no gAMA: every byte value comes out as the palette's gamma
// table says (file gamma 1.8, screen 2.5); with gamma off the bytes are as stored.
TEST(TexPng, GammaMatchesPaletteTable) {
  vt_temp_dir dir("png");
  std::vector<uint8_t> ramp(256);
  for (int i = 0; i < 256; ++i) ramp[i] = (uint8_t)i;
  auto f = tex_convert_raw(dir, "ramp.png", ramp, 256, 1, 1, "PNG8:", "-type Grayscale");
  decoded on, off;
  decode(f, on, GL_ALPHA, 0, 0, png_alpha_keep, 1);
  decode(f, off, GL_ALPHA, 0, 0, png_alpha_keep, 0);
  ASSERT_EQ(on.ok, 1);
  ASSERT_EQ(colr.gamma_differs, 1);
  int worst = 0;
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(off.px[i], i);
    worst = std::max(worst, std::abs((int)on.px[i] - (int)colr.gamma_table[i]));
  }
  // libpng rounds its own way: allow one step, and the ends exactly.
  EXPECT_LE(worst, 1);
  EXPECT_EQ(on.px[0], 0);
  EXPECT_EQ(on.px[255], 255);
  EXPECT_GT(on.px[128], 128);
}

// Damaged files: each is refused with the notice "PNG error!" and 0, never read out of bounds.
TEST(TexPng, DamagedFilesAreRefused) {
  vt_temp_dir dir("png");
  std::vector<uint8_t> px(32 * 32 * 3);
  for (size_t i = 0; i < px.size(); ++i) px[i] = (uint8_t)(i * 31);
  ASSERT_EQ(TEX_save_png(dir / "ok.png", TEX_image_desc{GL_RGB, 32, 32, 0, 0}, px.data()), 1);
  std::string good = vt_read_file(dir / "ok.png");
  struct damage {
    const char* what;
    std::string bytes;
  };
  std::string bad_crc = good;
  bad_crc[8 + 8 + 13] ^= 0x55;  // the IHDR CRC
  std::string bad_ihdr = good;
  bad_ihdr[16] = 0x7f;          // width 2^31 - ...
  std::string bad_data = good;
  for (size_t i = 60; i < good.size() - 20; ++i) bad_data[i] ^= 0xA5;
  const damage cases[] = {
      {"ends inside the image data", good.substr(0, good.size() / 2)},
      {"ends inside the header", good.substr(0, 20)},
      {"header CRC", bad_crc},
      {"absurd width", bad_ihdr},
      {"scrambled data", bad_data},
  };
  int i = 0;
  for (const auto& c : cases) {
    std::string f = dir / ("bad" + std::to_string(i++) + ".png");
    vt_write_file(f, c.bytes);
    testing::internal::CaptureStdout();
    decoded a;
    decode(f, a, GL_RGB, 0, 0, png_alpha_keep, 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(a.ok, 0) << c.what;
    EXPECT_EQ(a.px, nullptr) << c.what;
    EXPECT_NE(out.find("PNG error!"), std::string::npos) << c.what << ": " << out;
  }
}

// A picture bound for the 16 MB scratch buffer that does not fit is refused, not written past it.
TEST(TexPng, LargerThanScratchIsRefused) {
  vt_temp_dir dir("png");
  scratch_init();
  std::string f = dir / "huge.png";
  ASSERT_EQ(vt_sh("convert -size 2100x2100 xc:gray PNG32:'" + f + "'"), 0);
  unsigned char* px = scratch_array;
  TEX_image_desc d{};
  xmap_class v(f, 0, 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(TEX_load_png(f, v, px, GL_RGBA, 0, 0, png_alpha_keep, 1, d), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("PNG error!"), std::string::npos);
  EXPECT_EQ(px, scratch_array);
}

TEST(TexPng, EmptyViewGivesZeroQuietly) {
  xmap_class v("", 0, 0);
  unsigned char* px = nullptr;
  TEX_image_desc d{};
  EXPECT_EQ(TEX_load_png("x", v, px, GL_RGB, 0, 0, png_alpha_keep, 0, d), 0);
}

TEST(TexPng, WriterRoundTripAndGamma) {
  vt_temp_dir dir("png");
  auto px = pattern(5, 3, 4);
  TEX_image_desc d = {GL_RGBA, 5, 3, 0, 0};
  ASSERT_EQ(TEX_save_png(dir / "w.png", d, px.data()), 1);
  decoded a;
  decode(dir / "w.png", a, GL_RGBA, 0, 0, png_alpha_keep, 0);
  ASSERT_EQ(a.ok, 1);
  EXPECT_EQ(0, memcmp(a.px, px.data(), px.size()));
  // The file carries gAMA 0.4 (1 / 2.5); ImageMagick reports it.
  auto r = vt_run({"identify", "-format", "%[gamma]", dir / "w.png"});
  EXPECT_NE(r.output.find("0.4"), std::string::npos) << r.output;
  EXPECT_EQ(TEX_save_png(dir / "no/such/folder.png", d, px.data()), 0);
}

TEST(TexPngDeath, NoSignatureIsACrashAlert) {
  vt_temp_dir dir("png");
  vt_write_file(dir / "x.png", std::string(40, 'z'));
  xmap_class v(dir / "x.png", 0, 0);
  unsigned char* px = nullptr;
  TEX_image_desc d{};
  EXPECT_ALERT_EXIT(TEX_load_png("x.png", v, px, GL_RGB, 0, 0, png_alpha_keep, 0, d),
                    testing::KilledBySignal(SIGABRT), "PING-FILE ERROR!");
}

// Text on a real GL context under Xvfb: a bold title and a wrapped paragraph in every language
// with a table (Cyrillic included), saved as screenshots, plus the checks a reader would make of
// them: lines stay inside the wrap width, the returned y counts the lines, Russian text drawn
// after English is condensed like its measure, and an atlas of blanks still binds a texture.
#include <gtest/gtest.h>
#include <GL/gl.h>
#include <png.h>

#include <cstdio>
#include <vector>

#include "OGL_extensions.h"
#include "OGL_font.h"
#include "tman.h"
#include "UTL_translate.h"
#include "harness/glx_window.h"
#include "harness/test_env.h"
#include "hl_types.h"

namespace {
const int W = 800, H = 600;

// Grey levels of the back buffer, row 0 at the bottom (the drawing space's y).
std::vector<unsigned char> grab() {
  glFinish();
  std::vector<unsigned char> rgb(W * H * 3), grey(W * H);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  for (int i = 0; i < W * H; ++i) grey[i] = (rgb[3 * i] + rgb[3 * i + 1] + rgb[3 * i + 2]) / 3;
  return grey;
}

void save_png(const std::string& path, const std::vector<unsigned char>& grey) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, W, H, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = H - 1; y >= 0; --y) png_write_row(png, const_cast<unsigned char*>(&grey[y * W]));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  fclose(f);
}

// Bounding box of the dark pixels in [y0, y1); false when there are none.
bool ink_box(const std::vector<unsigned char>& g, int y0, int y1, int* x_min, int* x_max) {
  *x_min = W;
  *x_max = -1;
  for (int y = std::max(0, y0); y < std::min(H, y1); ++y)
    for (int x = 0; x < W; ++x)
      if (g[y * W + x] < 128) {
        *x_min = std::min(*x_min, x);
        *x_max = std::max(*x_max, x);
      }
  return *x_max >= 0;
}

// Share of dark pixels in the tight box around the ink of rows [y0, y1). Glyphs drawn as solid
// boxes (their atlas alpha lost) fill most of it; real letters leave counters and gaps white.
double ink_share(const std::vector<unsigned char>& g, int y0, int y1) {
  int x_min = W, x_max = -1, y_min = H, y_max = -1;
  long dark = 0;
  for (int y = std::max(0, y0); y < std::min(H, y1); ++y)
    for (int x = 0; x < W; ++x)
      if (g[y * W + x] < 128) {
        x_min = std::min(x_min, x);
        x_max = std::max(x_max, x);
        y_min = std::min(y_min, y);
        y_max = std::max(y_max, y);
        ++dark;
      }
  if (x_max < 0) return 0;
  return (double)dark / ((double)(x_max - x_min + 1) * (y_max - y_min + 1));
}

// Legible letters, not boxes: the ink of rows [y0, y1) leaves most of its box white, and the
// glyph edges are smoothed (grey levels between paper and ink).
void expect_legible(const std::vector<unsigned char>& g, int y0, int y1, const char* what) {
  EXPECT_LT(ink_share(g, y0, y1), 0.33) << what;
  int smooth = 0;
  for (int y = std::max(0, y0); y < std::min(H, y1); ++y)
    for (int x = 0; x < W; ++x) smooth += g[y * W + x] >= 64 && g[y * W + x] < 192;
  EXPECT_GT(smooth, 50) << what;
}

int count_lines(const std::string& s, float wrap) {
  const unsigned char *p = (const unsigned char*)s.data(), *end = p + s.size();
  int n = 0;
  while (p < end) {
    p = OGL_walk_line(OGL_font(0), p, end, wrap, 0).next;
    ++n;
  }
  return n;
}

void clear_white() {
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}
}  // namespace

class TextOnScreen : public ::testing::Test {
 protected:
  // One context for every test, as in the program: the state switch, the binding cache and the
  // texture manager remember what they did to it.
  static void SetUpTestSuite() {
    scratch_init();
    win = new glx_window();
    if (!win->open(W, H)) return;
    // The blend and alpha functions the program's window layer sets on every new context; text
    // relies on them to draw glyphs through their atlas alpha.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glAlphaFunc(GL_GREATER, 0);
    glExt.init_extensions();
    tman.TEX_init();
  }
  static void TearDownTestSuite() {
    delete win;
    win = nullptr;
  }
  void SetUp() override {
    if (!win->ok()) GTEST_SKIP() << "no GLX context on this display";
  }
  void TearDown() override {
    mnw.lang = 0;
    UTL_translate_clear();
  }
  static glx_window* win;
};
glx_window* TextOnScreen::win = nullptr;

TEST_F(TextOnScreen, TitleAndWrappedParagraphInEveryLanguage) {
  const std::string title = "End User License Agreement";
  const std::string body =
      "Please pick the scenery you would like to install now.  You can use this installer to add "
      "more scenery or remove scenery later.  If you fly into an area with no scenery installed, "
      "you will see only ocean.\n\nClick on the world map to pick select regions to install.";
  const struct {
    int lang;
    const char* name;
  } langs[] = {{0, "English"}, {1, "French"}, {2, "German"}, {3, "Russian"}};
  const float left = 130, wrap = 540, top = 500;
  for (const auto& l : langs) {
    mnw.lang = l.lang;
    if (l.lang) UTL_translate_load(l.lang);
    else UTL_translate_clear();
    std::string t = UTL_translate_string(title, 0), b = UTL_translate_string(body, 0);
    if (l.lang) {
      EXPECT_NE(b, body) << l.name;
    }
    clear_white();
    EXPECT_EQ(OGL_string(12, 400, 540, t, wrap, 1, 1), 530.0f);
    float y_end = OGL_string(12, left, top, b, wrap, 0, 0);
    EXPECT_EQ(y_end, top - 10.0f * count_lines(b, wrap)) << l.name;
    EXPECT_GE(count_lines(b, wrap), 4) << l.name;  // the paragraph wraps
    std::vector<unsigned char> g = grab();
    save_png(vt_binary_dir() + "/text_" + l.name + ".png", g);

    int x0, x1;
    // The centred bold title.
    ASSERT_TRUE(ink_box(g, 530, 560, &x0, &x1)) << l.name;
    EXPECT_NEAR((x0 + x1) / 2.0, 400.0, 6.0) << l.name;
    // The paragraph stays inside its wrap width: lines are measured by the advances they are
    // drawn with (a glyph's image may reach a pixel past its advance).
    ASSERT_TRUE(ink_box(g, (int)y_end, (int)top + 12, &x0, &x1)) << l.name;
    EXPECT_GE(x0, (int)left - 1) << l.name;
    EXPECT_LE(x1, (int)(left + wrap) + 1) << l.name;
    EXPECT_GE(x1, (int)(left + wrap * 0.8f)) << l.name;
    expect_legible(g, (int)top - 4, (int)top + 12, l.name);
  }
}

// Russian chosen after English text was drawn: the drawn line is as wide as its measure.
TEST_F(TextOnScreen, RussianAfterEnglishIsNotDrawnOverlapping) {
  mnw.lang = 0;
  clear_white();
  OGL_string(12, 20, 300, "Warm-up text in English", 9999, 0, 0);
  mnw.lang = 3;
  UTL_translate_load(3);
  const std::string line = UTL_translate_string("Please pick which copy of Vantrel 9 you would like to run.", 0);
  clear_white();
  OGL_string(12, 20, 300, line, 9999, 0, 0);
  std::vector<unsigned char> g = grab();
  save_png(vt_binary_dir() + "/text_Russian_after_English.png", g);
  int x0, x1;
  ASSERT_TRUE(ink_box(g, 290, 315, &x0, &x1));
  EXPECT_NEAR(x1 - 20.0, OGL_measure_string(line), 6.0);
  expect_legible(g, 290, 315, "Russian after English");
}

// Centred and right-aligned Russian lines stand where their drawn width puts them, not shifted
// right by the fractions their whole-unit measure leaves out (a button label sized to its text
// would otherwise reach its button's edge).
TEST_F(TextOnScreen, RussianCentredAndRightAlignedByTheirDrawnWidth) {
  mnw.lang = 3;
  UTL_translate_load(3);
  const std::string line = UTL_translate_string("CANCEL THE WHOLE INSTALLATION!", 0);
  ASSERT_NE(line, "CANCEL THE WHOLE INSTALLATION!");
  clear_white();
  OGL_string(12, 400, 400, line, 9999, 0, 1);
  OGL_string(12, 600, 300, line, 9999, 0, 2);
  std::vector<unsigned char> g = grab();
  save_png(vt_binary_dir() + "/text_Russian_aligned.png", g);
  int x0, x1;
  ASSERT_TRUE(ink_box(g, 395, 412, &x0, &x1));
  EXPECT_NEAR((x0 + x1) / 2.0, 400.0, 2.0);
  ASSERT_TRUE(ink_box(g, 295, 312, &x0, &x1));
  EXPECT_NEAR(x1, 600.0, 2.0);
}

// Only blanks drawn so far: the slot still gets a (tiny, transparent) texture.
TEST_F(TextOnScreen, AtlasOfBlanksUploadsASmallTransparentTexture) {
  TT_font_info f(380);
  f.clear("RESOURCE:DejaVuSans.ttf", 10.5f);
  f.require_char(' ');
  ASSERT_EQ(f.atlas_height, 0);
  f.sync_tex();
  tman.bind_ref(380, 0, 0);
  GLint w = 0, h = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 4);
  EXPECT_EQ(f.dirty, 0);
}

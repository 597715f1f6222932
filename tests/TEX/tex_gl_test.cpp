// Texture objects and the texture manager on a real GL context (Xvfb, Mesa's software GL):
// the start-up slots, automatic slots, reloads in place, failures, DDS uploads, the alpha mask
// and the background tiles, and a screenshot of the generated art drawn with OGL_2dquad.
#include <gtest/gtest.h>
#include <unistd.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "OGL_back_tex.h"
#include "OGL_extensions.h"
#include "reno.h"
#include "OGL_state.h"
#include "TEX_bind.h"
#include "TEX_tman_flags.h"
#include "OGL_draw.h"
#include "TEX_dds.h"
#include "TEX_png.h"
#include "UTL_cmdline.h"
#include "art_layout.h"
#include "colr.h"
#include "hl_init.h"
#include "wins.h"
#include "xtim.h"
#include "harness/glx_window.h"
#include "hl_types.h"
#include "tex_fixtures.h"
#include "tman.h"

namespace {
glx_window* gl = nullptr;

class gl_env : public testing::Environment {
 public:
  void SetUp() override {
    gl = new glx_window();
    ASSERT_TRUE(gl->open()) << "no GLX context on " << (getenv("DISPLAY") ? getenv("DISPLAY") : "?");
    glDisable(GL_DITHER);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glAlphaFunc(GL_GREATER, 0);
    glExt.init_extensions();
    reno.reno_init();
    reno.tex_res = 5;
    scratch_init();
    tman.TEX_init();
  }
  void TearDown() override {
    delete gl;
    gl = nullptr;
  }
};
testing::Environment* const env = testing::AddGlobalTestEnvironment(new gl_env);

GLint tex_param(GLenum target_param) {
  GLint v = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, target_param, &v);
  return v;
}
GLint level_param(GLenum p) {
  GLint v = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, p, &v);
  return v;
}
// Binds the slot's GL name directly and reads level 0 as RGBA bytes.
std::vector<uint8_t> read_back(int slot) {
  TEX_obj* o = tman.get_known_obj(slot);
  glBindTexture(GL_TEXTURE_2D, o->gl_name.load());
  TEX_reset_bind();
  std::vector<uint8_t> px((size_t)level_param(GL_TEXTURE_WIDTH) * level_param(GL_TEXTURE_HEIGHT) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  return px;
}
void bind_slot_direct(int slot) {
  glBindTexture(GL_TEXTURE_2D, tman.get_known_obj(slot)->gl_name.load());
  TEX_reset_bind();
}
std::string write_png(const vt_temp_dir& d, const std::string& name, int w, int h, uint8_t value) {
  std::vector<uint8_t> px((size_t)w * h * 3, value);
  std::string f = d / name;
  EXPECT_EQ(TEX_save_png(f, TEX_image_desc{GL_RGB, w, h, 0, 0}, px.data()), 1);
  return f;
}
}  // namespace

TEST(TexGl, BlankTexture) {
  TEX_obj* b = tman.blank;
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->slot, 934);
  EXPECT_EQ(b->gl_name.load(), 934u);
  EXPECT_EQ(b->dx_tot, 2);
  EXPECT_EQ(b->gl_format, (unsigned)GL_RGB);
  EXPECT_EQ(b->vram, 12);
  // Three-byte rows: only an unpack alignment of 1 keeps the second row grey.
  auto px = read_back(934);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(px[i * 4], 130) << i;
}

struct startup_case {
  int slot;
  std::string path;
  int flags;
  int vis_w, vis_h, tot_w, tot_h;
  unsigned format;
};

// The start-up slots load with the sizes and filters they are asked for.
TEST(TexGl, StartupSlots) {
  xer.open(vt_temp_dir("log").path + "log.txt");
  const startup_case cases[] = {
      {363, "RESOURCE:map.png", 0x48242, 504, 756, 512, 1024, GL_RGBA},
      {364, "RESOURCE:background.png", 0x48241, 1024, 1024, 1024, 1024, GL_RGB},
      {362, "RESOURCE:elements_English.png", 0x48242, 1024, 128, 1024, 128, GL_RGBA},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(tman.load_texture(tex_fail_quit, c.slot, c.flags, tex_load_now, c.path), c.slot) << c.path;
    EXPECT_EQ(tman.tex_dx_vis(c.slot), c.vis_w);
    EXPECT_EQ(tman.tex_dy_vis(c.slot), c.vis_h);
    EXPECT_EQ(tman.tex_dx_tot(c.slot), c.tot_w);
    EXPECT_EQ(tman.tex_dy_tot(c.slot), c.tot_h);
    EXPECT_EQ(tman.tex_mode(c.slot), c.format);
    bind_slot_direct(c.slot);
    EXPECT_EQ(tex_param(GL_TEXTURE_MIN_FILTER), GL_NEAREST) << c.path;
    EXPECT_EQ(level_param(GL_TEXTURE_WIDTH), c.tot_w);
  }
  // Every language's sheet.
  for (const char* lang : {"French", "German", "Russian", "Italian", "Spanish"}) {
    std::string p = std::string("RESOURCE:elements_") + lang + ".png";
    ASSERT_EQ(tman.load_texture(tex_fail_quit, 362, 0x48242, tex_load_now, p), 362) << p;
    EXPECT_EQ(tman.tex_dx_vis(362), 1024);
    EXPECT_EQ(tman.tex_dy_vis(362), 128);
  }
  // The interface atlas: decoded into the scratch buffer (gamma on), uploaded from there.
  xmap_class v("RESOURCE:interface.png", 0, 0);
  TEX_image_desc d{};
  unsigned char* px = scratch_array;
  ASSERT_EQ(TEX_load_png("RESOURCE:interface.png", v, px, GL_RGBA, 0, 0, png_alpha_keep, 1, d), 1);
  EXPECT_EQ(d.width, 512);
  EXPECT_EQ(d.height, 512);
  // The UI colours the start-up code samples: the swatches through the palette's gamma.
  for (const auto& s : art::swatches) {
    const uint8_t* p = scratch_array + ((size_t)s.y * 512 + s.x) * 4;
    EXPECT_NEAR(p[0], colr.gamma_table[s.r], 1) << "colour " << s.index;
    EXPECT_NEAR(p[1], colr.gamma_table[s.g], 1) << "colour " << s.index;
    EXPECT_NEAR(p[2], colr.gamma_table[s.b], 1) << "colour " << s.index;
  }
  scratch_dx = d.width;
  scratch_dy = d.height;
  ASSERT_EQ(tman.load_texture(tex_fail_silent, 359, 0x40242, tex_load_now, "scratch_array-interface"), 359);
  EXPECT_EQ(tman.tex_dx_tot(359), 512);
  bind_slot_direct(359);
  EXPECT_EQ(tex_param(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
  xer.close();
}

// WCAG contrast ratio of two screen colours (0..255 per channel): 1 to 21.
double contrast_ratio(const double a[3], const double b[3]) {
  auto luminance = [](const double c[3]) {
    double l[3];
    for (int i = 0; i < 3; ++i) {
      double v = c[i] / 255.0;
      l[i] = v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    return 0.2126 * l[0] + 0.7152 * l[1] + 0.0722 * l[2];
  };
  double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Every palette colour the toolkit draws text in reads on the ground it is drawn on (a contrast
// of at least 4.5 : 1): the text colours as start-up takes them from the interface atlas, the
// grounds as the atlas's skins show them, both decoded as the program decodes them.
TEST(TexGl, TextColoursReadOnTheirGrounds) {
  xmap_class v("RESOURCE:interface.png", 0, 0);
  TEX_image_desc d{};
  unsigned char* px = scratch_array;
  ASSERT_EQ(TEX_load_png("RESOURCE:interface.png", v, px, GL_RGBA, 0, 0, png_alpha_keep, 1, d), 1);
  MACIBM_colours_from_interface(scratch_array, d.width, d.height);
  struct {
    int colour;
    int x, y;  // a point of the ground in the atlas, rows from the bottom
    const char* what;
  } cases[] = {
      {48, 50, 400, "alert and dialog text on a sub-window's body"},
      {48, 253, 420, "alert text on its inner panel (style 16)"},
      {48, 330, 489, "a push button's label, lower edge of the face"},
      {48, 330, 509, "a push button's label, upper edge of the face"},
      {48, 150, 490, "a label on the bar across a sub-window"},
      {50, 287, 146, "text in a text or number field"},
      {52, 455, 445, "the folder chooser's first path levels (style 18, top)"},
      {52, 455, 390, "the folder chooser's deeper path levels (style 18)"},
      {52, 354, 420, "a tool-tip on its panel (style 17)"},
      {52, 253, 400, "the key editor's texts (style 16)"},
      {43, 50, 489, "a menu title, lower edge of the menu bar"},
      {43, 50, 509, "a menu title, upper edge of the menu bar"},
      {43, 380, 490, "the pop-up choice's text, lower edge"},
      {43, 380, 509, "the pop-up choice's text, upper edge"},
      {45, 50, 440, "a sub-window's title on its title bar (style 14)"},
      {46, 250, 497, "a selected tab's label"},
      {47, 250, 470, "a tab's label"},
      {48, 455, 445, "the start-up panel's web address (style 18)"},
      {69, 455, 400, "the start-up panel's message (style 18)"},
  };
  for (const auto& c : cases) {
    const uint8_t* g = scratch_array + ((size_t)c.y * d.width + c.x) * 4;
    double ground[3] = {(double)g[0], (double)g[1], (double)g[2]};
    double text[3] = {colr.rgb[c.colour][0] * 255.0, colr.rgb[c.colour][1] * 255.0,
                      colr.rgb[c.colour][2] * 255.0};
    EXPECT_GE(contrast_ratio(text, ground), 4.5)
        << c.what << ": colour " << c.colour << " (" << text[0] << ", " << text[1] << ", "
        << text[2] << ") on (" << ground[0] << ", " << ground[1] << ", " << ground[2] << ")";
  }
}

// A missing start-up picture ends the program with the quit alert: under "--qa_script" the lines
// go to the log and the exit status is 1.
TEST(TexGlDeath, MissingPictureQuitsUnderQaScript) {
  vt_temp_dir dir("miss");
  std::string log = dir / "log.txt";
  EXPECT_EXIT(
      {
        xer.open(log);
        cmdline.add_item("--qa_script");
        tman.load_texture(tex_fail_quit, 363, 0x48242, tex_load_now, "RESOURCE:no_such_map.png");
      },
      testing::ExitedWithCode(1), "");
  std::string text = vt_read_file(log);
  EXPECT_NE(text.find("Trying to load a texture that you do not have!"), std::string::npos) << text;
  EXPECT_NE(text.find("RESOURCE:no_such_map.png"), std::string::npos);
}

TEST(TexGl, ReloadUpdatesInPlace) {
  vt_temp_dir dir("reload");
  auto a = write_png(dir, "a.png", 16, 16, 40);
  auto b = write_png(dir, "b.png", 16, 16, 200);
  ASSERT_EQ(tman.load_texture(tex_fail_installer, 420, 0x8201, tex_load_now, a), 420);
  TEX_obj* o = tman.get_known_obj(420);
  unsigned name = o->gl_name.load();
  int flags = o->flags;
  ASSERT_EQ(tman.load_texture(tex_fail_installer, 420, 0x41, tex_load_now, b), 420);
  EXPECT_EQ(tman.get_known_obj(420), o);
  EXPECT_EQ(o->gl_name.load(), name);
  EXPECT_EQ(o->flags, flags);  // the flag word stays
  // Our writer stores gAMA 1/2.5, the screen's own gamma: the bytes arrive unchanged.
  EXPECT_EQ(read_back(420)[0], 200);
  EXPECT_EQ(tman.get_path(420), b);
}

// After a failed load the object records 2 x 2 RGB; the next good load of a 2 x 2 RGB picture
// must specify the texture anew, not patch a corner of the old 16 x 16 one.
TEST(TexGl, ReloadAfterFailureRespecifies) {
  vt_temp_dir dir("refail");
  auto big = write_png(dir, "big.png", 16, 16, 90);
  auto small = write_png(dir, "small.png", 2, 2, 10);
  ASSERT_EQ(tman.load_texture(tex_fail_silent, 421, 0x201, tex_load_now, big), 421);
  EXPECT_EQ(tman.load_texture(tex_fail_silent, 421, 0x201, tex_load_now, dir / "gone.png"), 0);
  EXPECT_TRUE(tman.tex_err(421));
  ASSERT_EQ(tman.load_texture(tex_fail_silent, 421, 0x201, tex_load_now, small), 421);
  bind_slot_direct(421);
  EXPECT_EQ(level_param(GL_TEXTURE_WIDTH), 2);
  EXPECT_FALSE(tman.tex_err(421));
}

TEST(TexGl, FailedFileWithInstallerMode) {
  vt_temp_dir dir("fail");
  std::string log = dir / "log.txt";
  xer.open(log);
  tman.reset_instl_load_fail();
  EXPECT_EQ(tman.load_texture(tex_fail_installer, 422, 0x202, tex_load_now, dir / "none"), 0);
  xer.close();
  TEX_obj* o = tman.get_known_obj(422);
  EXPECT_EQ(o->loaded.load(), 1);
  EXPECT_EQ(o->vram, 0);
  EXPECT_EQ(o->dx_tot, 2);
  EXPECT_EQ(o->gl_format, (unsigned)GL_RGB);
  EXPECT_EQ(tman.has_instl_load_fail(), 1);
  EXPECT_NE(vt_read_file(log).find("WARNING: we are missing the texture: " + dir / "none" + ".\n"),
            std::string::npos);
  tman.bind_ref(422, 0, 0);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, 934);
}

TEST(TexGl, AutomaticSlotsSharedByPath) {
  vt_temp_dir dir("auto");
  int s1 = tman.load_texture(tex_fail_silent, 0, 0x8202, tex_load_now, "RESOURCE:map.png");
  int s2 = tman.load_texture(tex_fail_silent, 0, 0x8202, tex_load_now, "RESOURCE:map.png");
  EXPECT_GE(s1, 1243);
  EXPECT_EQ(s1, s2);
  EXPECT_EQ(tman.get_known_obj(s1)->ref_count.load(), 2);
  vt_mkdirs(dir / "x/y");
  auto z = write_png(dir, "x/z.png", 4, 4, 1);
  TEX_obj* a = tman.load_texture_obj(tex_fail_silent, 0x201, tex_load_now, dir / "x/y/../z.png");
  TEX_obj* b = tman.load_texture_obj(tex_fail_silent, 0x201, tex_load_now, dir / "x/z.png");
  EXPECT_EQ(a, b);
  // ".." only cancels a whole folder name.
  EXPECT_EQ(tman_normalise_path("a/b/../c"), "a/c");
  EXPECT_EQ(tman_normalise_path("a/../b"), "a/../b");
  EXPECT_EQ(tman_normalise_path("a/b/..c/d"), "a/b/..c/d");
  EXPECT_EQ(tman_normalise_path("a/b/.."), "a");
  // A failed automatic load still gives a slot that binds the grey texture.
  int f = tman.load_texture(tex_fail_silent, 0, 0x201, tex_load_now, dir / "missing.png");
  EXPECT_GE(f, 1243);
  EXPECT_TRUE(tman.tex_loaded(f));
  EXPECT_TRUE(tman.tex_err(f));
  // Scratch pixels with slot 0 get an automatic slot of their own.
  memset(scratch_array, 7, 4 * 4 * 3);
  scratch_dx = scratch_dy = 4;
  int sc = tman.load_texture(tex_fail_silent, 0, 0x201, tex_load_now, "scratch_array-test");
  EXPECT_GE(sc, 1243);
  EXPECT_EQ(tman.tex_dx_tot(sc), 4);
  // A manual slot past the table grows it, the new entries empty; release_kill empties a slot.
  size_t before = tman.slot_count();
  ASSERT_EQ(tman.load_texture(tex_fail_silent, 1200, 0x201, tex_load_now, z), 1200);
  EXPECT_GE(tman.slot_count(), std::max(before, (size_t)1201));
  EXPECT_FALSE(tman.tex_exists(1199));
  TEX_obj* m = tman.load_texture_obj(tex_fail_silent, 0x201, tex_load_now, dir / "x/z.png#kill");
  int ms = m->slot;
  m->release_kill();
  EXPECT_FALSE(tman.tex_exists(ms));
  EXPECT_EQ(tman.load_texture(tex_fail_silent, 0, 0x201, tex_load_now, ""), 0);
}

TEST(TexGlDeath, BadSlotsAndBinds) {
  EXPECT_ALERT_EXIT(tman.load_texture(tex_fail_silent, 1243, 0x201, tex_load_now, "x.png"),
                    testing::KilledBySignal(SIGABRT), "manual_ref");
  EXPECT_ALERT_EXIT(tman.bind_ref(500, 0, 0), testing::KilledBySignal(SIGABRT),
                    "Null texture - how\\?[^r]*ref=   500");
  EXPECT_ALERT_EXIT(tman.load_texture(tex_fail_silent, 5, 0x200000, tex_load_now, "x.png"),
                    testing::KilledBySignal(SIGABRT), "invalid filter type");
  // Memory pixels of a size that is not a power of two need a flag word that allows it.
  EXPECT_ALERT_EXIT(TEX_obj(6, 0, 0, nullptr, 3, 4, "mem"), testing::ExitedWithCode(0),
                    "non-power-of-2 dims");
  // A picture wider than 2048 is shrunk to the GL's limit, then refused by its unscaled width.
  vt_temp_dir dir("wide");
  std::vector<uint8_t> row(4096 * 3, 1);
  ASSERT_EQ(TEX_save_png(dir / "w.png", TEX_image_desc{GL_RGB, 4096, 1, 0, 0}, row.data()), 1);
  EXPECT_ALERT_EXIT(tman.load_texture(tex_fail_silent, 7, 0x201, tex_load_now, dir / "w.png"),
                    testing::KilledBySignal(SIGABRT), "greater than 2048");
}

TEST(TexGl, ResolutionSettingShrinksInPlace) {
  reno.tex_res = 4;
  ASSERT_EQ(tman.load_texture(tex_fail_silent, 423, 0x8202, tex_load_now, "RESOURCE:map.png"), 423);
  reno.tex_res = 5;
  EXPECT_EQ(tman.tex_dx_vis(423), 252);
  EXPECT_EQ(tman.tex_dy_vis(423), 378);
  EXPECT_EQ(tman.tex_dx_tot(423), 256);
  EXPECT_EQ(tman.tex_dy_tot(423), 512);
}

TEST(TexGl, DdsFilesAndPreference) {
  if (!glExt.tex_comp_avail) GTEST_SKIP() << "the GL offers no S3TC textures";
  vt_temp_dir dir("dds");
  std::vector<uint8_t> rgba(8 * 8 * 4);
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = (uint8_t)(i * 13);
  ASSERT_EQ(TEX_save_dds(dir / "a.dds", rgba.data(), TEX_image_desc{GL_RGBA, 8, 8, 0, 0}), 1);
  write_png(dir, "a.png", 8, 8, 50);
  ASSERT_EQ(tman.load_texture(tex_fail_silent, 424, 0x22, tex_load_now, dir / "a.png"), 424);
  EXPECT_EQ(tman.tex_mode(424), (unsigned)GL_COMPRESSED_RGBA_S3TC_DXT5_EXT);
  EXPECT_GT(tman.tex_vram(424), 0);
  ASSERT_EQ(tman.load_texture(tex_fail_silent, 425, 0x222, tex_load_now, dir / "a.png"), 425);
  EXPECT_EQ(tman.tex_mode(425), (unsigned)GL_RGBA);
}

TEST(TexGl, AlphaMask) {
  for (int i = 0; i < 16; ++i) {
    scratch_array[i * 4] = (uint8_t)(i * 16);
    scratch_array[i * 4 + 1] = 9;
    scratch_array[i * 4 + 2] = 9;
    scratch_array[i * 4 + 3] = 255;
  }
  scratch_dx = scratch_dy = 4;
  ASSERT_EQ(tman.load_texture(tex_fail_silent, 426, 0x202, tex_load_now, "scratch_array-mask"), 426);
  TEX_make_alpha_mask(426, 0);
  auto px = read_back(426);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(px[i * 4], 0);
    EXPECT_EQ(px[i * 4 + 3], 255 - i * 16) << i;
  }
}

// The background picture: a 1024 x 768 intro picture fills the lower-left tiles; the others
// and the rest of those tiles are transparent black.
TEST(TexGl, BackgroundTiles) {
  vt_temp_dir dir("intro");
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  vt_mkdirs(dir / "Resources/bitmaps");
  std::vector<uint8_t> pic(1024 * 768 * 3);
  for (int y = 0; y < 768; ++y)
    for (int x = 0; x < 1024; ++x) {
      uint8_t* p = &pic[((size_t)y * 1024 + x) * 3];
      p[0] = (uint8_t)(x / 4);
      p[1] = (uint8_t)(y / 4);
      p[2] = 255;
    }
  ASSERT_EQ(TEX_save_png(dir / "Resources/bitmaps/intro.png", TEX_image_desc{GL_RGB, 1024, 768, 0, 0}, pic.data()), 1);
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  wins.cur_win = 0;
  OGL_make_back_tex();  // a sub-window is current: nothing is built
  EXPECT_FALSE(tman.tex_exists(397));
  wins.cur_win = -1;
  // Our writer stores gAMA 1/2.5, the screen's own gamma: the bytes arrive unchanged.
  OGL_make_back_tex();
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(back_dx, 1024);
  EXPECT_EQ(back_dy, 768);
  for (int s = 397; s <= 412; ++s) EXPECT_EQ(tman.tex_dx_tot(s), 512) << s;
  auto t0 = read_back(397);  // row 0, column 0: picture rows 0..511 (bottom-up)
  const uint8_t* p = &t0[((size_t)100 * 512 + 10) * 4];
  EXPECT_EQ(p[0], 10 / 4);
  EXPECT_EQ(p[1], 100 / 4);
  EXPECT_EQ(p[3], 255);
  auto t5 = read_back(397 + 4 + 1);  // row 1, column 1: picture rows 512..767, then transparent
  EXPECT_EQ(t5[0], 512 / 4);
  EXPECT_EQ(t5[1], 512 / 4);
  EXPECT_EQ(t5[((size_t)255 * 512 + 511) * 4 + 1], 767 / 4);
  EXPECT_EQ(t5[((size_t)300 * 512) * 4 + 3], 0);
  auto t15 = read_back(412);
  for (size_t i = 0; i < t15.size(); i += 4097) EXPECT_EQ(t15[i], 0);

  // Drawn with no sub-window current in an 800 x 600 window: the picture's rectangle ends at the
  // window's right edge (x -224..800, y 0..768) and the 4 x 4 tiles are spread over it, so a
  // picture smaller than 2048 x 2048 shows its tiles scaled: pixel (10, 10) samples tile
  // texel (469, 28).
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  wins.pix_dx = 800;
  wins.pix_dy = 600;
  OGL_plot_back_tex(0);
  glFinish();
  uint8_t px[4];
  glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  EXPECT_NEAR(px[0], 469 / 4, 1);
  EXPECT_NEAR(px[1], 28 / 4, 1);
  EXPECT_EQ(px[2], 255);
}

// The generated art on screen: atlas pieces and the world map drawn with OGL_2dquad, read back
// and compared with the colours the generator was told to draw.
TEST(TexGl, ScreenshotOfTheArt) {
  if (!tman.tex_exists(359) || !tman.tex_exists(363)) GTEST_SKIP() << "start-up slots not loaded";
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // The whole atlas 1:1 at (0, 0).
  OGL_2dquad(359, 57, 1, 0, 0, 0, 0, 0, 512, 0, 1, 512, 512, 1, 1, 512, 0, 1, 0, 1, 0, 0);
  glFinish();
  std::vector<uint8_t> shot(800 * 600 * 4);
  auto grab = [&] { glReadPixels(0, 0, 800, 600, GL_RGBA, GL_UNSIGNED_BYTE, shot.data()); };
  auto at = [&](int x, int y) { return &shot[((size_t)y * 800 + x) * 4]; };
  grab();
  for (const auto& p : art::atlas_probes) {
    const uint8_t* s = at(p.x, p.y);
    EXPECT_NEAR(s[0], p.c.r, 3) << p.what;
    EXPECT_NEAR(s[1], p.c.g, 3) << p.what;
    EXPECT_NEAR(s[2], p.c.b, 3) << p.what;
  }
  for (const auto& sw : art::swatches) {
    const uint8_t* s = at(sw.x, sw.y);
    EXPECT_NEAR(s[0], colr.gamma_table[sw.r], 1) << "swatch " << sw.index;
    EXPECT_NEAR(s[2], colr.gamma_table[sw.b], 1) << "swatch " << sw.index;
  }
  // The map's base band 1:1 (texture rows 0..251, the bottom third of the file).
  glClear(GL_COLOR_BUFFER_BIT);
  float sb = 504.0f / 512, tb = 252.0f / 1024;
  OGL_2dquad(363, 57, 1, 0, 0, 0, 0, 0, 252, 0, tb, 504, 252, sb, tb, 504, 0, sb, 0, 1, 0, 0);
  glFinish();
  grab();
  // The generator darkens the Earth picture by 18 % toward (20, 30, 45).
  std::string earth = vt_read_file(vt_binary_dir() + "/art/earth_504x252.ppm");
  size_t hdr = earth.find("255\n");
  ASSERT_NE(hdr, std::string::npos);
  hdr += 4;
  int checked = 0;
  for (int y = 3; y < 252; y += 19)
    for (int x = 2; x < 504; x += 23) {
      const uint8_t* e = (const uint8_t*)&earth[hdr + ((size_t)(251 - y) * 504 + x) * 3];
      const uint8_t* s = at(x, y);
      const int base[3] = {20, 30, 45};
      for (int k = 0; k < 3; ++k) {
        float want = e[k] + (base[k] - e[k]) * 0.18f;
        EXPECT_NEAR(s[k], want, 3) << "map pixel " << x << "," << y << " channel " << k;
      }
      ++checked;
    }
  // A selectable cell's two looks (texture rows 252.. and 504..): the wanted look is greener.
  glClear(GL_COLOR_BUFFER_BIT);
  OGL_2dquad(363, 57, 1, 0, 0, 0, 504.0f / 1024, 0, 252, 0, 756.0f / 1024, 504, 252, sb,
             756.0f / 1024, 504, 0, sb, 504.0f / 1024, 1, 0, 0);
  glFinish();
  grab();
  int greener = 0;
  for (int y = 7; y < 252; y += 14)
    for (int x = 7; x < 504; x += 14) {
      const uint8_t* s = at(x, y);
      const uint8_t* e = (const uint8_t*)&earth[hdr + ((size_t)(251 - y) * 504 + x) * 3];
      if (s[1] > e[1] || s[1] > 150) ++greener;
    }
  EXPECT_GT(greener, 36 * 18 * 9 / 10);
  EXPECT_GT(checked, 30);
}

// NOTE: Mesa's software driver (llvmpipe, Debian 12) keeps two 56-byte blocks after the first
// S3TC upload that LeakSanitizer cannot trace to a root; its symbolizer places them in the
// sanitizer runtime's module. They are the driver's, not ours; remove when the driver stops.
extern "C" const char* __lsan_default_suppressions() { return "leak:libubsan.so\n"; }

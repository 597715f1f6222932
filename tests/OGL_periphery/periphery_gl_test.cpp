// The rendering periphery on a real GL context (Xvfb, Mesa's software GL): 3-D primitives, the
// physics overlay and the spectrum legend read back with glReadPixels; frame buffers rendered
// into and read back on the frame-buffer, copy ("--no_fbos") and blit paths, nested passes and a
// forced incomplete frame buffer; GLSL programs from a temporary shader folder with their uniform
// cache and reloads; the legacy shader's variants bound by their ids.
//
// Sections: fixture and counters | 3-D primitives, overlay, legend | frame buffers | shaders |
// legacy shader
//
// Extension calls go through the entry points of the capability record, so the fixture wraps a
// few of them with counters that forward to the real driver: that is how "no GL call" and "one
// blit" are checked here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "OGL_3d.h"
#include "OGL_extensions.h"
#include "OGL_framebuffer.h"
#include "OGL_legacy_shader.h"
#include "OGL_shader.h"
#include "OGL_shader_conditional.h"
#include "OGL_state.h"
#include "OGL_still_layer.h"
#include "OGL_view.h"
#include "TEX_bind.h"
#include "UTL_cmdline.h"
#include "UTL_stats.h"
#include "colr.h"
#include "harness/glx_window.h"
#include "harness/test_env.h"
#include "hl_types.h"
#include "reno.h"
#include "tman.h"
#include "wins.h"

// After gtest: Xlib defines None and Bool as macros.
#include <GL/glx.h>

namespace {

// ---------------------------------------------------------------------------------------------
// Fixture and counters

glx_window* gl = nullptr;
vt_temp_dir* g_dir = nullptr;
std::string g_log;

#define COUNTED(name, ret, params, args)                     \
  decltype(glExt.name) real_##name = nullptr;                \
  int n_##name = 0;                                          \
  ret counted_##name params {                                \
    ++n_##name;                                              \
    return real_##name args;                                 \
  }

COUNTED(glFramebufferTexture2DEXT, void, (GLenum a, GLenum b, GLenum c, GLuint d, GLint e),
        (a, b, c, d, e))
COUNTED(glBlitFramebufferEXT, void,
        (GLint a, GLint b, GLint c, GLint d, GLint e, GLint f, GLint g, GLint h, GLbitfield i,
         GLenum j),
        (a, b, c, d, e, f, g, h, i, j))
COUNTED(glGenerateMipmapEXT, void, (GLenum a), (a))
COUNTED(glGenFramebuffersEXT, void, (GLsizei a, GLuint* b), (a, b))
COUNTED(glDeleteFramebuffersEXT, void, (GLsizei a, const GLuint* b), (a, b))
COUNTED(glUseProgramObjectARB, void, (GLhandleARB a), (a))
COUNTED(glUniform1iARB, void, (GLint a, GLint b), (a, b))
COUNTED(glUniform2fARB, void, (GLint a, GLfloat b, GLfloat c), (a, b, c))
COUNTED(glDeleteObjectARB, void, (GLhandleARB a), (a))

// A driver may refuse any combination of attachments: this one refuses while the flag is set.
bool g_force_incomplete = false;
decltype(glExt.glCheckFramebufferStatusEXT) real_check = nullptr;
GLenum forced_check(GLenum target) {
  GLenum s = real_check(target);
  return g_force_incomplete ? GL_FRAMEBUFFER_UNSUPPORTED_EXT : s;
}

void install_counters() {
#define WRAP(name)                \
  real_##name = glExt.name;       \
  glExt.name = counted_##name;
  WRAP(glFramebufferTexture2DEXT)
  WRAP(glBlitFramebufferEXT)
  WRAP(glGenerateMipmapEXT)
  WRAP(glGenFramebuffersEXT)
  WRAP(glDeleteFramebuffersEXT)
  WRAP(glUseProgramObjectARB)
  WRAP(glUniform1iARB)
  WRAP(glUniform2fARB)
  WRAP(glDeleteObjectARB)
#undef WRAP
  real_check = glExt.glCheckFramebufferStatusEXT;
  glExt.glCheckFramebufferStatusEXT = forced_check;
}

// The probe again with this run's switches ("--qa_script" always: alerts go to the log).
void probe(const std::vector<std::string>& switches) {
  cmdline.clear();
  cmdline.add_item("--qa_script");
  for (const std::string& s : switches) cmdline.add_item(s);
  glExt.init_extensions();
  install_counters();
}

class gl_env : public testing::Environment {
 public:
  void SetUp() override {
    g_dir = new vt_temp_dir("periphery_gl");
    ASSERT_TRUE(vt_mkdirs(*g_dir / "Resources/shaders"));
    ASSERT_TRUE(vt_write_file(*g_dir / "Resources/shaders/legacy.glsl",
                              vt_read_file(vt_source_dir() + "/resources/shaders/legacy.glsl")));
    ASSERT_EQ(chdir(g_dir->path.c_str()), 0);
    g_log = *g_dir / "log.txt";
    xer.open(g_log);
    gl = new glx_window();
    ASSERT_TRUE(gl->open(800, 600)) << "no GLX context";
    glDisable(GL_DITHER);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glAlphaFunc(GL_GREATER, 0);
    probe({});
    reno.reno_init();
    reno.tex_res = 5;
    ren.global_alpha = 1;
    scratch_init();
    tman.TEX_init();
    lookup_sin[0] = 0;
    lookup_cos[0] = 1;
    for (int i = 1; i <= 360; ++i) {
      lookup_sin[i] = sinf(i * 0.017453294f);
      lookup_cos[i] = cosf(i * 0.017453294f);
    }
    wins.pix_dx = 800;
    wins.pix_dy = 600;
    wins.cur_win = 0;
    wins.swin_x = wins.swin_y = 0;
    OGL_pix_specs(0);
  }
  void TearDown() override {
    OGL_shader::unbind_shaders();
    delete gl;
    gl = nullptr;
    xer.close();
  }
};
testing::Environment* const env = testing::AddGlobalTestEnvironment(new gl_env);

std::string log_text() {
  xer.flush();
  return vt_read_file(g_log);
}
int count(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}
bool contains(const std::string& hay, const std::string& needle) {
  return hay.find(needle) != std::string::npos;
}

using rgb_t = std::vector<int>;

// The back buffer's pixel (x, y) of the window.
rgb_t pixel(int x, int y) {
  unsigned char p[4] = {};
  glFinish();
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2]};
}

// Within `tol` of the wanted colour, channel by channel.
::testing::AssertionResult near(const rgb_t& got, const rgb_t& want, int tol = 2) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(got[i] - want[i]) > tol)
      return ::testing::AssertionFailure()
             << "got (" << got[0] << "," << got[1] << "," << got[2] << ") want (" << want[0]
             << "," << want[1] << "," << want[2] << ")";
  return ::testing::AssertionSuccess();
}

// Level 0 of a slot's texture as RGBA bytes / floats, row 0 at the bottom.
struct tex_image {
  int w = 0, h = 0;
  std::vector<float> px;  // RGBA floats
  rgb_t at(int x, int y) const {
    const float* p = &px[((size_t)y * w + x) * 4];
    return {(int)std::lround(p[0] * 255), (int)std::lround(p[1] * 255), (int)std::lround(p[2] * 255)};
  }
  float value(int x, int y, int c) const { return px[((size_t)y * w + x) * 4 + c]; }
};
tex_image read_tex(int slot) {
  tex_image t;
  TEX_obj* o = tman.get_known_obj(slot);
  if (!o) return t;
  glBindTexture(GL_TEXTURE_2D, o->gl_name.load());
  TEX_reset_bind();
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &t.w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &t.h);
  t.px.resize((size_t)t.w * t.h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, t.px.data());
  return t;
}

GLint fbo_binding() {
  GLint b = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &b);
  return b;
}

// The 2-D projection of whatever `wins` describes now (the window, or the target of a pass).
void window_projection() { OGL_viewport(2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1.0f, 0, 1); }

void clear_to(float r, float g, float b) {
  glClearColor(r, g, b, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}

// An untextured quad in the current projection, in the given colour.
void quad(float x0, float y0, float x1, float y1, float r, float g, float b) {
  OGL_setstate(1, 0, 1, 1, 1, 1);
  glColor3f(r, g, b);
  glBegin(GL_QUADS);
  glVertex2f(x0, y0);
  glVertex2f(x0, y1);
  glVertex2f(x1, y1);
  glVertex2f(x1, y0);
  glEnd();
}

// ---------------------------------------------------------------------------------------------
// 3-D primitives, overlay, legend

// The vertices a drawing call sends, as window x, y and depth (feedback mode).
std::vector<std::vector<float>> feedback_vertices(void (*draw)()) {
  std::vector<GLfloat> buf(1 << 16);
  glFeedbackBuffer((GLsizei)buf.size(), GL_3D, buf.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  int n = glRenderMode(GL_RENDER);
  std::vector<std::vector<float>> out;
  for (int i = 0; i < n;) {
    int token = (int)buf[i++];
    int verts = token == GL_POLYGON_TOKEN ? (int)buf[i++] : token == GL_POINT_TOKEN ? 1 : 2;
    for (int v = 0; v < verts; ++v, i += 3) out.push_back({buf[i], buf[i + 1], buf[i + 2]});
  }
  return out;
}

TEST(Primitives3D, CubeSpansItsBoxAroundTheTranslatedOrigin) {
  // 200 x 200 pixels for -10..10 in x and y; depth 0.5 - z / 20.
  glViewport(0, 0, 200, 200);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-10, 10, -10, 10, -10, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  OGL_setstate(1, 0, 1, 1, 1, 1);
  auto v = feedback_vertices([] { OGL_cube(3, 1, -1, 2, 1, 4, 0, 1, 0, 1); });
  ASSERT_FALSE(v.empty());
  float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
  for (const auto& p : v)
    for (int c = 0; c < 3; ++c) {
      lo[c] = std::min(lo[c], p[c]);
      hi[c] = std::max(hi[c], p[c]);
    }
  // x 2..4, y 1..2 (it stands on y), z -3..1.
  EXPECT_NEAR(lo[0], 120, 0.01);
  EXPECT_NEAR(hi[0], 140, 0.01);
  EXPECT_NEAR(lo[1], 110, 0.01);
  EXPECT_NEAR(hi[1], 120, 0.01);
  EXPECT_NEAR(lo[2], 0.5 - 1 / 20.0, 1e-4);
  EXPECT_NEAR(hi[2], 0.5 + 3 / 20.0, 1e-4);
  // Four sides (a strip of 4 quads) and two caps: 6 quads, fed back as 12 triangles.
  EXPECT_EQ(v.size(), 36u);
  // The matrix it pushed is popped again.
  GLfloat m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  EXPECT_FLOAT_EQ(m[12], 0);
  window_projection();
}

TEST(Primitives3D, DiscIsAWheelAboutTheXAxis) {
  glViewport(0, 0, 800, 600);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 800, 0, 600, -100, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  clear_to(0, 0, 0);
  OGL_setstate(1, 0, 1, 1, 1, 1);
  glColor3f(1, 0, 0);
  OGL_disc(400, 300, 0, 50);  // band radius 50 for |x| <= 19, bevelled to radius 19 at |x| = 50
  const rgb_t red = {255, 0, 0}, black = {0, 0, 0};
  struct {
    int x, y;
    rgb_t want;
  } probes[] = {{400, 300, red}, {445, 300, red},   {355, 300, red},  {400, 346, red},
                {415, 254, red}, {445, 345, black}, {355, 255, black}, {400, 352, black},
                {452, 300, black}};
  for (const auto& p : probes) EXPECT_TRUE(near(pixel(p.x, p.y), p.want)) << p.x << "," << p.y;
  window_projection();
}

TEST(Primitives3D, QuadEmittersSendTheirNormalAndCorners) {
  window_projection();
  auto v = feedback_vertices([] {
    float a[3] = {10, 10, 0}, b[3] = {10, 30, 0}, c[3] = {30, 30, 0}, d[3] = {30, 10, 0};
    glBegin(GL_QUADS);
    OGL_3dquad(a, b, c, d);
    glEnd();
    glBegin(GL_LINES);
    OGL_3dline(50, 50, 0, 70, 60, 0);
    glEnd();
  });
  ASSERT_EQ(v.size(), 8u);  // the quad as two triangles, then the line
  float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
  for (int i = 0; i < 6; ++i) {
    x0 = std::min(x0, v[i][0]);
    x1 = std::max(x1, v[i][0]);
    y0 = std::min(y0, v[i][1]);
    y1 = std::max(y1, v[i][1]);
  }
  const float got[8] = {x0, x1, y0, y1, v[6][0], v[6][1], v[7][0], v[7][1]};
  const float want[8] = {10, 30, 10, 30, 50, 50, 70, 60};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(got[i], want[i], 1e-3) << i;
  GLfloat n[4], t[4];
  glGetFloatv(GL_CURRENT_NORMAL, n);
  glGetFloatv(GL_CURRENT_TEXTURE_COORDS, t);
  // (c - b) x (b - a) = (20, 0, 0) x (0, 20, 0): straight out of the screen.
  EXPECT_FLOAT_EQ(n[2], 1);
  EXPECT_FLOAT_EQ(t[0], 0);  // the last corner's (0, 1)
  EXPECT_FLOAT_EQ(t[1], 1);
}

TEST(Primitives3D, PhysicsOverlayDrawsKeepsAndPurges) {
  window_projection();
  clear_to(0, 0, 0);
  float at[3] = {100.5f, 100.5f, 0}, force[3] = {60, 0, 0};
  float cg[3] = {300, 300, 0}, probe_p[3] = {500.5f, 300.5f, 0};
  float t1[3] = {600.5f, 100.5f, 0}, t2[3] = {700.5f, 100.5f, 0}, t3[3] = {650.5f, 200.5f, 0};
  OGL_show_force(at, force);
  OGL_show_cg(cg);
  OGL_show_probe(probe_p);
  OGL_show_tri(t1, t2, t3);
  int n[4];
  OGL_physics_counts(n);
  EXPECT_EQ(std::vector<int>(n, n + 4), (std::vector<int>{1, 1, 1, 1}));

  OGL_draw_and_purge_physics(false);
  EXPECT_TRUE(near(pixel(300, 300), {255, 204, 0}));     // centre of gravity, 4 pixels wide
  EXPECT_TRUE(near(pixel(298, 298), {255, 204, 0}));
  EXPECT_TRUE(near(pixel(500, 300), {230, 230, 230}));   // probe, white at 0.9 over black
  EXPECT_TRUE(near(pixel(650, 130), {26, 26, 26}, 3));    // triangle at 0.2 grey
  rgb_t start = pixel(101, 100), end = pixel(159, 100);  // force: green at the point, red at the tip
  EXPECT_GT(start[1], start[0]);
  EXPECT_GT(end[0], end[1]);
  EXPECT_GT(pixel(650, 100)[2], 200);  // triangle edge in (0.4, 0.4, 1) under the grey fill

  // Without purge the records stay and come back with whatever is added meanwhile.
  OGL_physics_counts(n);
  EXPECT_EQ(n[2], 1);
  float cg2[3] = {200, 200, 0};
  OGL_show_cg(cg2);
  clear_to(0, 0, 0);
  OGL_draw_and_purge_physics(true);
  EXPECT_TRUE(near(pixel(300, 300), {255, 204, 0}));
  EXPECT_TRUE(near(pixel(200, 200), {255, 204, 0}));
  OGL_physics_counts(n);
  EXPECT_EQ(std::vector<int>(n, n + 4), (std::vector<int>{0, 0, 0, 0}));
  clear_to(0, 0, 0);
  OGL_draw_and_purge_physics(true);
  EXPECT_TRUE(near(pixel(300, 300), {0, 0, 0}));
  GLfloat size = 0;
  glGetFloatv(GL_POINT_SIZE, &size);
  EXPECT_EQ(size, 1);
}

// A point of the legend at height i covers rows i - 2 .. i + 1; row i - 2 shows point i alone.
TEST(SpectrumLegend, RampNumbersAndRanges) {
  window_projection();
  clear_to(0, 0, 0);
  colr.spectrum_plot_scale(600, 100, 200, 0, 1, 2);
  EXPECT_EQ(colr.spectrum_lo, 0);
  EXPECT_EQ(colr.spectrum_hi, 1);
  EXPECT_EQ(colr.spectrum_span, 1);
  auto entry = [](int e) {
    const float* c = colr.spectrum[e];
    return rgb_t{(int)std::lround(c[0] * 255), (int)std::lround(c[1] * 255),
                 (int)std::lround(c[2] * 255)};
  };
  EXPECT_TRUE(near(pixel(600, 98), entry(0)));
  EXPECT_TRUE(near(pixel(600, 98), {255, 0, 0}));
  EXPECT_TRUE(near(pixel(600, 198), entry(500)));
  EXPECT_TRUE(near(pixel(600, 298), entry(995)));
  EXPECT_TRUE(near(pixel(600, 303), {0, 0, 0}));  // nothing above the top point
  // The two numbers in palette colour 0 (white) right of the legend, near its ends.
  auto white_in = [](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += pixel(x, y)[0] > 200 && pixel(x, y)[2] > 200;
    return n;
  };
  EXPECT_GT(white_in(604, 292, 640, 310), 5);
  EXPECT_GT(white_in(604, 92, 640, 110), 5);

  clear_to(0, 0, 0);
  colr.spectrum_plot_scale(650, 100, 50, 5, 5, 0);  // one value: entry 0 everywhere
  EXPECT_EQ(colr.spectrum_span, 0);
  EXPECT_TRUE(near(pixel(650, 98), {255, 0, 0}));
  EXPECT_TRUE(near(pixel(650, 138), {255, 0, 0}));
  colr.spectrum_plot_scale(700, 100, 50, 1, 0, 0);  // hi below lo: still entry 0 at y, upward
  EXPECT_TRUE(near(pixel(700, 98), {255, 0, 0}));
  EXPECT_TRUE(near(pixel(700, 138), entry(800)));
  colr.spectrum_plot_scale(750, 400, 0, 0, 1, 0);  // no height: numbers only
  EXPECT_TRUE(near(pixel(750, 399), {0, 0, 0}));
}

// ---------------------------------------------------------------------------------------------
// Frame buffers

struct Framebuffers : testing::Test {
  void SetUp() override {
    ASSERT_TRUE(glExt.framebuf_avail) << "the software GL offers frame-buffer objects";
    wins.pix_dx = 800;
    wins.pix_dy = 600;
    OGL_pix_specs(0);
  }
  void TearDown() override {
    EXPECT_EQ(OGL_framebuffer::mObjNow, nullptr);
    EXPECT_EQ(OGL_framebuffer::mTypeNow, 0);
    EXPECT_EQ(wins.pix_dx, 800);
    window_projection();
  }
};

TEST_F(Framebuffers, FrameBufferPathDrawsIntoTheTexture) {
  auto owned = std::make_unique<OGL_framebuffer>(1100, 2, 0, 256, 128, 0, 0, "plain");
  OGL_framebuffer& fb = *owned;
  EXPECT_NE(fb.mFBO, 0u);
  window_projection();
  clear_to(0, 0, 0);
  float flushes = g_fbo_flushes.value;

  fb.begin_render(1);
  EXPECT_EQ(OGL_framebuffer::mObjNow, &fb);
  EXPECT_EQ(OGL_framebuffer::mTypeNow, 0);
  EXPECT_EQ(fbo_binding(), (GLint)fb.mFBO);
  EXPECT_EQ(wins.pix_dx, 256);
  EXPECT_EQ(wins.pix_dy, 128);
  EXPECT_EQ(wins.view_dx, 256);
  EXPECT_EQ(wins.design_x0, 0);
  window_projection();
  clear_to(0, 0, 1);
  quad(0, 0, 128, 128, 1, 0, 0);
  fb.end_render();

  EXPECT_EQ(fbo_binding(), 0);
  EXPECT_EQ(g_fbo_flushes.value, flushes + 1);
  EXPECT_EQ(tman.get_path(1100), "fbo-plain-fbo");
  tex_image t = read_tex(1100);
  ASSERT_EQ(t.w, 256);
  ASSERT_EQ(t.h, 128);
  EXPECT_TRUE(near(t.at(10, 10), {255, 0, 0}));
  EXPECT_TRUE(near(t.at(200, 100), {0, 0, 255}));
  EXPECT_TRUE(near(pixel(10, 10), {0, 0, 0}));  // the window saw nothing

  // The same size again: nothing is made or attached anew. A new size makes both again.
  unsigned name = tman.get_known_obj(1100)->gl_name.load();
  n_glFramebufferTexture2DEXT = 0;
  fb.begin_render(1);
  fb.end_render();
  EXPECT_EQ(n_glFramebufferTexture2DEXT, 0);
  EXPECT_EQ(tman.get_known_obj(1100)->gl_name.load(), name);
  fb.set_render_size(64, 32);
  fb.begin_render(1);
  window_projection();
  clear_to(0, 1, 0);
  fb.end_render();
  EXPECT_GT(n_glFramebufferTexture2DEXT, 0);
  t = read_tex(1100);
  EXPECT_EQ(t.w, 64);
  EXPECT_EQ(t.h, 32);
  EXPECT_TRUE(near(t.at(60, 30), {0, 255, 0}));

  // Its own objects are deleted with it.
  unsigned fbo_name = fb.mFBO;
  n_glDeleteFramebuffersEXT = 0;
  owned.reset();
  EXPECT_EQ(n_glDeleteFramebuffersEXT, 1);
  EXPECT_FALSE(glExt.glIsFramebufferEXT(fbo_name));
}

TEST_F(Framebuffers, DepthBuffersMipmapsAndKinds) {
  // A depth render buffer made by the target, attached and complete.
  OGL_framebuffer depth(1105, 2, 1, 32, 32, 0, 0, "depth");
  EXPECT_EQ(depth.mOwnDepthRB, 1);
  depth.begin_render(1);
  GLint type = 0, bits = 0;
  glExt.glGetFramebufferAttachmentParameterivEXT(
      GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT, &type);
  EXPECT_EQ(type, GL_RENDERBUFFER_EXT);
  glGetIntegerv(GL_DEPTH_BITS, &bits);
  EXPECT_EQ(bits, 24);
  depth.end_render();
  EXPECT_TRUE(glExt.framebuf_avail);

  // The mipmap bit: GL rebuilds the chain at the end of a frame-buffer pass.
  // (The target keeps its own copy of the name it was given.)
  char name[] = "mip";
  OGL_framebuffer mip(1106, 2 | 0x20, 0, 32, 32, 0, 0, name);
  name[0] = 'X';
  n_glGenerateMipmapEXT = 0;
  mip.begin_render(1);
  window_projection();
  clear_to(1, 1, 0);
  mip.end_render();
  EXPECT_EQ(n_glGenerateMipmapEXT, 1);
  EXPECT_EQ(tman.get_path(1106), "fbo-mip-fbo");
  GLfloat level1[4 * 16 * 16];
  glBindTexture(GL_TEXTURE_2D, tman.get_known_obj(1106)->gl_name.load());
  glGetTexImage(GL_TEXTURE_2D, 1, GL_RGBA, GL_FLOAT, level1);
  TEX_reset_bind();
  EXPECT_FLOAT_EQ(level1[0], 1);
  EXPECT_FLOAT_EQ(level1[2], 0);

  // Kinds: a float target is 1, a G-buffer 2 whatever its flag word.
  OGL_framebuffer flt(1107, 0x1002, 0, 16, 16, 0, 0, "float");
  flt.begin_render(1);
  EXPECT_EQ(OGL_framebuffer::mTypeNow, 1);
  flt.end_render();
  OGL_framebuffer gb(1110, 0x1002, 4, 16, 16, 0, 0, "kind");
  gb.begin_render(1);
  EXPECT_EQ(OGL_framebuffer::mTypeNow, 2);
  gb.end_render();
}

TEST_F(Framebuffers, NestedPassesRestoreTheirOuterState) {
  OGL_framebuffer outer(1170, 0x1002, 0, 64, 64, 0, 0, "outer");
  OGL_framebuffer inner(1175, 2, 0, 32, 32, 0, 0, "inner");
  outer.begin_render(1);
  window_projection();
  clear_to(0.5f, 0, 0);
  inner.begin_render(1);
  EXPECT_EQ(OGL_framebuffer::mObjNow, &inner);
  EXPECT_EQ(OGL_framebuffer::mTypeNow, 0);
  EXPECT_EQ(wins.pix_dx, 32);
  EXPECT_EQ(fbo_binding(), (GLint)inner.mFBO);
  window_projection();
  clear_to(0, 0, 1);
  inner.end_render();
  EXPECT_EQ(OGL_framebuffer::mObjNow, &outer);
  EXPECT_EQ(OGL_framebuffer::mTypeNow, 1);
  EXPECT_EQ(wins.pix_dx, 64);
  EXPECT_EQ(wins.view_dx, 64);
  EXPECT_EQ(fbo_binding(), (GLint)outer.mFBO);
  window_projection();
  quad(0, 0, 32, 64, 0, 1, 0);  // the outer pass goes on after the inner one
  outer.end_render();
  EXPECT_EQ(fbo_binding(), 0);

  tex_image o = read_tex(1170), i = read_tex(1175);
  EXPECT_TRUE(near(o.at(10, 10), {0, 255, 0}));
  EXPECT_NEAR(o.value(50, 10, 0), 0.5f, 1e-3);  // a float target keeps the value as drawn
  EXPECT_TRUE(near(i.at(5, 5), {0, 0, 255}));
}

TEST_F(Framebuffers, BlitPathCopiesBetweenTargetsAndOntoTheWindow) {
  OGL_framebuffer src(1140, 2, 0, 64, 64, 0, 0, "src");
  OGL_framebuffer dst(1145, 2, 0, 64, 64, 0, 0, "dst");
  src.begin_render(1);
  window_projection();
  clear_to(0, 1, 0);
  src.end_render();
  ASSERT_FALSE(tman.tex_loaded(1145));
  n_glBlitFramebufferEXT = 0;
  src.blit_to(&dst);  // the target gets its texture from an empty pass first
  EXPECT_EQ(n_glBlitFramebufferEXT, 1);
  EXPECT_TRUE(near(read_tex(1145).at(30, 30), {0, 255, 0}));
  window_projection();
  clear_to(0, 0, 0);
  src.blit_to(nullptr);
  EXPECT_EQ(n_glBlitFramebufferEXT, 2);
  EXPECT_TRUE(near(pixel(400, 300), {0, 255, 0}));
  EXPECT_EQ(fbo_binding(), 0);
  EXPECT_EQ(OGL_shader::current_shader, nullptr);
}

// A G-buffer is drawn as a textured quad through the legacy shader, also into the pass that is
// open (without opening or closing one).
TEST_F(Framebuffers, DrawingPathFromAGBuffer) {
  ASSERT_TRUE(glExt.glsl_avail);
  OGL_framebuffer gb(1110, 2, 4, 64, 64, 0, 0, "gbuf");
  gb.begin_render(1);
  EXPECT_EQ(OGL_framebuffer::mTypeNow, 2);
  window_projection();
  clear_to(0, 0, 0);
  quad(0, 0, 64, 64, 1, 0.5f, 0.25f);  // fixed function writes every draw buffer
  gb.end_render();
  const char* suffix[4] = {"alb", "pos", "nrm", "lit"};
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(tman.get_path(1110 + k).substr(tman.get_path(1110 + k).size() - 3), suffix[k]);
  EXPECT_TRUE(near(read_tex(1110).at(5, 5), {255, 128, 64}));
  EXPECT_TRUE(near(read_tex(1113).at(5, 5), {255, 128, 64}));
  EXPECT_NEAR(read_tex(1111).value(5, 5, 1), 0.5f, 1e-3);

  OGL_framebuffer dst(1130, 2, 0, 64, 64, 0, 0, "drawn");
  n_glBlitFramebufferEXT = 0;
  gb.blit_to(&dst);
  EXPECT_EQ(n_glBlitFramebufferEXT, 0);
  EXPECT_TRUE(near(read_tex(1130).at(32, 32), {255, 128, 64}));
  EXPECT_EQ(OGL_shader::current_shader, nullptr);

  dst.begin_render(1);
  window_projection();
  clear_to(0, 0, 0);
  float flushes = g_fbo_flushes.value;
  gb.blit_to(&dst);
  EXPECT_EQ(g_fbo_flushes.value, flushes);
  EXPECT_EQ(OGL_framebuffer::mObjNow, &dst);
  dst.end_render();
  EXPECT_TRUE(near(read_tex(1130).at(10, 50), {255, 128, 64}));
}

// "--no_fbos": no frame-buffer object is made; passes draw into the window at a size that fits
// and are copied into the texture. The blit switch alone must not send a copy path through a
// blit of the window.
TEST_F(Framebuffers, CopyPathWithoutFrameBufferObjects) {
  probe({"--no_fbos"});
  ASSERT_FALSE(glExt.framebuf_avail);
  ASSERT_TRUE(glExt.frameblit_avail);
  n_glGenFramebuffersEXT = n_glDeleteFramebuffersEXT = n_glGenerateMipmapEXT = 0;
  n_glBlitFramebufferEXT = 0;
  {
    OGL_framebuffer big(1150, 2 | 0x20, 0, 1024, 1024, 0, 0, "copy");
    EXPECT_EQ(big.mFBO, 0u);
    big.begin_render(1);
    EXPECT_EQ(big.mDrawX, 512);  // halved until it fits 800 x 600
    EXPECT_EQ(big.mDrawY, 512);
    EXPECT_EQ(wins.pix_dx, 512);
    window_projection();
    clear_to(1, 1, 0);
    quad(0, 0, 100, 100, 1, 0, 0);
    big.end_render();
    EXPECT_EQ(tman.get_path(1150), "fbo-copy-copytex");
    tex_image t = read_tex(1150);
    EXPECT_EQ(t.w, 512);
    EXPECT_TRUE(near(t.at(50, 50), {255, 0, 0}));
    EXPECT_TRUE(near(t.at(400, 400), {255, 255, 0}));
    EXPECT_EQ(n_glGenerateMipmapEXT, 0);  // no rebuild on the copy path

    window_projection();
    clear_to(0, 0, 0);
    big.blit_to(nullptr);
    EXPECT_EQ(n_glBlitFramebufferEXT, 0);
    EXPECT_TRUE(near(pixel(700, 500), {255, 255, 0}));
  }
  EXPECT_EQ(n_glGenFramebuffersEXT, 0);
  EXPECT_EQ(n_glDeleteFramebuffersEXT, 0);

  probe({});
  ASSERT_TRUE(glExt.framebuf_avail);
  // begin_render(0) takes the copy path even with frame-buffer objects.
  OGL_framebuffer zero(1160, 2, 0, 64, 64, 0, 0, "zero");
  zero.begin_render(0);
  EXPECT_EQ(fbo_binding(), 0);
  window_projection();
  clear_to(0, 0, 1);
  zero.end_render();
  EXPECT_EQ(tman.get_path(1160), "fbo-zero-copytex");
  EXPECT_TRUE(near(read_tex(1160).at(10, 10), {0, 0, 255}));
}

// The whole back buffer's colours, as RGB bytes.
std::vector<unsigned char> window_pixels() {
  std::vector<unsigned char> p((size_t)wins.pix_dx * wins.pix_dy * 3);
  glFinish();
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, wins.pix_dx, wins.pix_dy, GL_RGB, GL_UNSIGNED_BYTE, p.data());
  return p;
}

std::string pixel_difference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  size_t n = 0, first = 0;
  int most = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i]) {
      if (!n++) first = i;
      most = std::max(most, std::abs(a[i] - b[i]));
    }
  if (!n) return "the same";
  size_t px = first / 3;
  return std::to_string(n) + " bytes differ, by up to " + std::to_string(most) + "; first at x " +
         std::to_string(px % (size_t)wins.pix_dx) + " y " + std::to_string(px / (size_t)wins.pix_dx) +
         ": " + std::to_string(a[first]) + " against " + std::to_string(b[first]);
}

// A page's ground as the wizard paints one: a picture over the whole window (nearest, opaque),
// then translucent pieces of a picture with linear filtering at positions off the pixel grid.
GLuint ground_picture() {
  static GLuint name = 0;
  if (name) return name;
  std::vector<unsigned char> px(64 * 64 * 4);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      unsigned char* p = &px[(size_t)(y * 64 + x) * 4];
      p[0] = (unsigned char)(x * 4);
      p[1] = (unsigned char)(y * 4);
      p[2] = (unsigned char)((x * y) & 255);
      p[3] = (unsigned char)(40 + (x + y) * 3);
    }
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  TEX_reset_bind();
  return name;
}

void paint_ground(float shift) {
  GLuint pic = ground_picture();
  OGL_setstate(1, 1, 1, 0, 1, 1);
  glBindTexture(GL_TEXTURE_2D, pic);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glColor3f(1, 1, 1);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(0, 0);
  glTexCoord2f(0, 600 / 64.0f);
  glVertex2f(0, 600);
  glTexCoord2f(800 / 64.0f, 600 / 64.0f);
  glVertex2f(800, 600);
  glTexCoord2f(800 / 64.0f, 0);
  glVertex2f(800, 0);
  glEnd();
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  OGL_setstate(1, 1, 1, 1, 1, 1);
  for (int i = 0; i < 40; ++i) {
    float x = 10.3f + 19.7f * i + shift, y = 40.6f + 3.1f * i;
    glColor4f(1.0f, 1.0f - i / 40.0f, 0.5f, 0.6f + i / 100.0f);
    glBegin(GL_QUADS);
    glTexCoord2f(0.1f, 0.2f);
    glVertex2f(x, y);
    glTexCoord2f(0.1f, 0.7f);
    glVertex2f(x, y + 333.3f);
    glTexCoord2f(0.4f, 0.7f);
    glVertex2f(x + 12.3f, y + 333.3f);
    glTexCoord2f(0.4f, 0.2f);
    glVertex2f(x + 12.3f, y);
    glEnd();
  }
  TEX_reset_bind();
}

TEST_F(Framebuffers, StillLayerIsTheWindowPixelForPixel) {
  window_projection();
  clear_to(0, 0, 0);
  paint_ground(0);
  std::vector<unsigned char> direct = window_pixels();

  OGL_still_layer layer;
  int painted = 0;
  auto paint = [&painted](float shift) {
    return [&painted, shift] {
      ++painted;
      paint_ground(shift);
    };
  };
  // Painted into its texture once, and put on the window each time after: the window shows the
  // same pixels as the direct painting, whatever the window held before.
  for (int frame = 0; frame < 3; ++frame) {
    clear_to(frame * 0.3f, 1, 0);
    layer.draw("ground", paint(0));
    EXPECT_EQ(pixel_difference(window_pixels(), direct), "the same") << "frame " << frame;
  }
  EXPECT_EQ(painted, 1);
  EXPECT_EQ(layer.paintings(), 1);

  // Another key, another viewport, or forget(): painted again.
  layer.draw("ground moved", paint(5));
  EXPECT_EQ(painted, 2);
  EXPECT_FALSE(window_pixels() == direct);
  layer.draw("ground", paint(0));
  EXPECT_EQ(painted, 3);
  EXPECT_TRUE(window_pixels() == direct);
  glViewport(0, 0, 400, 300);
  layer.draw("ground", paint(0));
  EXPECT_EQ(painted, 4);
  window_projection();
  layer.draw("ground", paint(0));
  EXPECT_EQ(painted, 5);
  layer.forget();
  layer.draw("ground", paint(0));
  EXPECT_EQ(painted, 6);
  EXPECT_TRUE(window_pixels() == direct);

  // Inside an off-screen pass it paints straight into that pass's target, every time.
  OGL_framebuffer target(1195, 2, 0, 64, 64, 0, 0, "under a layer");
  target.begin_render(1);
  window_projection();
  clear_to(0, 0, 0);
  layer.draw("ground", paint(0));
  layer.draw("ground", paint(0));
  target.end_render();
  EXPECT_EQ(painted, 8);
  EXPECT_EQ(layer.paintings(), 6);
  window_projection();
}

// Runs last among the frame-buffer tests: the failure turns frame-buffer objects off for the run
// (the probe puts them back).
TEST_F(Framebuffers, ZZ_ForcedIncompleteFallsBackOnce) {
  std::string before = log_text();
  OGL_framebuffer outer(1180, 2, 0, 64, 64, 0, 0, "outer2");
  OGL_framebuffer inner(1185, 2, 0, 32, 32, 0, 0, "inner2");
  outer.begin_render(1);
  window_projection();
  clear_to(0, 0, 0);
  g_force_incomplete = true;
  unsigned inner_fbo = inner.mFBO;
  inner.begin_render(1);
  g_force_incomplete = false;
  // The same pass goes on along the copy path, into the enclosing target's frame buffer.
  EXPECT_FALSE(glExt.framebuf_avail);
  EXPECT_EQ(inner.mFBO, 0u);
  EXPECT_FALSE(glExt.glIsFramebufferEXT(inner_fbo));
  EXPECT_EQ(fbo_binding(), (GLint)outer.mFBO);
  EXPECT_EQ(OGL_framebuffer::mObjNow, &inner);
  EXPECT_EQ(wins.pix_dx, 32);
  window_projection();
  quad(0, 0, 32, 32, 1, 0, 0);
  inner.end_render();
  EXPECT_EQ(OGL_framebuffer::mObjNow, &outer);
  EXPECT_EQ(fbo_binding(), (GLint)outer.mFBO);
  outer.end_render();
  EXPECT_EQ(fbo_binding(), 0);  // the outer pass still ends on its frame buffer
  EXPECT_TRUE(near(read_tex(1185).at(16, 16), {255, 0, 0}));

  // A later pass goes straight to the copy path: one notice for the run.
  OGL_framebuffer later(1190, 2, 0, 16, 16, 0, 0, "later");
  later.begin_render(1);
  later.end_render();
  std::string log = log_text().substr(before.size());
  EXPECT_EQ(count(log, "There was a problem setting up OpenGL."), 1) << log;
  EXPECT_TRUE(contains(log, "Info for FBO: " + std::to_string(inner_fbo) + " (inner2)\n")) << log;
  EXPECT_TRUE(contains(log, "   Attachment GL_COLOR_ATTACHMENT0_EXT: GL_TEXTURE ")) << log;
  EXPECT_TRUE(contains(log, "       Mip level 0: 32 x 32 format = GL_RGBA8\n")) << log;
  EXPECT_TRUE(contains(log, "       Red: 8, Green: 8, Blue: 8 Alpha: 8\n")) << log;
  EXPECT_TRUE(contains(log, "   Attachment GL_DEPTH_ATTACHMENT_EXT: 0\n")) << log;
  EXPECT_EQ(count(log, "Info for FBO: "), 1);
  EXPECT_EQ(fbo_status("none", GL_FRAMEBUFFER_UNSUPPORTED_EXT), "GL_FRAMEBUFFER_UNSUPPORTED_EXT");
  EXPECT_TRUE(contains(log_text(), "FBO none ID: 0 is not a real FBO object.\n"));
  probe({});
}

// ---------------------------------------------------------------------------------------------
// Shaders

const char* const kCommon = "vec4 tint(vec2 rg) { return vec4(rg, 0.25, 1.0); }\n";
const char* const kVertex =
    "attribute float a_scale;\n"
    "void main() { gl_Position = ftransform() * a_scale; gl_FrontColor = gl_Color; }\n";
const char* const kFragment =
    "#include \"common.glsl\"\n"
    "uniform vec2 u_rg;\n"
    "uniform int u_mode;\n"
    "void main() { gl_FragColor = u_mode == 1 ? tint(u_rg) : vec4(0.0, 0.0, 1.0, 1.0); }\n";

struct Shaders : testing::Test {
  static void put(const std::string& name, const std::string& text) {
    ASSERT_TRUE(vt_write_file("Resources/shaders/" + name, text));
  }
  void SetUp() override {
    ASSERT_TRUE(glExt.glsl_avail);
    ASSERT_NE(glExt.glVertexAttrib1fARB, nullptr);
    put("common.glsl", kCommon);
    put("pair_v.glsl", kVertex);
    put("pair_f.glsl", kFragment);
    window_projection();
  }
  void TearDown() override { OGL_shader::unbind_shaders(); }
  // Draws a quad through the bound program and returns its colour.
  static rgb_t draw(const OGL_shader& s) {
    clear_to(0, 0, 0);
    OGL_setstate(1, 0, 1, 1, 1, 1);
    glExt.glVertexAttrib1fARB(s.get_attribute_loc(0), 1.0f);
    glBegin(GL_QUADS);
    glVertex2f(10, 10);
    glVertex2f(10, 50);
    glVertex2f(50, 50);
    glVertex2f(50, 10);
    glEnd();
    return pixel(30, 30);
  }
  static const char* uniforms[];
  static const char* attributes[];
};
const char* Shaders::uniforms[] = {"u_rg", "u_mode", "u_absent", nullptr};
const char* Shaders::attributes[] = {"a_scale", "a_absent", nullptr};

TEST_F(Shaders, PairFromFilesWithLocationsSourcesAndTheUniformCache) {
  OGL_shader s("pair_v.glsl", nullptr, "pair_f.glsl", nullptr, uniforms, attributes);
  EXPECT_NE(s.prog, 0u);
  EXPECT_EQ(s.gshader, 0u);
  EXPECT_EQ(s.vshader_path, "Resources//shaders/pair_v.glsl");
  EXPECT_GE(s.get_uniform_loc(0), 0);
  EXPECT_GE(s.get_uniform_loc(1), 0);
  EXPECT_EQ(s.get_uniform_loc(2), -1);
  EXPECT_GE(s.get_attribute_loc(0), 0);
  EXPECT_EQ(s.get_attribute_loc(1), -1);
  EXPECT_THROW(s.get_uniform_loc(3), std::out_of_range);

  // Four strings per stage: its header, the preamble, the prefix, the expanded file.
  std::string src;
  get_shader_src(s.vshader, src);
  EXPECT_EQ(src, OGL_shader_stage_header(0) + OGL_shader_preamble(false) + "// no prefix\n" + kVertex);
  EXPECT_TRUE(contains(src, "#define HAS_GSHADER 0\n"));
  EXPECT_EQ(contains(src, "#version"), glExt.glsl_version > 119);
  get_shader_src(s.fshader, src);
  EXPECT_TRUE(contains(src, "#define FSHADER 1\n"));
  EXPECT_TRUE(contains(src, kCommon));
  EXPECT_FALSE(contains(src, "#include"));

  n_glUseProgramObjectARB = n_glUniform2fARB = n_glUniform1iARB = 0;
  s.bind();
  s.bind();
  EXPECT_EQ(n_glUseProgramObjectARB, 1);
  EXPECT_EQ(OGL_shader::current_shader, &s);
  EXPECT_TRUE(s.set_uniform_2f(0, 1.0f, 0.5f));
  EXPECT_FALSE(s.set_uniform_2f(0, 1.0f, 0.5f));
  EXPECT_TRUE(s.set_uniform_int(1, 1));
  EXPECT_FALSE(s.set_uniform_int(1, 1));
  EXPECT_FALSE(s.set_uniform_int(2, 7));  // no such uniform: no call
  EXPECT_EQ(n_glUniform2fARB, 1);
  EXPECT_EQ(n_glUniform1iARB, 1);
  EXPECT_EQ(s.uniform_cache[0].kind, 6);
  EXPECT_TRUE(near(draw(s), {255, 128, 64}));

  OGL_shader::unbind_shaders();
  OGL_shader::unbind_shaders();
  EXPECT_EQ(n_glUseProgramObjectARB, 2);
  EXPECT_EQ(OGL_shader::current_shader, nullptr);

  // push / bind another / pop restores what was bound, null included.
  OGL_shader other("pair_v.glsl", nullptr, "pair_f.glsl", "#define OTHER 1\n", uniforms, attributes);
  get_shader_src(other.fshader, src);
  EXPECT_TRUE(contains(src, OGL_shader_preamble(false) + "#define OTHER 1\n"));
  OGL_shader::push();
  other.bind();
  OGL_shader::pop();
  EXPECT_EQ(OGL_shader::current_shader, nullptr);
  s.bind();
  OGL_shader::push();
  other.bind();
  int before = n_glUseProgramObjectARB;
  OGL_shader::pop();
  EXPECT_EQ(OGL_shader::current_shader, &s);
  EXPECT_EQ(n_glUseProgramObjectARB, before + 1);
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ((unsigned)current, s.prog);
  OGL_shader::unbind_shaders();

  s.dump();
  EXPECT_TRUE(contains(log_text(), "SHADER SOURCE FOR VERTEX SHADER: Resources//shaders/pair_v.glsl\n"));
  EXPECT_TRUE(contains(log_text(), "SHADER SOURCE FOR FRAGMENT SHADER: Resources//shaders/pair_f.glsl\n"));
}

// The reload command: a broken file is logged, shown once, and the working program stays in use;
// a mended file is taken over in place.
TEST_F(Shaders, ReloadKeepsTheLastWorkingProgram) {
  OGL_shader s("pair_v.glsl", nullptr, "pair_f.glsl", nullptr, uniforms, attributes);
  s.bind();
  s.set_uniform_2f(0, 1.0f, 0.5f);
  s.set_uniform_int(1, 1);
  ASSERT_TRUE(near(draw(s), {255, 128, 64}));
  unsigned prog = s.prog;
  int id = 0;
  for (UTL_remote_cmd* c = UTL_remote_cmd::cmd_list; c; c = c->next)
    if (std::string(c->name) == "Reload Pixel Shaders...") id = c->id;
  ASSERT_NE(id, 0);

  std::string before = log_text();
  put("pair_f.glsl", "void main() { gl_FragColor = no_such_thing; }\n");
  UTL_remote_cmd::invoke(nullptr, id);
  std::string log = log_text().substr(before.size());
  EXPECT_TRUE(contains(log, "=====Resources//shaders/pair_f.glsl=====\n   (prefix:\n")) << log;
  EXPECT_TRUE(contains(log, "no_such_thing")) << log;  // the compiler's own words
  EXPECT_EQ(count(log, "There was a problem processing a GLSL pixel shader."), 1) << log;
  EXPECT_EQ(s.prog, prog);
  EXPECT_EQ(OGL_shader::current_shader, &s);
  EXPECT_FALSE(s.set_uniform_2f(0, 1.0f, 0.5f));  // nothing was relinked
  EXPECT_TRUE(near(draw(s), {255, 128, 64}));

  // A file gone at reload time: the notice names it, the program stays.
  before = log_text();
  ASSERT_EQ(rename("Resources/shaders/pair_v.glsl", "Resources/shaders/gone.glsl"), 0);
  OGL_shader::do_reload();
  ASSERT_EQ(rename("Resources/shaders/gone.glsl", "Resources/shaders/pair_v.glsl"), 0);
  log = log_text().substr(before.size());
  EXPECT_TRUE(contains(log, "We were unable to load the shader file:\nResources//shaders/pair_v.glsl\n")) << log;
  EXPECT_TRUE(near(draw(s), {255, 128, 64}));

  // Mended: the new build replaces the old one in the same program, its cache starts over.
  put("pair_f.glsl", std::string(kFragment).replace(std::string(kFragment).find("tint(u_rg)"), 10,
                                                     "tint(u_rg).bgra"));
  OGL_shader::do_reload();
  EXPECT_EQ(s.prog, prog);
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ((unsigned)current, prog);
  EXPECT_TRUE(s.set_uniform_2f(0, 1.0f, 0.5f));
  EXPECT_TRUE(s.set_uniform_int(1, 1));
  EXPECT_TRUE(near(draw(s), {64, 128, 255}));
}

// The info log reaches the log whole, up to its last character.
TEST_F(Shaders, InfoLogIsWrittenWhole) {
  unsigned obj = glExt.glCreateShaderObjectARB(GL_FRAGMENT_SHADER_ARB);
  const GLcharARB* text = "void main() { gl_FragColor = undeclared_a + undeclared_b; }\n";
  glExt.glShaderSourceARB(obj, 1, &text, nullptr);
  glExt.glCompileShaderARB(obj);
  GLint len = 0;
  glExt.glGetObjectParameterivARB(obj, GL_OBJECT_INFO_LOG_LENGTH_ARB, &len);
  ASSERT_GT(len, 1);
  std::vector<char> buf((size_t)len + 16, 0);
  GLsizei written = 0;
  glExt.glGetInfoLogARB(obj, (GLsizei)buf.size(), &written, buf.data());
  std::string info(buf.data(), (size_t)written);
  std::string before = log_text();
  log_shader_obj("broken.glsl", "#define P 1\n", obj);
  EXPECT_EQ(log_text().substr(before.size()),
            "=====broken.glsl=====\n   (prefix:\n#define P 1\nend prefix)\n" + info + "\n");
  glExt.glDeleteObjectARB(obj);
}

// Programs that outlive the GL context (the legacy family is destroyed at exit, after the
// window) make no GL call when they go.
TEST_F(Shaders, NoGlCallWithoutAContext) {
  auto s = std::make_unique<OGL_shader>("pair_v.glsl", nullptr, "pair_f.glsl", nullptr, uniforms,
                                        attributes);
  s->bind();
  ASSERT_TRUE(glXMakeCurrent(gl->dpy, 0, nullptr));
  n_glDeleteObjectARB = n_glUseProgramObjectARB = 0;
  OGL_shader::unbind_shaders();
  s.reset();
  ASSERT_TRUE(glXMakeCurrent(gl->dpy, gl->win, gl->ctx));
  EXPECT_EQ(n_glDeleteObjectARB, 0);
  EXPECT_EQ(n_glUseProgramObjectARB, 0);
  EXPECT_EQ(OGL_shader::current_shader, nullptr);
  glExt.glUseProgramObjectARB(0);
}

// A family builds each variant once, on its first bind, and unbinds itself when it goes.
TEST_F(Shaders, FamilyBuildsLazilyAndUnbindsItselfWhenDestroyed) {
  const OGL_conditional_t syms[] = {{"MODE", 2}, {"EXTRA", 3}, {nullptr, 0}};
  auto family = std::make_unique<OGL_shader_conditional>("pair_v.glsl", nullptr, "pair_f.glsl",
                                                         uniforms, attributes, syms, nullptr);
  int values[2] = {1, 2};
  int id = family->id_from_flags(values);
  EXPECT_EQ(id, 5);
  family->bind(id);
  EXPECT_EQ(family->built_count(), 1u);
  std::string src;
  get_shader_src(family->get_variant(id)->fshader, src);
  EXPECT_TRUE(contains(src, OGL_shader_preamble(false) + "#define MODE 1\n#define EXTRA 2\n"));
  n_glUseProgramObjectARB = 0;
  family->bind(id);
  EXPECT_EQ(n_glUseProgramObjectARB, 0);
  EXPECT_EQ(family->get_gl_id(id), family->get_variant(id)->prog);
  EXPECT_EQ(family->get_uniform_loc(id, 2), -1);
  EXPECT_EQ(family->get_variant(0), nullptr);

  OGL_shader::push();
  family.reset();
  EXPECT_EQ(OGL_shader::current_shader, nullptr);
  GLint current = -1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(current, 0);
  OGL_shader::pop();  // what was saved is gone: popping it leaves fixed function
  EXPECT_EQ(OGL_shader::current_shader, nullptr);
}

// A constructor's load that fails ends the program (under "--qa_script" with status 1). The
// geometry stage is built against GL_EXT_geometry_shader4 and "#version 120", which the software
// GL does not offer: here that program fails with the geometry stage's log.
TEST_F(Shaders, FirstLoadFailuresEndTheProgram) {
  put("geo.glsl",
      "void main() { for (int i = 0; i < gl_VerticesIn; ++i) { gl_Position = gl_PositionIn[i]; "
      "EmitVertex(); } EndPrimitive(); }\n");
  std::string before = log_text();
  if (OGL_has_extension(reno.gl_extensions, "GL_EXT_geometry_shader4"))
    GTEST_SKIP() << "this GL builds geometry shaders of that form";
  // A forked child has none of the GL driver's worker threads and could wait for them for ever
  // (seen under load): the child starts afresh and makes its own context instead, and writes its
  // log lines to this process's log, named in the environment it inherits.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  if (!getenv("VT_PARENT_LOG")) setenv("VT_PARENT_LOG", g_log.c_str(), 1);
  auto into_parent_log = [] {
    xer.close();
    xer.open(getenv("VT_PARENT_LOG"), std::ios::out | std::ios::app);
  };
  EXPECT_EXIT(
      {
        into_parent_log();
        OGL_shader g("pair_v.glsl", "geo.glsl", "pair_f.glsl", nullptr, uniforms, attributes);
      },
      testing::ExitedWithCode(1), "");
  std::string log = log_text().substr(before.size());
  EXPECT_TRUE(contains(log, "=====Resources//shaders/geo.glsl=====\n")) << log;
  EXPECT_TRUE(contains(log, "There was a problem processing a GLSL pixel shader.")) << log;

  before = log_text();
  EXPECT_EXIT(
      {
        into_parent_log();
        OGL_shader m("missing_v.glsl", nullptr, "pair_f.glsl", nullptr, nullptr, nullptr);
      },
      testing::ExitedWithCode(1), "");
  log = log_text().substr(before.size());
  EXPECT_TRUE(contains(log, "We were unable to load the shader file:\nResources//shaders/missing_v.glsl\n\n"
                            "Re-run the Vantrel installer/updater to correct this problem.\n"))
      << log;
}

// ---------------------------------------------------------------------------------------------
// Legacy shader

TEST(LegacyShader, VariantsAreBoundByTheirIdsWithCachedUniforms) {
  ASSERT_TRUE(glExt.glsl_avail);
  for (int lit = 0; lit < 2; ++lit)
    for (int kind = 0; kind < 2; ++kind)
      for (int units = 0; units < 3; ++units)
        for (int fog = 0; fog < 2; ++fog) {
          SCOPED_TRACE("fog " + std::to_string(fog) + " units " + std::to_string(units) +
                       " kind " + std::to_string(kind) + " lit " + std::to_string(lit));
          OGL_framebuffer::mTypeNow = kind;
          int id = (fog == 0) + 2 * (units + 3 * (kind + 2 * (lit == 0)));
          n_glUseProgramObjectARB = n_glUniform1iARB = n_glUniform2fARB = 0;
          OGL_set_legacy_shader(fog, units, lit, 1, 1, 1);
          OGL_shader_conditional* family = OGL_legacy_shader_family();
          ASSERT_NE(family, nullptr);
          ASSERT_NE(family->get_variant(id), nullptr);
          EXPECT_EQ(OGL_shader::current_shader, family->get_variant(id));
          GLint current = 0;
          glGetIntegerv(GL_CURRENT_PROGRAM, &current);
          EXPECT_EQ((unsigned)current, family->get_gl_id(id));
          EXPECT_FALSE(glIsEnabled(GL_FOG));  // fog is the shader's
          EXPECT_EQ(glIsEnabled(GL_LIGHTING), lit == 0);
          // First use: a texture uniform per unit in use, the gamma pair for a gamma variant.
          EXPECT_EQ(n_glUniform1iARB, units);
          EXPECT_EQ(n_glUniform2fARB, kind);
          if (kind) {
            GLfloat g[2] = {0, 0};
            glExt.glGetUniformfvARB(family->get_gl_id(id), family->get_uniform_loc(id, 2), g);
            EXPECT_FLOAT_EQ(g[0], 2.5f);
            EXPECT_FLOAT_EQ(g[1], 0.4f);
          }
          // The same request again: no GL call at all.
          n_glUseProgramObjectARB = n_glUniform1iARB = n_glUniform2fARB = 0;
          OGL_set_legacy_shader(fog, units, lit, 1, 1, 1);
          EXPECT_EQ(n_glUseProgramObjectARB + n_glUniform1iARB + n_glUniform2fARB, 0);
        }
  OGL_framebuffer::mTypeNow = 0;
  EXPECT_EQ(OGL_legacy_shader_family()->built_count(), 24u);
  OGL_shader::unbind_shaders();
  OGL_setstate(1, 0, 1, 1, 1, 1);
}

TEST(LegacyShader, DrawsTexturesAndGammaAndFallsBackToFixedFunction) {
  window_projection();
  // Texture unit 0 through u_tex0, modulated by the vertex colour.
  unsigned char* px = (unsigned char*)malloc(4 * 4 * 3);
  for (int i = 0; i < 16; ++i) {
    px[3 * i] = 200;
    px[3 * i + 1] = 100;
    px[3 * i + 2] = 50;
  }
  tman.load_texture_mem_idx(1200, 0x201, px, 4, 4, "legacy-tex");
  clear_to(0, 0, 0);
  OGL_set_legacy_shader(1, 1, 1, 0, 1, 1);
  tman.bind_ref(1200, 0, 0);
  glColor3f(1, 1, 1);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(10, 10);
  glTexCoord2f(0, 1);
  glVertex2f(10, 50);
  glTexCoord2f(1, 1);
  glVertex2f(50, 50);
  glTexCoord2f(1, 0);
  glVertex2f(50, 10);
  glEnd();
  OGL_shader::unbind_shaders();
  EXPECT_TRUE(near(pixel(30, 30), {200, 100, 50}));

  // Into a float target the colour arrives in linear light: 0.5 becomes 0.5^2.5.
  OGL_framebuffer flt(1210, 0x1002, 0, 8, 8, 0, 0, "linear");
  flt.begin_render(1);
  window_projection();
  OGL_set_legacy_shader(1, 0, 1, 0, 1, 1);
  glColor3f(0.5f, 0.5f, 0.5f);
  glRecti(0, 0, 8, 8);
  OGL_shader::unbind_shaders();
  flt.end_render();
  EXPECT_NEAR(read_tex(1210).value(4, 4, 0), std::pow(0.5, 2.5), 2e-3);
  window_projection();

  // Without GLSL it is the state switch with fog off, and no program.
  glExt.glsl_avail = 0;
  n_glUseProgramObjectARB = 0;
  OGL_set_legacy_shader(0, 1, 0, 1, 1, 1);
  EXPECT_EQ(n_glUseProgramObjectARB, 0);
  EXPECT_EQ(OGL_shader::current_shader, nullptr);
  EXPECT_FALSE(glIsEnabled(GL_FOG));
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  glExt.glsl_avail = 1;
  OGL_setstate(1, 0, 1, 1, 1, 1);
}

}  // namespace

// The state switch, the binding cache and the primitives issue no GL call when nothing changes.
// This binary interposes the GL entry points the framework calls (its own definitions win over
// the GL library's at link time) and forwards each to the real one, recording the call.
// gtest before Xlib: Xlib defines None and Bool as macros.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <vector>

#include "OGL_draw.h"
#include "OGL_extensions.h"
#include "OGL_state.h"
#include "OGL_view.h"
#include "TEX_bind.h"
#include "TEX_obj.h"
#include "tman.h"
#include "UTL_cmdline.h"
#include "UTL_stats.h"
#include "colr.h"
#include "cons.h"
#include "harness/test_env.h"
#include "hl_types.h"
#include "reno.h"
#include "wins.h"

// Its value field is raised only around the kill-switch checks in BindingCache and lowered again
// before the binding cache is reset, so the tests after it see normal binds.
extern UTL_stat gKillTex;

// ---- The recording layer ----

static bool g_recording = false;
// One short string per recorded call, in call order; calls_of clears it before each run and
// returns a copy, so a test can compare a whole sequence with EXPECT_EQ.
static std::vector<std::string> g_calls;

// Turns the enums the tests check into short names so the expected lists stay readable; any other
// value is printed as hex, which is why GL_REPLACE appears as "0x1e01" in the environment-mode
// test.
static std::string cap_name(GLenum c) {
  switch (c) {
    case GL_FOG: return "FOG";
    case GL_TEXTURE_2D: return "TEXTURE_2D";
    case GL_LIGHTING: return "LIGHTING";
    case GL_LIGHT0: return "LIGHT0";
    case GL_BLEND: return "BLEND";
    case GL_ALPHA_TEST: return "ALPHA_TEST";
    case GL_DEPTH_TEST: return "DEPTH_TEST";
    case GL_SCISSOR_TEST: return "SCISSOR_TEST";
    case GL_TEXTURE_ENV_MODE: return "ENV_MODE";
    case GL_RGB_SCALE: return "RGB_SCALE";
    case GL_ALPHA_SCALE: return "ALPHA_SCALE";
    case GL_MODULATE: return "MODULATE";
    case GL_COMBINE: return "COMBINE";
    default: {
      char b[16];
      // "0x" plus at most eight hex digits and the terminator is 11 bytes, so 16 holds any 32-bit
      // GLenum.
      std::snprintf(b, sizeof b, "0x%x", c);
      return b;
    }
  }
}

// The caller builds the string whether or not recording is on; only the push is conditional.
static void rec(const std::string& s) {
  if (g_recording) g_calls.push_back(s);
}

// RTLD_NEXT finds the next definition of the name after this binary in symbol search order, the GL
// library's, so a wrapper forwards to GL instead of calling itself; a missing symbol aborts
// instead of yielding a null pointer.
template <class F>
static F real(const char* name) {
  void* p = dlsym(RTLD_NEXT, name);
  if (!p) std::abort();
  return reinterpret_cast<F>(p);
}

// The function-local static makes each wrapper do its dlsym lookup once, on first use; because it
// declares fn, it works only as a statement, once per function body, and glIsEnabled and the
// zero-argument calls write the two lines out by hand.
#define FORWARD(name, type, ...)                          \
  static auto fn = real<type>(#name);                     \
  fn(__VA_ARGS__)

extern "C" {
// Being extern "C" with the GL names and calling convention, these are the definitions the
// framework's calls bind to; each records first, then forwards with the same arguments.
void GLAPIENTRY glEnable(GLenum c) {
  rec("glEnable(" + cap_name(c) + ")");
  FORWARD(glEnable, void (*)(GLenum), c);
}
void GLAPIENTRY glDisable(GLenum c) {
  rec("glDisable(" + cap_name(c) + ")");
  FORWARD(glDisable, void (*)(GLenum), c);
}
// Queries are recorded too, so a test sees when OGL_setstate reads GL, as with the six reads in
// the first test.
GLboolean GLAPIENTRY glIsEnabled(GLenum c) {
  rec("glIsEnabled(" + cap_name(c) + ")");
  static auto fn = real<GLboolean (*)(GLenum)>("glIsEnabled");
  return fn(c);
}
void GLAPIENTRY glActiveTexture(GLenum t) {
  // Logged as the unit index: GL_TEXTURE0 + 1 reads "glActiveTexture(1)".
  rec("glActiveTexture(" + std::to_string(t - GL_TEXTURE0) + ")");
  FORWARD(glActiveTexture, void (*)(GLenum), t);
}
void GLAPIENTRY glDepthMask(GLboolean f) {
  rec(std::string("glDepthMask(") + (f ? "TRUE" : "FALSE") + ")");
  FORWARD(glDepthMask, void (*)(GLboolean), f);
}
void GLAPIENTRY glBindTexture(GLenum target, GLuint name) {
  // The target is forwarded but not logged, so two binds of the same name on different targets log
  // alike.
  rec("glBindTexture(" + std::to_string(name) + ")");
  FORWARD(glBindTexture, void (*)(GLenum, GLuint), target, name);
}
void GLAPIENTRY glTexEnvi(GLenum t, GLenum p, GLint v) {
  // The value also goes through cap_name, so known modes print by name and others in hex, e.g.
  // preset 5 with combiners off logs "0x5".
  rec("glTexEnvi(" + cap_name(p) + "," + cap_name((GLenum)v) + ")");
  FORWARD(glTexEnvi, void (*)(GLenum, GLenum, GLint), t, p, v);
}
void GLAPIENTRY glTexEnvf(GLenum t, GLenum p, GLfloat v) {
  // The float is truncated to int for the log: a scale of 1.0 logs as 1 and 4.0 as 4.
  rec("glTexEnvf(" + cap_name(p) + "," + std::to_string((int)v) + ")");
  FORWARD(glTexEnvf, void (*)(GLenum, GLenum, GLfloat), t, p, v);
}
void GLAPIENTRY glTexEnvfv(GLenum t, GLenum p, const GLfloat* v) {
  // Only the parameter name is logged; the pointed-to values are not read.
  rec("glTexEnvfv(" + cap_name(p) + ")");
  FORWARD(glTexEnvfv, void (*)(GLenum, GLenum, const GLfloat*), t, p, v);
}
void GLAPIENTRY glColor3f(GLfloat r, GLfloat g, GLfloat b) {
  // Colour and vertex calls log only their names, so tests can count primitives without depending
  // on coordinates.
  rec("glColor3f");
  FORWARD(glColor3f, void (*)(GLfloat, GLfloat, GLfloat), r, g, b);
}
void GLAPIENTRY glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
  rec("glColor4f");
  FORWARD(glColor4f, void (*)(GLfloat, GLfloat, GLfloat, GLfloat), r, g, b, a);
}
void GLAPIENTRY glBegin(GLenum m) {
  rec("glBegin");
  FORWARD(glBegin, void (*)(GLenum), m);
}
void GLAPIENTRY glEnd() {
  rec("glEnd");
  static auto fn = real<void (*)()>("glEnd");
  fn();
}
void GLAPIENTRY glVertex2f(GLfloat x, GLfloat y) {
  rec("glVertex2f");
  FORWARD(glVertex2f, void (*)(GLfloat, GLfloat), x, y);
}
void GLAPIENTRY glTexCoord2f(GLfloat s, GLfloat t) {
  rec("glTexCoord2f");
  FORWARD(glTexCoord2f, void (*)(GLfloat, GLfloat), s, t);
}
void GLAPIENTRY glViewport(GLint x, GLint y, GLsizei w, GLsizei h) {
  rec("glViewport");
  FORWARD(glViewport, void (*)(GLint, GLint, GLsizei, GLsizei), x, y, w, h);
}
void GLAPIENTRY glMatrixMode(GLenum m) {
  rec("glMatrixMode");
  FORWARD(glMatrixMode, void (*)(GLenum), m);
}
void GLAPIENTRY glLoadIdentity() {
  rec("glLoadIdentity");
  static auto fn = real<void (*)()>("glLoadIdentity");
  fn();
}
void GLAPIENTRY glLoadMatrixf(const GLfloat* m) {
  rec("glLoadMatrixf");
  FORWARD(glLoadMatrixf, void (*)(const GLfloat*), m);
}
void GLAPIENTRY glScissor(GLint x, GLint y, GLsizei w, GLsizei h) {
  // All four ints are logged because the scissor test checks the sub-window offset and the clamped
  // sizes.
  rec("glScissor(" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) +
      "," + std::to_string(h) + ")");
  FORWARD(glScissor, void (*)(GLint, GLint, GLsizei, GLsizei), x, y, w, h);
}
}  // extern "C"

// ---- Tests ----

namespace {

using calls_t = std::vector<std::string>;

// Runs f and returns the GL calls it made.
template <class F>
calls_t calls_of(F f) {
  // Clearing first drops the previous run's list; recording is on only while f runs.
  g_calls.clear();
  g_recording = true;
  f();
  g_recording = false;
  return g_calls;
}

// The state-changing calls among `c` (what the caches exist to avoid).
calls_t state_calls(const calls_t& c) {
  // rfind(x, 0) == 0 compares only at position 0, so this is a prefix test; draw calls such as
  // glColor or glVertex are dropped.
  calls_t out;
  for (const std::string& s : c)
    if (s.rfind("glEnable", 0) == 0 || s.rfind("glDisable", 0) == 0 ||
        s.rfind("glActiveTexture", 0) == 0 || s.rfind("glDepthMask", 0) == 0 ||
        s.rfind("glBindTexture", 0) == 0 || s.rfind("glTexEnv", 0) == 0 ||
        s.rfind("glIsEnabled", 0) == 0)
      out.push_back(s);
  return out;
}

// All tests in the suite share one window, GL context and framework caches set up once, so state
// one test leaves is seen by the next; tests end with OGL_setstate(1, 0, 1, 1, 1, 1) or
// TEX_reset_bind to leave a known state.
class GlCalls : public testing::Test {
 protected:
  // The log lives in a fresh temporary directory; the window size is set before start_win, and the
  // texture manager is initialised only after the window and scratch area exist.
  static void SetUpTestSuite() {
    dir = new vt_temp_dir("ogl_calls");
    xer.open(*dir / "log.txt");
    cmdline.clear();
    wins.windowed_dx = 800;
    wins.windowed_dy = 600;
    ren.global_alpha = 1;
    cons.cons_make(0);
    glExt.init_extensions();
    wins.cur_win = 0;
    OGL_pix_specs(0);
    wins.start_win(0);
    scratch_init();
    tman.TEX_init();
    // A small texture in slot 9 for the textured-quad cases.
    // The manager takes the pixels over and frees them.
    unsigned char* pixels = (unsigned char*)calloc(4 * 4 * 4, 1);
    // 4 * 4 * 4 is 64 zeroed bytes: 4 by 4 texels of 4 bytes each.
    tman.load_texture_mem_idx(9, 0x201, pixels, 4, 4, "slot-9");
  }
  // Undoes the setup in reverse: the console goes before the log is closed, and the directory
  // holding the log is removed last.
  static void TearDownTestSuite() {
    cons.cons_nuke(0);
    xer.close();
    delete dir;
  }
  // Held by pointer so the directory lives across every test of the suite and is removed in
  // TearDownTestSuite rather than at static destruction.
  static vt_temp_dir* dir;
};
vt_temp_dir* GlCalls::dir;

}  // namespace

// Runs first: the switch reads GL once, then repeats issue nothing.
TEST_F(GlCalls, A_FirstCallReadsStateOnceThenRepeatsIssueNothing) {
  calls_t first = calls_of([] { OGL_setstate(1, 0, 1, 1, 1, 1); });
  // Only the first six entries are checked; the enables or disables after them depend on the GL's
  // starting state.
  calls_t reads(first.begin(), first.begin() + 6);
  EXPECT_EQ(reads, (calls_t{"glIsEnabled(FOG)", "glIsEnabled(TEXTURE_2D)", "glIsEnabled(LIGHTING)",
                            "glIsEnabled(BLEND)", "glIsEnabled(ALPHA_TEST)",
                            "glIsEnabled(DEPTH_TEST)"}));
  // Depth writes start "off": the first call asking for them off sends no glDepthMask.
  for (const std::string& c : first) EXPECT_NE(c.rfind("glDepthMask", 0), 0u) << c;
  // The last argument drives the depth mask: 0 sends glDepthMask(TRUE) and 1 sends
  // glDepthMask(FALSE), each only on a change.
  EXPECT_EQ(calls_of([] { OGL_setstate(1, 0, 1, 1, 1, 1); }), calls_t{});
  EXPECT_EQ(calls_of([] { OGL_setstate(1, 0, 1, 1, 1, 0); }), calls_t{"glDepthMask(TRUE)"});
  EXPECT_EQ(calls_of([] { OGL_setstate(1, 0, 1, 1, 1, 1); }), calls_t{"glDepthMask(FALSE)"});
}

TEST_F(GlCalls, TextureUnitTransitions) {
  // The steps below go up to three units.
  ASSERT_GE(reno.tex_units, 3);
  OGL_setstate(1, 0, 1, 1, 1, 1);
  struct {
    int units;
    calls_t want;
  } steps[] = {
      {1, {"glEnable(TEXTURE_2D)"}},
      {0, {"glDisable(TEXTURE_2D)"}},
      {2,
       {"glEnable(TEXTURE_2D)", "glActiveTexture(0)", "glEnable(TEXTURE_2D)", "glActiveTexture(1)",
        "glEnable(TEXTURE_2D)", "glActiveTexture(0)"}},
      {3, {"glEnable(TEXTURE_2D)", "glActiveTexture(2)", "glEnable(TEXTURE_2D)",
           "glActiveTexture(0)"}},
      {3, {}},
      {1,
       {"glEnable(TEXTURE_2D)", "glActiveTexture(1)", "glDisable(TEXTURE_2D)",
        "glActiveTexture(2)", "glDisable(TEXTURE_2D)", "glActiveTexture(0)"}},
      {-5, {"glDisable(TEXTURE_2D)"}},  // like 0
      {0, {}},
  };
  // Each expected list is the difference from the previous step; changes on units above 0 select
  // the unit and end by selecting unit 0 again.
  for (const auto& s : steps) {
    EXPECT_EQ(calls_of([&] { OGL_setstate(1, s.units, 1, 1, 1, 1); }), s.want)
        << "to " << s.units;
  }
  // num_units is the switch's cached count; both -5 and 0 leave it at 0.
  EXPECT_EQ(num_units, 0);

  // A request above the unit count is clamped; asking again changes nothing and issues nothing.
  int too_many = reno.tex_units + 3;
  // The first request changes the count, so some calls are expected; the cached count then equals
  // the clamped value.
  calls_t c = calls_of([&] { OGL_setstate(1, too_many, 1, 1, 1, 1); });
  EXPECT_FALSE(c.empty());
  EXPECT_EQ(num_units, reno.tex_units);
  EXPECT_EQ(calls_of([&] { OGL_setstate(1, too_many, 1, 1, 1, 1); }), calls_t{});
  OGL_setstate(1, 0, 1, 1, 1, 1);
  // Checks the real GL state, outside recording, agrees with the cache after returning to zero
  // units.
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(GlCalls, AlphaFogLightingAndDepthModes) {
  OGL_setstate(1, 0, 1, 1, 1, 1);
  // The fourth argument picks blending and alpha testing: traced through these four steps, 0 is
  // neither, 1 blend only, 2 alpha test only and 3 both.
  EXPECT_EQ(calls_of([] { OGL_setstate(1, 0, 1, 3, 1, 1); }), calls_t{"glEnable(ALPHA_TEST)"});
  EXPECT_EQ(calls_of([] { OGL_setstate(1, 0, 1, 0, 1, 1); }),
            (calls_t{"glDisable(BLEND)", "glDisable(ALPHA_TEST)"}));
  EXPECT_EQ(calls_of([] { OGL_setstate(1, 0, 1, 2, 1, 1); }), calls_t{"glEnable(ALPHA_TEST)"});
  EXPECT_EQ(calls_of([] { OGL_setstate(1, 0, 1, 1, 1, 1); }),
            (calls_t{"glEnable(BLEND)", "glDisable(ALPHA_TEST)"}));
  // 1 and 2 both mean "off": no call.
  EXPECT_EQ(calls_of([] { OGL_setstate(2, 0, 2, 1, 2, 2); }), calls_t{});
  // For fog, lighting and depth testing 0 means on; lighting also switches LIGHT0.
  EXPECT_EQ(calls_of([] { OGL_setstate(0, 0, 0, 1, 0, 1); }),
            (calls_t{"glEnable(FOG)", "glEnable(LIGHTING)", "glEnable(LIGHT0)",
                     "glEnable(DEPTH_TEST)"}));
  EXPECT_TRUE(glIsEnabled(GL_FOG));
  EXPECT_EQ(calls_of([] { OGL_setstate(1, 0, 1, 1, 1, 1); }),
            (calls_t{"glDisable(FOG)", "glDisable(LIGHTING)", "glDisable(LIGHT0)",
                     "glDisable(DEPTH_TEST)"}));
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

TEST_F(GlCalls, BindingCache) {
  TEX_reset_bind();
  const calls_t env_modulate = {"glTexEnvf(RGB_SCALE,1)", "glTexEnvf(ALPHA_SCALE,1)",
                                "glTexEnvi(ENV_MODE,MODULATE)"};
  // A first bind sends the bind and a full modulate environment: both scales set to 1, then the
  // mode.
  calls_t first = calls_of([] { TEX_bind_ref(5, 0, 0); });
  calls_t want = {"glBindTexture(5)"};
  want.insert(want.end(), env_modulate.begin(), env_modulate.end());
  EXPECT_EQ(first, want);
  EXPECT_EQ(calls_of([] { TEX_bind_ref(5, 0, 0); }), calls_t{});
  // Same unit and environment, new texture: only the bind goes out.
  EXPECT_EQ(calls_of([] { TEX_bind_ref(6, 0, 0); }), calls_t{"glBindTexture(6)"});

  // Bind only (33) on unit 1: the unit is selected and back, the environment untouched.
  EXPECT_EQ(calls_of([] { TEX_bind_ref(6, 1, tex_env_bind_only); }),
            (calls_t{"glActiveTexture(1)", "glBindTexture(6)", "glActiveTexture(0)"}));
  // Texture 6 is already bound on unit 1, so only the environment is sent, wrapped in the unit
  // switch.
  calls_t later = calls_of([] { TEX_bind_ref(6, 1, 0); });
  want = {"glActiveTexture(1)"};
  want.insert(want.end(), env_modulate.begin(), env_modulate.end());
  want.push_back("glActiveTexture(0)");
  EXPECT_EQ(later, want);

  // After a reset everything is issued again.
  TEX_reset_bind();
  // Four state calls: the bind plus the three environment calls.
  EXPECT_EQ(state_calls(calls_of([] { TEX_bind_ref(6, 0, 0); })).size(), 4u);

  // Units outside 0..7 are refused without a GL call.
  EXPECT_EQ(calls_of([] { TEX_bind_ref(6, 8, 0); }), calls_t{});
  EXPECT_EQ(calls_of([] { TEX_bind_ref(6, -1, 0); }), calls_t{});

  // With the kill switch every texture but the interface atlas becomes the blank one.
  gKillTex.value = 1;
  // Index 0 of the state calls is the bind.
  EXPECT_EQ(state_calls(calls_of([] { TEX_bind_ref(12, 0, 0); }))[0], "glBindTexture(934)");
  EXPECT_EQ(state_calls(calls_of([] { TEX_bind_ref(359, 0, 0); }))[0], "glBindTexture(359)");
  gKillTex.value = 0;
  TEX_reset_bind();
}

TEST_F(GlCalls, EnvironmentModesAndCombinerPresets) {
  TEX_reset_bind();
  // glExt is shared by the whole suite, so the flag is restored below.
  int saved = glExt.combine_avail;
  glExt.combine_avail = 0;  // without combiners a preset number is set as the mode itself
  calls_t c = calls_of([] { TEX_bind_ref(7, 0, GL_REPLACE); });
  EXPECT_EQ(c.back(), "glTexEnvi(ENV_MODE,0x1e01)");
  GLint mode = 0;
  // Read back through the real GL, not the log, to confirm the mode took effect.
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
  EXPECT_EQ(mode, GL_REPLACE);
  c = calls_of([] { TEX_bind_ref(7, 0, 5); });
  EXPECT_EQ(c.back(), "glTexEnvi(ENV_MODE,0x5)");
  // Clears GL's error flag so the GL_NO_ERROR check below sees only errors from the combiner
  // steps.
  glGetError();  // 5 is no GL mode: GL refuses it

  glExt.combine_avail = 1;
  TEX_reset_bind();
  TEX_bind_ref(7, 0, 14);  // MODULATE(previous, texture) / REPLACE(texture alpha)
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
  EXPECT_EQ(mode, GL_COMBINE);
  GLint v = 0;
  glGetTexEnviv(GL_TEXTURE_ENV, GL_COMBINE_RGB, &v);
  EXPECT_EQ(v, GL_MODULATE);
  glGetTexEnviv(GL_TEXTURE_ENV, GL_SOURCE1_RGB, &v);
  EXPECT_EQ(v, GL_TEXTURE);
  glGetTexEnviv(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, &v);
  EXPECT_EQ(v, GL_REPLACE);
  glGetTexEnviv(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, &v);
  EXPECT_EQ(v, GL_TEXTURE);
  TEX_bind_ref(7, 0, 6);  // scales of 4
  GLfloat s = 0;
  glGetTexEnvfv(GL_TEXTURE_ENV, GL_RGB_SCALE, &s);
  EXPECT_EQ(s, 4);
  // Switching from the scale-4 preset to mode 0 sets RGB_SCALE back to 1 as well as the mode.
  TEX_bind_ref(7, 0, 0);  // back to modulate: scales reset to 1
  glGetTexEnvfv(GL_TEXTURE_ENV, GL_RGB_SCALE, &s);
  EXPECT_EQ(s, 1);
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
  EXPECT_EQ(mode, GL_MODULATE);
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
  glExt.combine_avail = saved;

  // The environment colour of a unit the GL lacks is left alone.
  EXPECT_EQ(calls_of([] { TEX_set_tint(reno.tex_units, 1, 1, 1, 1); }), calls_t{});
  EXPECT_EQ(calls_of([] { TEX_set_blend_level(1, 0.5f); }),
            (calls_t{"glActiveTexture(1)", "glTexEnvfv(0x2201)", "glActiveTexture(0)"}));
  TEX_reset_bind();
}

TEST_F(GlCalls, RepeatedPrimitivesChangeNoState) {
  // Sets the state once so the repeat below issues only drawing calls; alpha 1 draws with
  // glColor3f and alpha 0.5 with glColor4f.
  OGL_fillrect(3, 1, 10, 10, 5, 5);
  calls_t again = calls_of([] { OGL_fillrect(3, 1, 20, 10, 5, 5); });
  EXPECT_EQ(state_calls(again), calls_t{});
  EXPECT_EQ(again, (calls_t{"glColor3f", "glBegin", "glVertex2f", "glVertex2f", "glVertex2f",
                            "glVertex2f", "glEnd"}));
  EXPECT_EQ(state_calls(calls_of([] { OGL_line(3, 1, 0, 0, 5, 5); })), calls_t{});
  EXPECT_EQ(calls_of([] { OGL_fillrect(3, 0.5f, 20, 10, 5, 5); })[0], "glColor4f");

  // Textured quads: the slot is bound once; slot 0 binds nothing (the last texture stays).
  TEX_reset_bind();
  auto quad = [](int slot, int units) {
    OGL_2dquad(slot, 0, 1, 0, 0, 0, 0, 0, 8, 0, 1, 8, 8, 1, 1, 8, 0, 1, 0, units, 1, 0);
  };
  calls_t first = state_calls(calls_of([&] { quad(9, 1); }));
  EXPECT_EQ(first.front(), "glEnable(TEXTURE_2D)");
  EXPECT_EQ(first[1], "glBindTexture(" + std::to_string(tman.get_known_obj(9)->gl_name) + ")");
  EXPECT_EQ(state_calls(calls_of([&] { quad(9, 1); })), calls_t{});
  // Slot 0 with one unit keeps the enabled unit and its texture; only dropping to zero units sends
  // a call.
  EXPECT_EQ(state_calls(calls_of([&] { quad(0, 1); })), calls_t{});
  EXPECT_EQ(state_calls(calls_of([&] { quad(0, 0); })), calls_t{"glDisable(TEXTURE_2D)"});
  // The 'd' quad always enables one unit, even without a slot.
  EXPECT_EQ(state_calls(calls_of([] { OGL_2dquad_d(0, 0, 1, 0, 0, 0, 0, 4, 4, 1, 1, 1); })),
            calls_t{"glEnable(TEXTURE_2D)"});
  OGL_setstate(1, 0, 1, 1, 1, 1);
  TEX_reset_bind();
}

static int count(const calls_t& c, const std::string& what) {
  int n = 0;
  // The comparison adds as 0 or 1.
  for (const std::string& s : c) n += s == what;
  return n;
}

TEST_F(GlCalls, CirclesAndArcs) {
  OGL_setstate(1, 0, 1, 1, 1, 1);
  // r 2.5: one line per unit step, dy = -2.5 .. 2.5.
  calls_t c = calls_of([] { OGL_fillcircle(0, 1, 50, 50, 2.5f); });
  // Radius 2.5 gives dy of -2.5, -1.5, ..., 2.5: six lines, each with its own glBegin; radius 0
  // gives one and a negative radius none.
  EXPECT_EQ(count(c, "glBegin"), 6);
  EXPECT_EQ(count(calls_of([] { OGL_fillcircle(0, 1, 50, 50, 0); }), "glBegin"), 1);
  EXPECT_EQ(calls_of([] { OGL_fillcircle(0, 1, 50, 50, -1); }), calls_t{});
  EXPECT_EQ(count(calls_of([] { OGL_framecircle(0, 1, 50, 50, 10); }), "glVertex2f"), 73);
  c = calls_of([] { OGL_arc(0, 50, 50, 5, 10, 30, 20); });  // a1 below a0: empty block
  EXPECT_EQ(count(c, "glBegin"), 1);
  EXPECT_EQ(count(c, "glVertex2f"), 0);
  EXPECT_EQ(count(calls_of([] { OGL_arc(0, 50, 50, 5, 10, 30, 30); }), "glVertex2f"), 2);
  // Vertices come in pairs per degree from a0 to a1 inclusive: 0..90 is 91 steps, 182 vertices,
  // and 30..30 is one step, 2 vertices.
  EXPECT_EQ(count(calls_of([] { OGL_arc(0, 50, 50, 5, 10, 0, 90); }), "glVertex2f"), 182);
  EXPECT_EQ(count(calls_of([] { OGL_grayrect(0, 0, 5, 5, 0.5f); }), "glColor4f"), 1);
}

TEST_F(GlCalls, PixelSpecBeforeTheFirstFrameMakesNoGlCall) {
  // With no current window the call returns before touching GL, leaving design_x0 at 0.
  wins.cur_win = -1;
  wins.pix_dx = 1280;
  EXPECT_EQ(calls_of([] { OGL_pix_specs(0); }), calls_t{});
  EXPECT_EQ(wins.design_x0, 0);
  wins.cur_win = 0;
  calls_t c = calls_of([] { OGL_pix_specs(0); });
  EXPECT_EQ(wins.design_x0, 240);
  EXPECT_EQ(c, (calls_t{"glMatrixMode", "glLoadIdentity", "glViewport", "glMatrixMode",
                        "glLoadMatrixf", "glMatrixMode", "glLoadMatrixf"}));
  // Restores the width and recomputes so later tests draw with the suite's original projection.
  wins.pix_dx = 800;
  OGL_pix_specs(0);
}

TEST_F(GlCalls, ScissorBoxFollowsTheSubWindow) {
  wins.swin_x = 100;
  wins.swin_y = 50;
  // The box is offset by the sub-window: 10 + 100 = 110 and 20 + 50 = 70; height 30.7 truncates to
  // 30 and a width of -5 clamps to 0.
  EXPECT_EQ(calls_of([] { OGL_scissors(10, 20, 0, 30.7f); }),
            (calls_t{"glEnable(SCISSOR_TEST)", "glScissor(110,70,0,30)"}));
  EXPECT_EQ(calls_of([] { OGL_scissors(10, 20, -5, 8); }),
            (calls_t{"glEnable(SCISSOR_TEST)", "glScissor(110,70,0,8)"}));
  EXPECT_EQ(calls_of([] { OGL_scissors_end(); }), calls_t{"glDisable(SCISSOR_TEST)"});
  // Resets the offsets shared with later tests.
  wins.swin_x = wins.swin_y = 0;
}

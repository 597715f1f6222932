/*
 * Binds textures to texture units through a per-unit cache of the last name and environment mode,
 * so repeated identical binds issue no GL calls. A mode is applied either as a combiner preset
 * from the table (when the combine extension is available and the mode is a table key) or as a
 * plain GL_TEXTURE_ENV_MODE. TEX_reset_bind clears the cache so the next bind of each unit issues
 * the GL calls again. The tint and blend-level setters write a unit's environment colour and then
 * make unit 0 active again.
 */
#include "TEX_bind.h"

#include <GL/glext.h>

#include "OGL_extensions.h"
#include "UTL_stat_standin.h"
#include "hl_types.h"
#include "reno.h"

// -1 marks a unit with nothing cached.
static int o_tex[tex_bind_units] = {-1, -1, -1, -1, -1, -1, -1, -1};
static int o_mod[tex_bind_units] = {-1, -1, -1, -1, -1, -1, -1, -1};

// While its value is nonzero, TEX_bind_ref replaces every texture name except 359 by 934.
UTL_stat gKillTex("perf/kill_tex", (UTL_stat_type)4, 0.0f);

namespace {

// One combiner source: GL source and operand (colour, alpha, or their complements).
struct src_t {
  GLenum src;
  GLenum op;
};
// mode is the lookup key. The sources after each function's argument count are never sent. A scale
// is written only when it differs from 1.
struct preset_t {
  int mode;
  GLenum rgb_func;
  src_t rgb[3];
  GLenum alpha_func;
  src_t alpha[3];
  float rgb_scale, alpha_scale;
  int set_const;       // 1: the preset sets the environment colour itself
  float constant[4];
};

const GLenum P = GL_PREVIOUS, T = GL_TEXTURE, C = GL_CONSTANT, Q = GL_PRIMARY_COLOR;
const GLenum SC = GL_SRC_COLOR, SA = GL_SRC_ALPHA, MSA = GL_ONE_MINUS_SRC_ALPHA;
const src_t none = {P, SC};
const src_t noneA = {P, SA};

#define S(s) src_t{s, SC}
#define A(s) src_t{s, SA}
#define NA(s) src_t{s, MSA}
// RGB arguments take the source's colour unless marked; alpha arguments its alpha.
const preset_t presets[] = {
    {1, GL_ADD, {S(P), S(T), none}, GL_REPLACE, {A(P), noneA, noneA}, 1, 1, 0, {}},
    {2, GL_ADD, {S(P), S(T), none}, GL_ADD, {A(P), A(T), noneA}, 1, 1, 0, {}},
    {3, GL_INTERPOLATE, {S(P), S(T), S(C)}, GL_REPLACE, {A(P), noneA, noneA}, 1, 1, 0, {}},
    {4, GL_INTERPOLATE, {S(P), S(T), S(C)}, GL_INTERPOLATE, {A(P), A(T), A(C)}, 1, 1, 0, {}},
    {5, GL_MODULATE, {S(P), S(C), none}, GL_REPLACE, {A(P), noneA, noneA}, 4, 1, 0, {}},
    {6, GL_MODULATE, {S(P), S(C), none}, GL_MODULATE, {A(P), A(C), noneA}, 4, 4, 0, {}},
    {14, GL_MODULATE, {S(P), S(T), none}, GL_REPLACE, {A(T), noneA, noneA}, 1, 1, 0, {}},
    {15, GL_REPLACE, {S(P), none, none}, GL_SUBTRACT, {A(T), A(P), noneA}, 1, 4, 0, {}},
    {16, GL_REPLACE, {S(P), none, none}, GL_MODULATE, {NA(P), A(T), noneA}, 1, 1, 0, {}},
    {17, GL_MODULATE, {S(P), NA(P), none}, GL_REPLACE, {A(C), noneA, noneA}, 1, 1, 1, {1, 1, 1, 1}},
    {18, GL_REPLACE, {S(P), none, none}, GL_REPLACE, {A(P), noneA, noneA}, 1, 1, 0, {}},
    {19, GL_REPLACE, {S(P), none, none}, GL_REPLACE, {A(C), noneA, noneA}, 1, 1, 1, {1, 1, 1, 1}},
    {20, GL_MODULATE, {S(P), S(T), none}, GL_REPLACE, {A(C), noneA, noneA}, 1, 1, 1, {1, 1, 1, 1}},
    {21, GL_MODULATE, {S(P), S(T), none}, GL_REPLACE, {A(P), noneA, noneA}, 1, 1, 0, {}},
    {22, GL_REPLACE, {A(T), none, none}, GL_REPLACE, {A(C), noneA, noneA}, 1, 1, 1, {1, 1, 1, 1}},
    {23, GL_REPLACE, {S(P), none, none}, GL_REPLACE, {A(T), noneA, noneA}, 1, 1, 0, {}},
    {24, GL_INTERPOLATE, {S(T), S(P), A(T)}, GL_REPLACE, {A(P), noneA, noneA}, 1, 1, 0, {}},
    {25, GL_INTERPOLATE, {S(T), S(P), A(P)}, GL_REPLACE, {A(P), noneA, noneA}, 1, 1, 0, {}},
    {26, GL_MODULATE, {S(P), A(T), none}, GL_REPLACE, {A(P), noneA, noneA}, 1, 1, 0, {}},
    {27, GL_INTERPOLATE, {S(T), S(P), S(C)}, GL_INTERPOLATE, {A(T), A(P), A(C)}, 1, 1, 0, {}},
    {28, GL_INTERPOLATE, {S(T), S(C), A(T)}, GL_REPLACE, {A(P), noneA, noneA}, 1, 1, 0, {}},
    {29, GL_MODULATE, {S(P), S(Q), none}, GL_REPLACE, {A(P), noneA, noneA}, 1, 1, 0, {}},
    {30, GL_MODULATE, {S(P), S(C), none}, GL_MODULATE, {A(P), A(C), noneA}, 1, 1, 0, {}},
    {31, GL_INTERPOLATE, {S(P), S(C), S(T)}, GL_REPLACE, {A(P), noneA, noneA}, 1, 1, 1, {0, 0, 0, 0}},
    {32, GL_INTERPOLATE, {S(Q), S(C), S(T)}, GL_REPLACE, {A(T), noneA, noneA}, 1, 1, 1, {0, 0, 0, 0}},
};
#undef S
#undef A
#undef NA

// Linear search. A mode missing from the table, such as the GL_MODULATE enum, returns null and is
// applied as a plain environment mode.
const preset_t* find_preset(int mode) {
  for (const preset_t& p : presets)
    if (p.mode == mode) return &p;
  return nullptr;
}

// REPLACE takes 1 argument, INTERPOLATE 3, and every other function here (ADD, MODULATE, SUBTRACT)
// 2.
int arg_count(GLenum func) {
  if (func == GL_REPLACE) return 1;
  if (func == GL_INTERPOLATE) return 3;
  return 2;
}

void set_preset(const preset_t& p) {
  static const GLenum rgb_src[3] = {GL_SOURCE0_RGB, GL_SOURCE1_RGB, GL_SOURCE2_RGB};
  static const GLenum rgb_op[3] = {GL_OPERAND0_RGB, GL_OPERAND1_RGB, GL_OPERAND2_RGB};
  static const GLenum al_src[3] = {GL_SOURCE0_ALPHA, GL_SOURCE1_ALPHA, GL_SOURCE2_ALPHA};
  static const GLenum al_op[3] = {GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA};
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, p.rgb_func);
  for (int i = 0; i < arg_count(p.rgb_func); ++i) {
    glTexEnvi(GL_TEXTURE_ENV, rgb_src[i], p.rgb[i].src);
    glTexEnvi(GL_TEXTURE_ENV, rgb_op[i], p.rgb[i].op);
  }
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, p.alpha_func);
  for (int i = 0; i < arg_count(p.alpha_func); ++i) {
    glTexEnvi(GL_TEXTURE_ENV, al_src[i], p.alpha[i].src);
    glTexEnvi(GL_TEXTURE_ENV, al_op[i], p.alpha[i].op);
  }
  // TEX_bind_ref sets both scales to 1 before calling this, so skipping a scale of 1 still leaves
  // 1.
  if (p.rgb_scale != 1) glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, p.rgb_scale);
  if (p.alpha_scale != 1) glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, p.alpha_scale);
  // A preset with set_const overwrites any tint or blend level set earlier on the unit.
  if (p.set_const) glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, p.constant);
}

}  // namespace

void TEX_bind_ref(int name, int unit, int env_mode, unsigned int target) {
  // The cache has eight entries; any other unit would index past it.
  if (unit < 0 || unit >= tex_bind_units) {
    xer << "TEX_bind_ref: texture unit " << unit << " refused (units 0 to 7 only).\n";
    return;
  }
  // An env_mode of 0 means GL_MODULATE.
  int mode = env_mode == 0 ? GL_MODULATE : env_mode;
  if (gKillTex.value != 0 && name != 359) name = 934;
  // A cache hit returns before any GL call, including the unit switch.
  if (o_tex[unit] == name && o_mod[unit] == mode) return;

  // Unit 0 is taken to be the active unit on entry and is made active again before returning.
  if (unit > 0) glActiveTexture(GL_TEXTURE0 + unit);
  if (name != o_tex[unit]) {
    glBindTexture(target, (GLuint)name);
    o_tex[unit] = name;
  }
  // tex_env_bind_only binds the texture but neither touches the environment nor caches the mode.
  if (mode != tex_env_bind_only && mode != o_mod[unit]) {
    o_mod[unit] = mode;
    // Both scales are reset because an earlier preset may have left one at 4.
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f);
    glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1.0f);
    const preset_t* p = glExt.combine_avail ? find_preset(mode) : nullptr;
    if (p) set_preset(*p);
    else glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
  }
  if (unit > 0) glActiveTexture(GL_TEXTURE0);
}

void TEX_reset_bind() {
  for (int i = 0; i < tex_bind_units; ++i) {
    o_tex[i] = -1;
    o_mod[i] = -1;
  }
}

static void set_env_colour(int unit, const float c[4]) {
  // Units at or beyond reno.tex_units are ignored. Unit 0 or below writes to the active unit
  // without switching.
  if (unit >= reno.tex_units) return;
  if (unit <= 0) {
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, c);
    return;
  }
  glActiveTexture(GL_TEXTURE0 + unit);
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, c);
  glActiveTexture(GL_TEXTURE0);
}

void TEX_set_tint(int unit, float r, float g, float b, float a) {
  const float c[4] = {r, g, b, a};
  set_env_colour(unit, c);
}

void TEX_set_blend_level(int unit, float level) {
  const float c[4] = {level, level, level, level};
  set_env_colour(unit, c);
}

/*
 * Chooses and binds a GLSL variant of one shader source for each fixed-function request.
 * legacy_values turns fog, texture units, lighting and the current off-screen pass kind into four
 * symbol values, which give both the variant id and the variant that the conditional family
 * compiles. The family is a function-local static made on the first call with GLSL, and g_family
 * publishes it for OGL_legacy_shader_family.
 */
#include "OGL_legacy_shader.h"

#include "OGL_extensions.h"
#include "OGL_framebuffer.h"
#include "OGL_shader.h"
#include "OGL_shader_conditional.h"
#include "colr.h"

namespace {
// The value counts 2, 3, 2 and 2 give 24 variants, with ids 0..23.
const OGL_conditional_t kSyms[] = {{"FOG", 2}, {"NUM_TU", 3}, {"GAMMA", 2}, {"LIT", 2}, {nullptr, 0}};
const char* kUniforms[] = {"u_tex0", "u_tex1", "u_gamma", nullptr};
enum { u_tex0 = 0, u_tex1 = 1, u_gamma = 2 };

OGL_shader_conditional* g_family = nullptr;

void legacy_values(ogl_fog_mode fog, int units, ogl_lit_mode lit, int values[4]) {
  values[0] = fog == 0 ? 1 : 0;
  values[1] = units;
  values[2] = (OGL_framebuffer::mTypeNow == 1 || OGL_framebuffer::mTypeNow == 2) ? 1 : 0;
  values[3] = lit == 0 ? 1 : 0;
}

// Made by the first call with GLSL available, destroyed at exit (unbinding itself first).
OGL_shader_conditional& legacy_family() {
  static OGL_shader_conditional legacy_shader("legacy.glsl", nullptr, "legacy.glsl", kUniforms,
                                              nullptr, kSyms, nullptr);
  g_family = &legacy_shader;
  return legacy_shader;
}
}  // namespace

OGL_shader_conditional* OGL_legacy_shader_family() { return g_family; }

int OGL_legacy_variant_id(ogl_fog_mode fog, int units, ogl_lit_mode lit) {
  int v[4];
  legacy_values(fog, units, lit, v);
  // Example: FOG 0, two units, GAMMA 1 and LIT 1 give 0 + 2 x (2 + 3 x (1 + 2 x 1)) = 22.
  return v[0] + 2 * (v[1] + 3 * (v[2] + 2 * v[3]));
}

void OGL_set_legacy_shader(ogl_fog_mode fog, int units, ogl_lit_mode lit, ogl_al_mode al,
                           ogl_deR_mode de_r, ogl_deW_mode de_w) {
  // Fog is the shader's business: fixed-function fog stays off.
  OGL_setstate(1, units, lit, al, de_r, de_w);
  if (!glExt.glsl_avail) return;
  OGL_shader_conditional& family = legacy_family();
  int v[4];
  legacy_values(fog, units, lit, v);
  int id = family.id_from_flags(v);
  family.bind(id);
  OGL_shader* s = family.get_variant(id);
  if (units > 0) s->set_uniform_int(u_tex0, 0);
  if (units > 1) s->set_uniform_int(u_tex1, 1);
  if (v[2]) {
    float g = colr.screen_gamma;
    float r = 1.0f / g;
    s->set_uniform_2f(u_gamma, g, r);
  }
}

#pragma once
// A drop-in for OGL_setstate that draws the fixed-function features (textures, fog, lighting)
// through a GLSL program where GLSL is available: one variant of "legacy.glsl" per combination
// of fog, texture units, gamma (drawing into a float target or a G-buffer) and lighting.
// Main thread, GL context current.
#include "OGL_state.h"

class OGL_shader_conditional;

// Sets the fixed-function state with fog off whatever `fog` says; with GLSL, binds the variant
// for the request (compiling it on first use) and sets its uniforms through the cache. The
// program stays bound: return to fixed function with OGL_shader::unbind_shaders. `units` 0..2.
void OGL_set_legacy_shader(ogl_fog_mode fog, int units, ogl_lit_mode lit, ogl_al_mode al,
                           ogl_deR_mode de_r, ogl_deW_mode de_w);
// The variant id of a request: FOG + 2 x (NUM_TU + 3 x (GAMMA + 2 x LIT)). Pure apart from
// reading the off-screen pass kind (OGL_framebuffer::mTypeNow).
int OGL_legacy_variant_id(ogl_fog_mode fog, int units, ogl_lit_mode lit);
// The family, once the first call with GLSL made it; null before.
OGL_shader_conditional* OGL_legacy_shader_family();

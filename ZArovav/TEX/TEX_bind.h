#pragma once
// The texture binding cache: every bind goes through TEX_bind_ref, which remembers the GL name
// and environment mode of texture units 0..7 and issues GL calls only for what changes. Main
// thread, GL context current. Code that binds or changes units behind its back (a new context,
// deleted texture names, an off-screen pass) calls TEX_reset_bind.
#include <GL/gl.h>

// Environment modes: 0 GL_MODULATE; 33 bind only (environment untouched); the combiner presets
// 1..6 and 14..32 when glExt.combine_avail; any other value is set as GL_TEXTURE_ENV_MODE.
const int tex_env_bind_only = 33;
const int tex_bind_units = 8;

// Binds `name` to `target` on `unit` (0..7; other units are refused with a log line and no GL
// call) and sets the environment mode. Leaves unit 0 active.
void TEX_bind_ref(int name, int unit, int env_mode, unsigned int target = GL_TEXTURE_2D);
// Forgets every cached name and mode, so the next binds reach GL.
void TEX_reset_bind();
// The unit's environment colour; nothing for a unit at or beyond reno.tex_units.
void TEX_set_tint(int unit, float r, float g, float b, float a);
void TEX_set_blend_level(int unit, float level);

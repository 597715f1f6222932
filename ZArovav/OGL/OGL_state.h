#pragma once
// The one switch for the fixed-function state every drawing call needs: fog, enabled texture
// units, lighting, blending/alpha test, depth test and depth writes. It remembers what it last
// set and issues GL calls only for switches that change. Main thread, GL context current.

// For fog, lighting, depth test and depth writes: 0 turns the feature on, any other value off.
typedef int ogl_fog_mode;
typedef int ogl_lit_mode;
typedef int ogl_deR_mode;
typedef int ogl_deW_mode;
// 0 neither, 1 blending, 2 alpha test, 3 blending and alpha test.
typedef int ogl_al_mode;
enum ogl_al_mode_values { al_none = 0, al_blend = 1, al_test = 2, al_both = 3 };

// Texture units that OGL_setstate last enabled (0 after a request of 0 or less).
extern int num_units;
// A stored 4 x 4 matrix (GL column order), identity at start; plain storage.
extern float local_transform[16];

// `units`: GL_TEXTURE_2D on units 0..units-1, clamped to reno.tex_units; units 8 and up are
// never touched. The first call reads the current GL state once (glIsEnabled).
void OGL_setstate(ogl_fog_mode fog, int units, ogl_lit_mode lit, ogl_al_mode al,
                  ogl_deR_mode de_r, ogl_deW_mode de_w);
// Scissor test on for a rectangle in UI units relative to the current sub-window.
void OGL_scissors(float x, float y, float width, float height);
void OGL_scissors_end();
float* OGL_get_local_transform();
void OGL_set_local_transform(float* m);
void OGL_reset_local_transform();

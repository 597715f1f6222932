#pragma once
// 3-D helpers beside the 2-D primitives: vertex emitters for lines and quads with computed
// normals, two solids (a wheel-like disc and a box), a value-to-colour ramp, and a debugging
// overlay that collects forces, triangles, centres of gravity and probe points during a frame and
// draws them at once. None of the emitters or solids sets GL state or colour: the caller does
// (OGL_setstate). Main thread, GL context current, unless a function says otherwise.

// glVertex3f of both points, inside the caller's glBegin(GL_LINES) / glEnd.
void OGL_3dline(float x1, float y1, float z1, float x2, float y2, float z2);
// The normal and four textured vertices of a quad, inside the caller's glBegin(GL_QUADS).
// Texture (1,1) (1,0) (0,0) (0,1) at p1..p4.
void OGL_3dquad(float* p1, float* p2, float* p3, float* p4);
// As OGL_3dquad with texture (s1,t1) (s1,t2) (s2,t2) (s2,t1) at p1..p4.
void OGL_3dquad_st(float* p1, float* p2, float* p3, float* p4, float s1, float t1, float s2,
                   float t2);
// A wheel about the x axis at (x, y, z): band radius s, bevelled to flat caps of radius 0.38 s at
// x = -s and x = s, in 30-degree segments. Complete with its glBegin/glEnd blocks; needs the
// lookup_sin / lookup_cos tables.
void OGL_disc(float x, float y, float z, float s);
// A box centred on x and z that stands on y and reaches y + height. Complete.
void OGL_cube(float x, float y, float z, float width, float height, float depth, float s1,
              float s2, float t1, float t2);
// Sets the GL current colour for v in 0..1 (below 0 black, above 1 as 1), through the palette's
// darkness, monochrome and global-alpha steps (no tint).
void OGL_spectrum_rgb(float v);

// The overlay: each call appends one record (pointers to three floats each). Main thread; the
// arrays are not locked.
void OGL_show_force(float* at, float* force);
void OGL_show_tri(float* a, float* b, float* c);
void OGL_show_cg(float* p);
void OGL_show_probe(float* p);
// Draws everything collected over the scene (no depth test); with purge the arrays are emptied
// afterwards, keeping their storage.
void OGL_draw_and_purge_physics(bool purge);

// ---- Pure helpers (any thread; exposed for the tests) ----

// The quad normal: (p3 - p2) x (p2 - p1), normalised; (0, 1, 0) when that has length 0.
void OGL_quad_normal(const float* p1, const float* p2, const float* p3, float n[3]);
// The ramp's colour for v before the palette steps (rgb only).
void OGL_spectrum_ramp(float v, float rgb[3]);
// The colour OGL_spectrum_rgb sets: rgba[3] is the alpha; returns 1 when it is opaque enough
// for glColor3f. Reads the palette and the global alpha.
int OGL_spectrum_rule(float v, float rgba[4]);
// Records held by the overlay now: forces, triangles, centres of gravity, probes.
void OGL_physics_counts(int counts[4]);

// The spectrum entry (0..999) of the legend's point i for a legend `height` points tall over
// lo..hi: the first point takes entry 0, lo equal to hi gives entry 0 for every point. Pure.
int OGL_legend_entry(int i, float height, float lo, float hi);

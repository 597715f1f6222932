#pragma once
// 2-D drawing primitives in palette colours. Positions are UI units relative to the current
// sub-window (its origin is added to every vertex); one unit is one pixel, y up. Outlines,
// lines and triangles add 0.5 to land on pixel centres; fills and quads do not. Each primitive:
// OGL_setstate, the texture bind where it draws one, the palette colour rule, one glBegin/glEnd.
// Main thread, GL context current.
#include "OGL_state.h"

void OGL_line(int colour, float alpha, float x1, float y1, float x2, float y2);
void OGL_fillrect(int colour, float alpha, float x, float y, float width, float height);
// A fill in palette colour 12.
void OGL_grayrect(float x, float y, float width, float height, float alpha);
void OGL_framerect(int colour, float alpha, float x, float y, float width, float height);
void OGL_filltri(int colour, float alpha, float x1, float y1, float x2, float y2, float x3,
                 float y3);
void OGL_fillcircle(int colour, float alpha, float cx, float cy, float r);
void OGL_framecircle(int colour, float alpha, float cx, float cy, float r);
// Ring sector from a0 to a1 degrees (clockwise from straight up) between radii r1 and r2.
void OGL_arc(int colour, float cx, float cy, float r1, float r2, float a0, float a1);
// One quad, corners in the order given with their texture coordinates. A slot above 0 is bound
// on unit 0 with environment mode `env` (0 = GL_MODULATE); slot 0 or below binds nothing.
void OGL_2dquad(int slot, int colour, float alpha, float x1, float y1, float s1, float t1,
                float x2, float y2, float s2, float t2, float x3, float y3, float s3, float t3,
                float x4, float y4, float s4, float t4, int units, ogl_al_mode al, int env);
// A quad from (x, y) of width x height with texture (s, t)..(s + ds, t + dt); always 1 unit.
void OGL_2dquad_d(int slot, int colour, float alpha, float x, float y, float s, float t,
                  float width, float height, float ds, float dt, ogl_al_mode al);
// Fills the whole window, whatever the sub-window, with palette colour 39 at opacity 1.
void OGL_plot_back_col();

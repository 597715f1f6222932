/*
 * Immediate-mode 2-D primitives in palette colours: each one shifts its coordinates by the current
 * sub-window origin (wins.swin_x, wins.swin_y), sets the fixed GL state through OGL_setstate,
 * applies the colour with col_to_gl and emits one glBegin/glEnd batch. The filled circle is built
 * from OGL_line calls, one per unit row, and the background fill reuses OGL_fillrect. The textured
 * quads bind their slot through tman before the colour is set.
 */
#include "OGL_draw.h"

#include <GL/gl.h>

#include <cmath>

#include "colr.h"
#include "hl_types.h"
#include "tman.h"
#include "wins.h"

void OGL_line(int colour, float alpha, float x1, float y1, float x2, float y2) {
  float ox = wins.swin_x, oy = wins.swin_y;
  // The second argument is the one the textured quads fill with their unit count; the untextured
  // primitives pass 0.
  OGL_setstate(1, 0, 1, 1, 1, 1);
  col_to_gl(colour, alpha);
  glBegin(GL_LINES);
  glVertex2f(x1 + ox + 0.5f, y1 + oy + 0.5f);
  glVertex2f(x2 + ox + 0.5f, y2 + oy + 0.5f);
  glEnd();
}

void OGL_fillrect(int colour, float alpha, float x, float y, float width, float height) {
  float X = x + wins.swin_x, Y = y + wins.swin_y;
  OGL_setstate(1, 0, 1, 1, 1, 1);
  col_to_gl(colour, alpha);
  glBegin(GL_QUADS);
  glVertex2f(X, Y);
  glVertex2f(X, Y + height);
  glVertex2f(X + width, Y + height);
  glVertex2f(X + width, Y);
  glEnd();
}

void OGL_grayrect(float x, float y, float width, float height, float alpha) {
  OGL_fillrect(12, alpha, x, y, width, height);
}

void OGL_framerect(int colour, float alpha, float x, float y, float width, float height) {
  float X = x + wins.swin_x + 0.5f, Y = y + wins.swin_y + 0.5f;
  OGL_setstate(1, 0, 1, 1, 1, 1);
  col_to_gl(colour, alpha);
  // GL_LINE_LOOP joins the last corner back to the first, so four vertices give all four edges.
  glBegin(GL_LINE_LOOP);
  glVertex2f(X, Y);
  glVertex2f(X, Y + height);
  glVertex2f(X + width, Y + height);
  glVertex2f(X + width, Y);
  glEnd();
}

void OGL_filltri(int colour, float alpha, float x1, float y1, float x2, float y2, float x3,
                 float y3) {
  float ox = wins.swin_x + 0.5f, oy = wins.swin_y + 0.5f;
  OGL_setstate(1, 0, 1, 1, 1, 1);
  col_to_gl(colour, alpha);
  glBegin(GL_TRIANGLES);
  glVertex2f(x1 + ox, y1 + oy);
  glVertex2f(x2 + ox, y2 + oy);
  glVertex2f(x3 + ox, y3 + oy);
  glEnd();
}

void OGL_fillcircle(int colour, float alpha, float cx, float cy, float r) {
  float r2 = r * r;
  // One horizontal span per unit step of dy, each drawn by a separate OGL_line call. For r = 2, dy
  // runs -2, -1, 0, 1, 2 and the half-widths h are 0, 1.73, 2, 1.73, 0, giving five rows.
  for (float dy = -r; dy <= r; dy += 1.0f) {
    float h = std::sqrt(r2 - dy * dy);
    OGL_line(colour, alpha, cx - h, cy + dy, cx + h, cy + dy);
  }
}

void OGL_framecircle(int colour, float alpha, float cx, float cy, float r) {
  float X = cx + wins.swin_x, Y = cy + wins.swin_y;
  OGL_setstate(1, 0, 1, 1, 1, 1);
  col_to_gl(colour, alpha);
  glBegin(GL_LINE_STRIP);
  // The tables are indexed by whole degrees, with sin for x and cos for y, so angle 0 is (X, Y +
  // r), straight up. With 5-degree steps the strip has 73 vertices, and the last one repeats the
  // first, which closes the outline.
  glVertex2f(X + r * lookup_sin[0] + 0.5f, Y + r * lookup_cos[0] + 0.5f);
  for (int a = 5; a <= 360; a += 5)
    glVertex2f(X + r * lookup_sin[a] + 0.5f, Y + r * lookup_cos[a] + 0.5f);
  glEnd();
}

void OGL_arc(int colour, float cx, float cy, float r1, float r2, float a0, float a1) {
  float X = cx + wins.swin_x, Y = cy + wins.swin_y;
  OGL_setstate(1, 0, 1, 1, 1, 1);
  col_to_gl(colour, 1.0f);
  glBegin(GL_QUAD_STRIP);
  // One inner/outer vertex pair per degree. For a0 = 0 and a1 = 90 that is 91 pairs, or 90 quads.
  // When a1 < a0 the strip is empty, and a1 itself is reached only when a1 - a0 is a whole number.
  for (float a = a0; a <= a1; a += 1.0f) {
    // Degrees to radians (pi / 180).
    float q = a * 0.017453294f;
    float s = sinf(q), c = cosf(q);
    glVertex2f(X + r1 * s, Y + r1 * c);
    glVertex2f(X + r2 * s, Y + r2 * c);
  }
  glEnd();
}

void OGL_2dquad(int slot, int colour, float alpha, float x1, float y1, float s1, float t1,
                float x2, float y2, float s2, float t2, float x3, float y3, float s3, float t3,
                float x4, float y4, float s4, float t4, int units, ogl_al_mode al, int env) {
  float ox = wins.swin_x, oy = wins.swin_y;
  OGL_setstate(1, units, 1, al, 1, 1);
  // With slot 0 or below, the quad is drawn with whatever texture is already bound.
  if (slot > 0) tman.bind_ref(slot, 0, env);
  col_to_gl(colour, alpha);
  glBegin(GL_QUADS);
  glTexCoord2f(s1, t1);
  glVertex2f(x1 + ox, y1 + oy);
  glTexCoord2f(s2, t2);
  glVertex2f(x2 + ox, y2 + oy);
  glTexCoord2f(s3, t3);
  glVertex2f(x3 + ox, y3 + oy);
  glTexCoord2f(s4, t4);
  glVertex2f(x4 + ox, y4 + oy);
  glEnd();
}

void OGL_2dquad_d(int slot, int colour, float alpha, float x, float y, float s, float t,
                  float width, float height, float ds, float dt, ogl_al_mode al) {
  float X = x + wins.swin_x, Y = y + wins.swin_y;
  OGL_setstate(1, 1, 1, al, 1, 1);
  if (slot > 0) tman.bind_ref(slot, 0, 0);
  col_to_gl(colour, alpha);
  glBegin(GL_QUADS);
  glTexCoord2f(s, t);
  glVertex2f(X, Y);
  // t grows with y, so (s, t) maps to the lower-left corner in these y-up coordinates.
  glTexCoord2f(s, t + dt);
  glVertex2f(X, Y + height);
  glTexCoord2f(s + ds, t + dt);
  glVertex2f(X + width, Y + height);
  glTexCoord2f(s + ds, t);
  glVertex2f(X + width, Y);
  glEnd();
}

void OGL_plot_back_col() {
  // The whole 2-D extent in UI units: the window's pixels, or more while a window shows a larger
  // area scaled down (the key-binding editor's).
  float w = wins.view_dx > wins.pix_dx ? wins.view_dx : (float)wins.pix_dx;
  float h = wins.view_dy > wins.pix_dy ? wins.view_dy : (float)wins.pix_dy;
  // The sub-window origin is subtracted here because OGL_fillrect adds it back, so the rectangle
  // always starts at the window's own (0, 0).
  OGL_fillrect(39, 1.0f, -wins.swin_x, -wins.swin_y, w, h);
}

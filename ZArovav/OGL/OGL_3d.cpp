/*
 * Emits immediate-mode geometry and keeps a per-frame debugging overlay. The quad emitters send a
 * normal from OGL_quad_normal before their textured corners. The disc and the box wrap their own
 * glBegin/glEnd blocks in a pushed, translated matrix. The colour ramp blends seven anchor colours
 * over six equal parts of 0..1 and hands the result to colr.shade_rule. The four overlay vectors
 * are the shared state: the OGL_show_* calls append whole records, OGL_physics_counts reads their
 * sizes, and OGL_draw_and_purge_physics draws them and may empty them.
 */
#include "OGL_3d.h"

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "OGL_state.h"
#include "colr.h"
#include "hl_types.h"

namespace {
// The overlay, emptied by a purging draw; storage is kept for the next frame.
std::vector<float> d_forces;  // 6 floats: point of action, point + force
std::vector<float> d_tris;    // 9 floats: three corners
std::vector<float> d_cg;      // 3 floats
std::vector<float> d_probe;   // 3 floats

const float kAnchors[7][3] = {{0, 0, 0}, {1, 0, 0},    {1, 0.32f, 0.08f}, {1, 1, 0},
                              {0, 1, 0}, {0, 0, 1},    {0.8f, 0, 0.8f}};
// Each segment is a sixth wide, and segment i blends anchor i into anchor i + 1. The factor 6 in
// OGL_spectrum_ramp turns the offset into a segment into a 0..1 blend.
const float kSegStart[6] = {0.0f, 0.16666667f, 0.33333334f, 0.5f, 0.6666667f, 0.8333333f};

void push3(std::vector<float>& v, const float* p) { v.insert(v.end(), p, p + 3); }

// One rim point of the disc, at height x0 and radius r, angle a in whole degrees.
void rim(float x0, float r, int a) { glVertex3f(x0, r * lookup_cos[a], -r * lookup_sin[a]); }
}  // namespace

void OGL_quad_normal(const float* p1, const float* p2, const float* p3, float n[3]) {
  // Only p1..p3 enter the normal, so p4 is taken to lie in their plane. Example: p1 (0,0,0), p2
  // (1,0,0) and p3 (1,0,1) give a = (0,0,1), b = (1,0,0) and n = (0,1,0).
  float a[3] = {p3[0] - p2[0], p3[1] - p2[1], p3[2] - p2[2]};
  float b[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
  n[0] = a[1] * b[2] - a[2] * b[1];
  n[1] = a[2] * b[0] - a[0] * b[2];
  n[2] = a[0] * b[1] - a[1] * b[0];
  float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (len != 0) {
    float k = 1.0f / len;
    n[0] *= k;
    n[1] *= k;
    n[2] *= k;
  } else {
    n[0] = 0;
    n[1] = 1;
    n[2] = 0;
  }
}

void OGL_3dline(float x1, float y1, float z1, float x2, float y2, float z2) {
  glVertex3f(x1, y1, z1);
  glVertex3f(x2, y2, z2);
}

void OGL_3dquad_st(float* p1, float* p2, float* p3, float* p4, float s1, float t1, float s2,
                   float t2) {
  float n[3];
  OGL_quad_normal(p1, p2, p3, n);
  glNormal3fv(n);
  glTexCoord2f(s1, t1);
  glVertex3fv(p1);
  glTexCoord2f(s1, t2);
  glVertex3fv(p2);
  glTexCoord2f(s2, t2);
  glVertex3fv(p3);
  glTexCoord2f(s2, t1);
  glVertex3fv(p4);
}

void OGL_3dquad(float* p1, float* p2, float* p3, float* p4) {
  OGL_3dquad_st(p1, p2, p3, p4, 1, 1, 0, 0);
}

void OGL_disc(float x, float y, float z, float s) {
  const float R = (float)(0.38 * (double)s);
  glPushMatrix();
  glTranslatef(x, y, z);
  glNormal3f(-1, 0, 0);
  glBegin(GL_TRIANGLE_FAN);
  glVertex3f(-s, 0, 0);
  // The back cap walks the angles downwards, which reverses its winding against the front cap.
  // Each loop sends 13 rim points, 0 to 360 in 30-degree steps, so the last repeats the first and
  // closes the fan. Angles must stay within 0..360, the range of the lookup tables.
  for (int a = 360; a >= 0; a -= 30) rim(-s, R, a);
  glEnd();
  glNormal3f(1, 0, 0);
  glBegin(GL_TRIANGLE_FAN);
  glVertex3f(s, 0, 0);
  for (int a = 0; a <= 360; a += 30) rim(s, R, a);
  glEnd();
  // The bands keep the front cap's normal.
  const float band[3][4] = {{-s, R, -R, s}, {-R, s, R, s}, {R, s, s, R}};  // x0 r0 x1 r1
  for (const auto& b : band) {
    glBegin(GL_QUAD_STRIP);
    for (int a = 360; a >= 0; a -= 30) {
      rim(b[0], b[1], a);
      rim(b[2], b[3], a);
    }
    glEnd();
  }
  glPopMatrix();
}

void OGL_cube(float x, float y, float z, float width, float height, float depth, float s1,
              float s2, float t1, float t2) {
  const float hx = width * 0.5f, hz = depth * 0.5f;
  glPushMatrix();
  glTranslatef(x, y, z);
  struct side_t {
    float nx, nz, s, px, pz;
  };
  // The fifth entry repeats the first corner, which closes the strip into four side faces. Because
  // s alternates between s1 and s2, each face spans the texture once, mirrored on every other
  // face.
  const side_t sides[5] = {{0, -1, s1, -hx, -hz},
                           {0, -1, s2, hx, -hz},
                           {1, 0, s1, hx, hz},
                           {0, 1, s2, -hx, hz},
                           {-1, 0, s1, -hx, -hz}};
  glBegin(GL_QUAD_STRIP);
  for (const side_t& v : sides) {
    glNormal3f(v.nx, 0, v.nz);
    glTexCoord2f(v.s, t2);
    glVertex3f(v.px, height, v.pz);
    glTexCoord2f(v.s, t1);
    glVertex3f(v.px, 0, v.pz);
  }
  glEnd();
  glBegin(GL_QUADS);
  glNormal3f(0, 1, 0);
  glTexCoord2f(s1, t2);
  glVertex3f(-hx, height, -hz);
  glTexCoord2f(s2, t2);
  glVertex3f(hx, height, -hz);
  glTexCoord2f(s2, t2);
  glVertex3f(hx, height, hz);
  glTexCoord2f(s1, t2);
  glVertex3f(-hx, height, hz);
  glNormal3f(0, -1, 0);
  glTexCoord2f(s1, t1);
  glVertex3f(-hx, 0, hz);
  glTexCoord2f(s2, t1);
  glVertex3f(hx, 0, hz);
  glTexCoord2f(s2, t1);
  glVertex3f(hx, 0, -hz);
  glTexCoord2f(s1, t1);
  glVertex3f(-hx, 0, -hz);
  glEnd();
  glPopMatrix();
}

void OGL_spectrum_ramp(float v, float rgb[3]) {
  // Example: v = 0.25 first falls below kSegStart[2], so seg = 1 and f = (0.25 - 0.1667) x 6 =
  // 0.5, halfway between (1,0,0) and (1,0.32,0.08), giving (1, 0.16, 0.04). v = 1 passes every
  // start, so seg stays 5 with f = 1, which is anchor 6.
  if (v < 0) {
    rgb[0] = rgb[1] = rgb[2] = 0;
    return;
  }
  if (v > 1) v = 1;
  int seg = 5;
  for (int i = 1; i < 6; ++i)
    if (v < kSegStart[i]) {
      seg = i - 1;
      break;
    }
  float f = (v - kSegStart[seg]) * 6;
  for (int c = 0; c < 3; ++c) rgb[c] = kAnchors[seg][c] * (1 - f) + kAnchors[seg + 1][c] * f;
}

int OGL_spectrum_rule(float v, float rgba[4]) {
  float rgb[3];
  OGL_spectrum_ramp(v, rgb);
  return colr.shade_rule(rgb, 1.0f, rgba);
}

void OGL_spectrum_rgb(float v) {
  float c[4];
  if (OGL_spectrum_rule(v, c)) glColor3f(c[0], c[1], c[2]);
  else glColor4f(c[0], c[1], c[2], c[3]);
}

void OGL_show_force(float* at, float* force) {
  // A force is kept as two points, its point of action and its tip, ready to draw as one line.
  push3(d_forces, at);
  float tip[3] = {at[0] + force[0], at[1] + force[1], at[2] + force[2]};
  push3(d_forces, tip);
}

void OGL_show_tri(float* a, float* b, float* c) {
  push3(d_tris, a);
  push3(d_tris, b);
  push3(d_tris, c);
}

void OGL_show_cg(float* p) { push3(d_cg, p); }
void OGL_show_probe(float* p) { push3(d_probe, p); }

void OGL_physics_counts(int counts[4]) {
  counts[0] = (int)(d_forces.size() / 6);
  counts[1] = (int)(d_tris.size() / 9);
  counts[2] = (int)(d_cg.size() / 3);
  counts[3] = (int)(d_probe.size() / 3);
}

void OGL_draw_and_purge_physics(bool purge) {
  OGL_setstate(1, 0, 1, 1, 1, 1);
  glBegin(GL_LINES);
  // Forces run green at the point of action to red at the tip. The bound i + 6 <= size, like the
  // bounds below, stops before any incomplete record.
  for (size_t i = 0; i + 6 <= d_forces.size(); i += 6) {
    glColor3f(0, 1, 0);
    glVertex3fv(&d_forces[i]);
    glColor3f(1, 0, 0);
    glVertex3fv(&d_forces[i + 3]);
  }
  glColor3f(0.4f, 0.4f, 1);
  for (size_t i = 0; i + 9 <= d_tris.size(); i += 9) {
    const float* t = &d_tris[i];
    for (int e = 0; e < 3; ++e) {
      glVertex3fv(t + 3 * e);
      glVertex3fv(t + 3 * ((e + 1) % 3));
    }
  }
  glEnd();
  glColor4f(0.5f, 0.5f, 0.5f, 0.2f);
  glBegin(GL_TRIANGLES);
  // Stepping three floats at a time sends one corner per pass, so each nine-float record becomes
  // one translucent grey triangle under its outline.
  for (size_t i = 0; i + 3 <= d_tris.size(); i += 3) glVertex3fv(&d_tris[i]);
  glEnd();
  glPointSize(4);
  glColor3f(1, 0.8f, 0);
  glBegin(GL_POINTS);
  for (size_t i = 0; i + 3 <= d_cg.size(); i += 3) glVertex3fv(&d_cg[i]);
  glEnd();
  glPointSize(1);
  glColor4f(1, 1, 1, 0.9f);
  glBegin(GL_POINTS);
  for (size_t i = 0; i + 3 <= d_probe.size(); i += 3) glVertex3fv(&d_probe[i]);
  glEnd();
  if (purge) {
    d_forces.clear();
    d_tris.clear();
    d_cg.clear();
    d_probe.clear();
  }
}

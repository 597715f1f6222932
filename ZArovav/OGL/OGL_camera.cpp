/*
 * Keeps a camera's projection and model-view as float arrays built by the matrix helpers rather
 * than by GL. GL is read only for the billboard paths and for a missing viewport. A Setup call
 * fills the projection and its near and far depths, and the frustum setup also fills the
 * side-plane normals; the look-at and transform calls fill the model-view. GetFrustumBounds,
 * LookAtCamera and mtr_to_pix read both matrices, so a setup call and a model-view call must come
 * first.
 */
#include "OGL_camera.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "OGL_matrix.h"
#include "UTL_stats.h"
#include "wins.h"

// When non-zero, kill_cull narrows only the side planes and kill_clip narrows only the projection,
// each to the central tenth.
UTL_stat gKillCull("perf/kill_cull", (UTL_stat_type)4, 0.0f);
UTL_stat gKillClip("perf/kill_clip", (UTL_stat_type)4, 0.0f);
// These pad the light box towards the light in LookAtCamera: a constant plus a ratio of the box's
// depth.
UTL_stat gExtraNearConst("shadow/csm/pad_near_const", (UTL_stat_type)4, 5.0f);
UTL_stat gExtraNearRatio("shadow/csm/pad_near_ratio", (UTL_stat_type)4, 1.0f);

xcam_class xcam;

namespace {
void normalize3(float* v) {
  float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (len > 0) {
    v[0] /= len;
    v[1] /= len;
    v[2] /= len;
  }
}
void cross3(const float* a, const float* b, float* out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}
// The central tenth of a range, kept within its bounds.
void central_tenth(float& lo, float& hi) {
  // Example: lo = -1 and hi = 1 give -0.1 and 0.1.
  float a = lo + 0.45f * (hi - lo), b = lo + 0.55f * (hi - lo);
  float l0 = lo, h0 = hi;
  lo = clamp_between(a, l0, h0);
  hi = clamp_between(b, l0, h0);
}
}  // namespace

xcam_class::xcam_class() {
  setIdentityMatrixf(projection);
  setIdentityMatrixf(modelview);
  is_ortho = 1;
  modelview_stale = 1;
}

xcam_class::xcam_class(const xcam_class* from) {
  if (from) *this = *from;
}

void xcam_class::SetupOrtho(float l, float r, float b, float t, float n, float f) {
  is_ortho = 1;
  buildOrthoMatrixf(projection, l, r, b, t, n, f);
  ortho_top = t;
  ortho_left = l;
  ortho_right = r;
  ortho_bottom = b;
  near_z = -n;
  far_z = -f;
  fake_far_z = -f;
}

void xcam_class::SetupFrustum(float l, float r, float b, float t, float n, float f) {
  is_ortho = 0;
  float pl = l, pr = r, pb = b, pt = t;
  if (gKillClip.value != 0) {
    central_tenth(pl, pr);
    central_tenth(pb, pt);
  }
  buildFrustumMatrixf(projection, pl, pr, pb, pt, n, f);
  float cl = l, cr = r, cb = b, ct = t;
  if (gKillCull.value != 0) {
    central_tenth(cl, cr);
    central_tenth(cb, ct);
  }
  // A, B, C and D are the rays to the top-left, top-right, bottom-left and bottom-right corners of
  // the near plane. Each normal is the cross product of two edge rays, in an order that points
  // inwards. Example: l = -1, r = 1, t = 1, n = 1 give a top normal of (0, -0.707, -0.707) and a
  // left normal of (0.707, 0, -0.707).
  float A[3] = {cl, ct, -n}, B[3] = {cr, ct, -n}, C[3] = {cl, cb, -n}, D[3] = {cr, cb, -n};
  normalize3(A);
  normalize3(B);
  normalize3(C);
  normalize3(D);
  cross3(A, B, top_plane);
  cross3(C, A, left_plane);
  cross3(B, D, right_plane);
  cross3(D, C, bottom_plane);
  normalize3(top_plane);
  normalize3(left_plane);
  normalize3(right_plane);
  normalize3(bottom_plane);
  near_z = -n;
  far_z = -f;
  fake_far_z = -f;
}

void xcam_class::SetupPerspective(float fovy, float aspect, float n, float f) {
  // fovy is in degrees, and dividing by 360 halves it while converting to radians; fovy 90 with n
  // = 1 gives t = 1.
  float t = std::tan((float)(fovy * M_PI / 360.0)) * n;
  SetupFrustum(-t * aspect, t * aspect, -t, t, n, f);
}

void xcam_class::Identity() { setIdentityMatrixf(modelview); }

void xcam_class::Translate(float x, float y, float z) { applyTranslationf(modelview, x, y, z); }

void xcam_class::Rotate(float angle, float x, float y, float z) {
  applyRotationf(modelview, angle, x, y, z);
}

void xcam_class::LookAtPtFromPt(float ex, float ey, float ez, float cx, float cy, float cz,
                                float ux, float uy, float uz) {
  buildLookAtMatrixf(modelview, ex, ey, ez, cx, cy, cz, ux, uy, uz);
}

void xcam_class::LookAtPtFromDir(float x, float y, float z, float h, float p, float d) {
  // Heading and pitch are in degrees; h = 0 and p = 0 put the eye at (x + d, y, z).
  float hr = (float)(h * M_PI / 180.0), pr = (float)(p * M_PI / 180.0);
  float ex = x + d * std::cos(pr) * std::cos(hr);
  float ey = y + d * std::sin(pr);
  float ez = z + d * std::cos(pr) * std::sin(hr);
  buildLookAtMatrixf(modelview, ex, ey, ez, x, y, z, 0, 1, 0);
}

void xcam_class::CalcBillboardCamera(float right[3], float up[3]) {
  if (modelview_stale) {
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    modelview_stale = 0;
  }
  right[0] = modelview[0];
  right[1] = modelview[4];
  right[2] = modelview[8];
  up[0] = modelview[1];
  up[1] = modelview[5];
  up[2] = modelview[9];
}

void xcam_class::CalcBillboardGround(float right[3], float up[3]) {
  if (modelview_stale) {
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    modelview_stale = 0;
  }
  // v is the viewing direction, and right is horizontal and perpendicular to it. Example: v = (0,
  // 0, -1) gives right (1, 0, 0) and up (0, 1, 0).
  float v[3] = {-modelview[2], -modelview[6], -modelview[10]};
  right[0] = -v[2];
  right[1] = 0;
  right[2] = v[0];
  normalize3(right);
  cross3(right, v, up);
  normalize3(up);
}

int xcam_class::GetFOVHalfCosines(float* h, float* v) {
  if (is_ortho) return 0;
  // The x of the left normal is the cosine of the horizontal half-angle: 0.707 for the 45-degree
  // example above.
  if (h) *h = (left_plane[0] - right_plane[0]) / 2;
  if (v) *v = (bottom_plane[1] - top_plane[1]) / 2;
  return 1;
}

int xcam_class::GetFrustumBounds(float distance, float low, float high, float mn[3],
                                 float mx[3]) {
  float inv_mv[16];
  invertMatrixf(inv_mv, modelview);
  float corners[8][4];
  if (is_ortho) {
    // Both planes lie in front of the eye (negative eye z), as in the perspective branch:
    // near at near_z, far at the nearer of far_z and -distance.
    float zn = near_z;
    float zf = far_z > -distance ? far_z : -distance;
    const float xs[2] = {ortho_left, ortho_right}, ys[2] = {ortho_top, ortho_bottom};
    for (int i = 0; i < 8; ++i) {
      // Bit 1 picks left or right, bit 2 picks top or bottom, and bit 0 picks near or far, as in
      // the perspective branch.
      corners[i][0] = xs[(i >> 1) & 1];
      corners[i][1] = ys[(i >> 2) & 1];
      corners[i][2] = (i & 1) ? zf : zn;
      corners[i][3] = 1;
    }
  } else {
    float inv_p[16];
    invertMatrixf(inv_p, projection);
    for (int i = 0; i < 8; ++i) {
      float c[4] = {(i & 2) ? 1.0f : -1.0f, (i & 4) ? -1.0f : 1.0f, (i & 1) ? 1.0f : -1.0f, 1};
      float o[4];
      transform4(inv_p, c, o);
      float w = o[3] != 0 ? o[3] : 1;
      for (int k = 0; k < 3; ++k) o[k] /= w;
      // A corner beyond distance is pulled back along its ray from the eye: z = -1000 with
      // distance 100 is scaled by 0.1, to z = -100.
      if (o[2] < -distance) {
        float s = -distance / o[2];
        for (int k = 0; k < 3; ++k) o[k] *= s;
      }
      corners[i][0] = o[0];
      corners[i][1] = o[1];
      corners[i][2] = o[2];
      corners[i][3] = 1;
    }
  }
  float world[8][4];
  for (int i = 0; i < 8; ++i) transform4(inv_mv, corners[i], world[i]);
  for (int k = 0; k < 3; ++k) {
    mn[k] = 9.9e9f;
    mx[k] = -9.9e9f;
  }
  // These are the twelve box edges, each joining corners that differ in one bit. If no edge widens
  // mn and mx, mn stays above mx and the function returns 0.
  static const int edges[12][2] = {{0, 2}, {4, 6}, {0, 4}, {2, 6}, {1, 3}, {5, 7},
                                   {1, 5}, {3, 7}, {0, 1}, {2, 3}, {4, 5}, {6, 7}};
  for (const auto& e : edges) {
    float p1[3] = {world[e[0]][0], world[e[0]][1], world[e[0]][2]};
    float p2[3] = {world[e[1]][0], world[e[1]][1], world[e[1]][2]};
    accum_segment(low, high, p1, p2, mn, mx);
  }
  return mn[0] <= mx[0] ? 1 : 0;
}

void xcam_class::LookAtCamera(xcam_class* view, float dir[3], float distance, float start,
                              float end) {
  float inv_p[16], inv_mv[16];
  invertMatrixf(inv_p, view->projection);
  invertMatrixf(inv_mv, view->modelview);
  float origin[4] = {0, 0, 0, 1}, e[4];
  transform4(inv_mv, origin, e);
  buildLookAtMatrixf(modelview, e[0] - distance * dir[0], e[1] - distance * dir[1],
                     e[2] - distance * dir[2], e[0], e[1], e[2], 0, 1, 0);
  float pts[8][3];
  for (int i = 0; i < 8; ++i) {
    float c[4] = {(i & 4) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 1) ? 1.0f : -1.0f, 1};
    float a[4], w[4], l[4];
    transform4(inv_p, c, a);
    transform4(inv_mv, a, w);
    float ww = w[3] != 0 ? w[3] : 1;
    for (int k = 0; k < 4; ++k) w[k] /= ww;
    transform4(modelview, w, l);
    pts[i][0] = l[0];
    pts[i][1] = l[1];
    pts[i][2] = l[2];
  }
  // Corners 2k and 2k + 1 are the near and far ends of one ray, and start and end are fractions
  // along that ray.
  for (int p = 0; p < 8; p += 2) {
    float n[3], f[3];
    std::memcpy(n, pts[p], sizeof n);
    std::memcpy(f, pts[p + 1], sizeof f);
    for (int k = 0; k < 3; ++k) {
      pts[p][k] = clamp_between(n[k] + start * (f[k] - n[k]), n[k], f[k]);
      pts[p + 1][k] = clamp_between(n[k] + end * (f[k] - n[k]), n[k], f[k]);
    }
  }
  float lo[3] = {pts[0][0], pts[0][1], pts[0][2]}, hi[3] = {lo[0], lo[1], lo[2]};
  for (int i = 1; i < 8; ++i)
    for (int k = 0; k < 3; ++k) {
      if (pts[i][k] < lo[k]) lo[k] = pts[i][k];
      if (pts[i][k] > hi[k]) hi[k] = pts[i][k];
    }
  float z0 = lo[2], z1 = hi[2];
  // Example: z0 = -120, z1 = -20, ratio 1 and constant 5 give z1p = 85, so the near plane sits at
  // eye z 85, behind this eye.
  float z1p = z1 + (z1 - z0) * gExtraNearRatio.value + gExtraNearConst.value;
  is_ortho = 1;
  buildOrthoMatrixf(projection, lo[0], hi[0], lo[1], hi[1], -z1p, -z0);
  ortho_top = hi[1];
  ortho_bottom = lo[1];
  ortho_left = lo[0];
  ortho_right = hi[0];
  near_z = z1p;
  far_z = z0;
  fake_far_z = z0;
}

void xcam_class::mtr_to_pix(float p[3], float out[2], float viewport[4]) {
  float in[4] = {p[0], p[1], p[2], 1}, e[4], c[4];
  transform4(modelview, in, e);
  transform4(projection, e, c);
  if (c[3] != 0) {
    c[0] /= c[3];
    c[1] /= c[3];
  }
  float vp[4];
  if (viewport) std::memcpy(vp, viewport, sizeof vp);
  else glGetFloatv(GL_VIEWPORT, vp);
  // Example: NDC x 0 in a 1600-wide viewport is pixel 800; with swin_x 100 and pix_scale 2 that
  // becomes 350. A pix_scale of 0 counts as 1.
  float s = wins.pix_scale != 0 ? wins.pix_scale : 1;
  out[0] = ((c[0] + 1) / 2 * vp[2] + vp[0] - wins.swin_x) / s;
  out[1] = ((c[1] + 1) / 2 * vp[3] + vp[1] - wins.swin_y) / s;
}

// The fake far plane can only come nearer than far_z: with far_z -1000, d = 300 gives -300, while
// d = 2000 keeps -1000.
void xcam_class::SetFakeFarClippingPlane(float d) { fake_far_z = -d > far_z ? -d : far_z; }

void xcam_class::ResetFakeFarClippingPlane() { fake_far_z = far_z; }

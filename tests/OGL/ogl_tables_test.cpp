// Table tests of the GL layer's pure parts: matrices and the LAPACK fit, the camera, the
// palette's colour rule and gamma table, token names, the probe's version and extension rules,
// the display-mode list and the texture manager's resolution factor and failure flags.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "OGL_camera.h"
#include "OGL_extensions.h"
#include "OGL_matrix.h"
#include "OGL_state.h"
#include "OGL_tokens.h"
#include "OGL_view.h"
#include "UTL_cmdline.h"
#include "harness/test_env.h"
#include "TEX_tman_flags.h"
#include "UTL_stats.h"
#include "colr.h"
#include "cons.h"
#include "hl_types.h"
#include "reno.h"
#include "wins.h"

// Each test feeds fixed inputs to one part of the GL layer and checks every row of expected
// results, so a failing row prints its inputs. Matrices are 16-element column-major arrays, with
// element 4 * column + row. Globals such as gKillClip, wins, ren, reno, g_res_vec, cmdline and the
// local transform are set inside a test and put back before it ends, so later tests start from
// defaults. The extern statistics let the registry test compare each statistic's name, kind and
// starting value with what the rendering units register.
extern UTL_stat gKillClip;
extern UTL_stat gKillCull, gExtraNearConst, gExtraNearRatio, gKillTex, g_font_tex_mem;

namespace {

// Checks all 16 elements within eps and names the index of any that fails; an eps of 0 demands
// exact equality.
void expect_matrix_near(const float* a, const float* b, float eps = 1e-5f) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], eps) << "element " << i;
}

// Computes out = a * b with column-major indexing: element (r, c) sums a[r][k] * b[k][c]. Out must
// be a separate array from a and b, because it is written while the inputs are still being read.
void mult(const float* a, const float* b, float* out) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a[4 * k + r] * b[4 * c + k];
      out[4 * c + r] = s;
    }
}

const float I[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

}  // namespace

// ---- Matrices ----

TEST(Matrix, OrthoAndFrustumHaveGlsKnownElements) {
  // An ortho over 0..800 x 0..600 x -1..1 gives 2 / 800, 2 / 600, -2 / (f - n) = -1, and
  // translations -(r + l) / (r - l) = -1, -1 and -(f + n) / (f - n) = 0.
  float m[16];
  buildOrthoMatrixf(m, 0, 800, 0, 600, -1, 1);
  const float ortho[16] = {2.0f / 800, 0, 0, 0, 0, 2.0f / 600, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
  expect_matrix_near(m, ortho);

  // With n = 1 and f = 10: 2n / (r - l) = 1, element 10 is -(f + n) / (f - n) = -11 / 9, element
  // 11 is -1 and element 14 is -2fn / (f - n) = -20 / 9.
  buildFrustumMatrixf(m, -1, 1, -1, 1, 1, 10);
  const float frustum[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -11.0f / 9, -1, 0, 0, -20.0f / 9, 0};
  expect_matrix_near(m, frustum);

  double d[16];
  // Off-centre double version: 2n / (r - l) = 2 / 4 = 0.5, (t + b) / (t - b) = 2 / 4 = 0.5 and
  // -2fn / (f - n) = -10 / 4 = -2.5.
  buildFrustumMatrixd(d, -2, 2, -1, 3, 1, 5);
  EXPECT_DOUBLE_EQ(d[0], 0.5);
  EXPECT_DOUBLE_EQ(d[9], 0.5);  // (t + b) / (t - b)
  EXPECT_DOUBLE_EQ(d[14], -2.5);
}

TEST(Matrix, InverseTimesMatrixIsIdentity) {
  float rot[16], frus[16], look[16], trs[16], ortho[16];
  buildRotationf(rot, 33, 1, 2, 3);
  buildFrustumMatrixf(frus, -1, 2, -1, 1.5f, 0.5f, 100);
  buildLookAtMatrixf(look, 3, 4, 5, 0, 0, 0, 0, 1, 0);
  setIdentityMatrixf(trs);
  applyTranslationf(trs, 5, -7, 2);
  applyRotationf(trs, 40, 0, 1, 0);
  buildOrthoMatrixf(ortho, 0, 1024, 0, 768, -1, 1);
  // The five cases cover a rotation, an off-centre frustum, a look-at, a combined translation and
  // rotation, and an ortho. The tolerance is 1e-4 because float error builds up in the product.
  for (const float* m : {rot, frus, look, trs, ortho}) {
    float inv[16], prod[16];
    // ASSERT stops the test if a matrix is reported singular, so mult never reads an unset
    // inverse.
    ASSERT_EQ(invertMatrixf(inv, m), 1);
    mult(m, inv, prod);
    expect_matrix_near(prod, I, 1e-4f);
  }
}

TEST(Matrix, InverseEdgeCases) {
  // The output is prefilled with 42 so any write made on the singular input shows up.
  float zero[16] = {}, out[16];
  for (float& v : out) v = 42;
  EXPECT_EQ(invertMatrixf(out, zero), 0);
  for (float v : out) EXPECT_EQ(v, 42);  // untouched

  // A pure translation inverts to the opposite one, in place.
  float t[16];
  setIdentityMatrixf(t);
  applyTranslationf(t, 3, -4, 5);
  // The same array is passed as input and output, so in-place inversion must work.
  ASSERT_EQ(invertMatrixf(t, t), 1);
  EXPECT_FLOAT_EQ(t[12], -3);
  EXPECT_FLOAT_EQ(t[13], 4);
  EXPECT_FLOAT_EQ(t[14], -5);

  // The double version follows the same rule: it returns 0 on a zero matrix and leaves the output
  // alone.
  double dz[16] = {}, dout[16] = {};
  dout[0] = 7;
  EXPECT_EQ(invertMatrixd(dout, dz), 0);
  EXPECT_EQ(dout[0], 7);
}

TEST(Matrix, RotationTable) {
  struct {
    float angle, x, y, z;
    int element;
    float value;
  } cases[] = {
      {90, 0, 0, 1, 1, 1},   {90, 0, 0, 1, 4, -1},  {90, 0, 0, -1, 1, -1}, {90, 0, 0, -1, 4, 1},
      {90, 1, 0, 0, 6, 1},   {90, 1, 0, 0, 9, -1},  {90, 0, 1, 0, 8, 1},   {90, 0, 1, 0, 2, -1},
      {90, 5, 0, 0, 6, 1},   // the axis length is ignored on the axes
  };
  // Each row names one element and its value. For example, 90 degrees about z sends x to y, so
  // element 1 (column 0, row 1) is sin 90 = 1 and element 4 is -1.
  for (const auto& c : cases) {
    float m[16];
    buildRotationf(m, c.angle, c.x, c.y, c.z);
    EXPECT_NEAR(m[c.element], c.value, 1e-6) << c.angle << " about " << c.x << "," << c.y << ","
                                              << c.z << " element " << c.element;
  }
  float m[16];
  // An axis about 1.7e-5 long must give the exact identity (eps 0), whatever the angle.
  buildRotationf(m, 45, 0.00001f, 0.00001f, 0.00001f);
  expect_matrix_near(m, I, 0);
  // 120 degrees about (1, 1, 1) turns x into y.
  buildRotationf(m, 120, 1, 1, 1);
  // Elements 0 to 2 form column 0, the image of the x axis, which must be (0, 1, 0).
  EXPECT_NEAR(m[0], 0, 1e-6);
  EXPECT_NEAR(m[1], 1, 1e-6);
  EXPECT_NEAR(m[2], 0, 1e-6);
}

TEST(Matrix, EulerRoundTrip) {
  // Angles are in degrees. The row {90, -89, -45} comes within one degree of the pole and still
  // has to round-trip within 1e-2.
  const float cases[][3] = {{10, 20, 30}, {-170, 45, 120}, {90, -89, -45}, {0, 0, 0}};
  for (const auto& c : cases) {
    float m[16], a, b, cc;
    make_eulersf(m, c[0], c[1], c[2]);
    extract_eulersf(m, a, b, cc);
    EXPECT_NEAR(a, c[0], 1e-2);
    EXPECT_NEAR(b, c[1], 1e-2);
    EXPECT_NEAR(cc, c[2], 1e-2);
  }
  float m[16], a, b, c;
  // At a middle angle of 90 the other two angles cannot be told apart. The middle one is still
  // recovered, and the third comes back exactly 0.
  make_eulersf(m, 30, 90, 20);
  extract_eulersf(m, a, b, c);
  EXPECT_NEAR(b, 90, 1e-2);
  EXPECT_EQ(c, 0);
}

TEST(Matrix, ProjectAndUnproject) {
  float model[16], proj[16];
  // The eye is at z = 5 looking at the origin, so world z = 1 is eye z -4. With n = 1 and
  // half-width 1, x_ndc = 0.5 / 4 = 0.125, and window x = 400 + 0.125 * 400 = 450.
  buildLookAtMatrixf(model, 0, 0, 5, 0, 0, 0, 0, 1, 0);
  buildFrustumMatrixf(proj, -1, 1, -0.75f, 0.75f, 1, 100);
  const int vp[4] = {0, 0, 800, 600};
  float wx, wy, wz, x, y, z;
  ASSERT_EQ(gluProjectf(0.5f, -0.25f, 1, model, proj, vp, &wx, &wy, &wz), 1);
  EXPECT_NEAR(wx, 400 + 0.5f / 4 * 400, 1e-3);  // eye z -4: x / 4 of the half width
  ASSERT_EQ(gluUnProjectf(wx, wy, wz, model, proj, vp, &x, &y, &z), 1);
  EXPECT_NEAR(x, 0.5f, 1e-3);
  EXPECT_NEAR(y, -0.25f, 1e-3);
  EXPECT_NEAR(z, 1, 1e-3);
  // A point on the eye plane has w = 0.
  EXPECT_EQ(gluProjectf(0, 0, 5, model, proj, vp, &wx, &wy, &wz), 0);
  float zero[16] = {};
  // An all-zero projection makes the combined matrix singular, so unprojection returns 0.
  EXPECT_EQ(gluUnProjectf(1, 1, 0.5f, model, zero, vp, &x, &y, &z), 0);
}

TEST(Matrix, AccumSegment) {
  // The bounds start at plus and minus 9e9, so the first accepted point replaces both.
  float mn[3] = {9e9f, 9e9f, 9e9f}, mx[3] = {-9e9f, -9e9f, -9e9f};
  float a[3] = {0, 20, 0}, b[3] = {5, 30, 5};
  // Arguments are (low, high, a, b, min, max) with the slab taken on y. Both ends lie at y 20 and
  // 30, above 10, so nothing is added.
  accum_segment(0, 10, a, b, mn, mx);  // entirely above high
  EXPECT_EQ(mn[0], 9e9f);
  float c[3] = {0, -10, 0}, d[3] = {20, 10, 40};
  // From y -10 to 10, the slab edges -5 and 5 are hit at t = 0.25 and 0.75. That gives x = 5 and
  // 15 and z = 10 and 30; the endpoints themselves fall outside the slab.
  accum_segment(-5, 5, c, d, mn, mx);  // crosses both: only the two crossing points
  EXPECT_FLOAT_EQ(mn[0], 5);
  EXPECT_FLOAT_EQ(mx[0], 15);
  EXPECT_FLOAT_EQ(mn[1], -5);
  EXPECT_FLOAT_EQ(mx[1], 5);
  EXPECT_FLOAT_EQ(mn[2], 10);
  EXPECT_FLOAT_EQ(mx[2], 30);
}

// Maps (x, y) with m and divides by w.
static void apply_affine(const double* m, double x, double y, double& X, double& Y) {
  // Only the x, y and w rows are used, with z fixed at 0, which matches the 2D map the fit
  // produces.
  double w = m[3] * x + m[7] * y + m[15];
  X = (m[0] * x + m[4] * y + m[12]) / w;
  Y = (m[1] * x + m[5] * y + m[13]) / w;
}

TEST(Matrix, AffineFitWithLapack) {
  double m[16];
  // The corners run (x1, y1), (x1, y2), (x2, y2), (x2, y1). Mapping the rectangle onto itself must
  // give the identity within 1e-12.
  float own[8] = {0, 0, 0, 2, 4, 2, 4, 0};  // the rectangle's own corners
  make_affine_matrix(own, 0, 0, 4, 2, m);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], I[i], 1e-12) << i;
  float any[8] = {1, 2, 3, 4, 5, 6, 7, 9};
  // A zero-width rectangle cannot be fitted, so the exact identity comes back and the quad is
  // ignored.
  make_affine_matrix(any, 3, 0, 3, 2, m);  // x1 == x2: identity
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], I[i]);

  // A true projective map: every corner lands on its target, z passes through.
  float quad[8] = {10, 10, 20, 90, 110, 70, 95, 5};
  make_affine_matrix(quad, 0, 0, 1, 1, m);
  const double corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  // The corner order here matches the pairs in quad, so corner k must land on pair k within 1e-9.
  for (int k = 0; k < 4; ++k) {
    double X, Y;
    apply_affine(m, corners[k][0], corners[k][1], X, Y);
    EXPECT_NEAR(X, quad[2 * k], 1e-9);
    EXPECT_NEAR(Y, quad[2 * k + 1], 1e-9);
  }
  // The z row and column stay as in the identity, so depth passes through unchanged.
  EXPECT_EQ(m[10], 1);
  EXPECT_EQ(m[2], 0);
  EXPECT_EQ(m[14], 0);

  // A map whose divisor is negative at the first corner comes back negated (w > 0 there).
  // Targets made by H = rows (1,0,0), (0,1,0), (-1,0,1) on the rectangle (2,2)-(3,3).
  float neg[8];
  const double rc[4][2] = {{2, 2}, {2, 3}, {3, 3}, {3, 2}};
  for (int k = 0; k < 4; ++k) {
    // w = 1 - x is -1 at x = 2 and -2 at x = 3. For example, corner (2, 2) goes to (-2, -2).
    double w = -rc[k][0] + 1;
    neg[2 * k] = (float)(rc[k][0] / w);
    neg[2 * k + 1] = (float)(rc[k][1] / w);
  }
  make_affine_matrix(neg, 2, 2, 3, 3, m);
  // The fit is scaled so that w = x - 1, giving m[15] = -1 and w = 1 at (2, 2). The tolerance is
  // 1e-4 because the targets were stored as floats.
  EXPECT_GT(m[3] * 2 + m[7] * 2 + m[15], 0);
  EXPECT_NEAR(m[15], -1, 1e-4);
  for (int k = 0; k < 4; ++k) {
    double X, Y;
    apply_affine(m, rc[k][0], rc[k][1], X, Y);
    EXPECT_NEAR(X, neg[2 * k], 1e-4);
    EXPECT_NEAR(Y, neg[2 * k + 1], 1e-4);
  }
}

TEST(Matrix, LocalTransformStorage) {
  // This expects the identity on entry, so no earlier test may leave a local transform set.
  expect_matrix_near(OGL_get_local_transform(), I, 0);
  float m[16];
  buildRotationf(m, 30, 0, 0, 1);
  OGL_set_local_transform(m);
  expect_matrix_near(OGL_get_local_transform(), m, 0);
  OGL_reset_local_transform();
  // Reads the global storage directly to show that reset clears what the getter returns.
  expect_matrix_near(local_transform, I, 0);
}

// ---- Camera ----

TEST(Camera, ConstructionAndOrtho) {
  xcam_class cam;
  // A new camera starts orthographic, with its modelview marked stale and both matrices set to the
  // identity.
  EXPECT_EQ(cam.is_ortho, 1);
  EXPECT_EQ(cam.modelview_stale, 1);
  expect_matrix_near(cam.projection, I, 0);
  expect_matrix_near(cam.modelview, I, 0);

  // The frustum is set first so that the side planes hold perspective values; the copy then shows
  // SetupOrtho leaves them unchanged.
  cam.SetupFrustum(-1, 1, -1, 1, 1, 10);
  float left[3];
  std::memcpy(left, cam.left_plane, sizeof left);
  cam.SetupOrtho(0, 1024, 0, 768, -1, 1);
  EXPECT_EQ(cam.is_ortho, 1);
  // The near and far values -1 and 1 are stored negated, as eye z 1 and -1, and fake_far_z follows
  // far_z.
  EXPECT_EQ(cam.near_z, 1);
  EXPECT_EQ(cam.far_z, -1);
  EXPECT_EQ(cam.fake_far_z, -1);
  EXPECT_EQ(cam.ortho_right, 1024);
  EXPECT_EQ(std::memcmp(left, cam.left_plane, sizeof left), 0);  // planes unchanged
  float h = 7, v = 8;
  // An ortho camera has no field of view: the call returns 0 and leaves h and v untouched.
  EXPECT_EQ(cam.GetFOVHalfCosines(&h, &v), 0);
  EXPECT_EQ(h, 7);
  EXPECT_EQ(v, 8);
}

TEST(Camera, FrustumPlanesAndFakeFar) {
  xcam_class cam;
  cam.SetupFrustum(-2, 2, -1, 1, 1, 50);
  float h, v;
  // A half-width of 2 at near 1 gives cosine 1 / sqrt(1 + 4); a half-height of 1 gives 1 /
  // sqrt(2).
  ASSERT_EQ(cam.GetFOVHalfCosines(&h, &v), 1);
  EXPECT_NEAR(h, 1 / std::sqrt(1 + 4.0f), 1e-6);
  EXPECT_NEAR(v, 1 / std::sqrt(1 + 1.0f), 1e-6);
  // A point on the axis lies inside every side plane.
  const float p[3] = {0, 0, -10};
  // The planes pass through the eye as three-component inward normals, so a positive dot product
  // means inside.
  for (const float* n : {cam.left_plane, cam.right_plane, cam.top_plane, cam.bottom_plane})
    EXPECT_GT(n[0] * p[0] + n[1] * p[1] + n[2] * p[2], 0);
  // The fake far plane is stored as negative eye z and clamped to far_z (-50). A request of 20
  // gives -20, and reset returns it to -50.
  cam.SetFakeFarClippingPlane(100);  // beyond the far plane
  EXPECT_EQ(cam.fake_far_z, cam.far_z);
  cam.SetFakeFarClippingPlane(20);
  EXPECT_EQ(cam.fake_far_z, -20);
  cam.ResetFakeFarClippingPlane();
  EXPECT_EQ(cam.fake_far_z, -50);
}

TEST(Camera, KillClipNarrowsOnlyTheProjection) {
  xcam_class full, narrow;
  full.SetupFrustum(-1, 1, -1, 1, 1, 10);
  // gKillClip is global, so it is set only around the second setup and cleared at once.
  gKillClip.value = 1;
  narrow.SetupFrustum(-1, 1, -1, 1, 1, 10);
  gKillClip.value = 0;
  float expect[16];
  // The projection is narrowed to a tenth of the extents, while the culling planes keep the full
  // frustum.
  buildFrustumMatrixf(expect, -0.1f, 0.1f, -0.1f, 0.1f, 1, 10);
  expect_matrix_near(narrow.projection, expect);
  EXPECT_EQ(std::memcmp(full.left_plane, narrow.left_plane, sizeof full.left_plane), 0);
}

TEST(Camera, FrustumBounds) {
  xcam_class cam;
  cam.SetupFrustum(-1, 1, -1, 1, 1, 100);
  float mn[3], mx[3];
  // The depth 10 cuts the far plane 100, giving z from -1 to -10. At distance 10 the half-width 1
  // at near 1 grows to 10.
  ASSERT_EQ(cam.GetFrustumBounds(10, -100, 100, mn, mx), 1);
  EXPECT_NEAR(mx[2], -1, 1e-4);
  EXPECT_NEAR(mn[2], -10, 1e-3);
  EXPECT_NEAR(mn[0], -10, 1e-3);
  EXPECT_NEAR(mx[0], 10, 1e-3);

  // The orthographic volume lies in front of the eye (negative eye z), as the perspective one.
  cam.SetupOrtho(-10, 10, -5, 5, 1, 100);
  // The ortho z range runs -1 to -50 because depth 50 cuts the far plane 100, and y spans -5..5.
  ASSERT_EQ(cam.GetFrustumBounds(50, -100, 100, mn, mx), 1);
  EXPECT_FLOAT_EQ(mx[2], -1);
  EXPECT_FLOAT_EQ(mn[2], -50);
  EXPECT_FLOAT_EQ(mn[1], -5);
  EXPECT_FLOAT_EQ(mx[0], 10);

  // A slab that misses the volume.
  EXPECT_EQ(cam.GetFrustumBounds(50, 200, 300, mn, mx), 0);
  EXPECT_FLOAT_EQ(mn[0], 9.9e9f);
  EXPECT_FLOAT_EQ(mx[0], -9.9e9f);
}

TEST(Camera, ProjectToPixels) {
  xcam_class cam;
  // An ortho over 0..800 x 0..600 with a matching viewport maps points 1:1. The window offsets are
  // then subtracted: 120 - 100 = 20 and 340 - 50 = 290.
  cam.SetupOrtho(0, 800, 0, 600, -1, 1);
  float vp[4] = {0, 0, 800, 600}, p[3] = {120, 340, 0}, out[2];
  wins.swin_x = 100;
  wins.swin_y = 50;
  wins.pix_scale = 1;
  cam.mtr_to_pix(p, out, vp);
  EXPECT_NEAR(out[0], 20, 1e-3);
  EXPECT_NEAR(out[1], 290, 1e-3);
  wins.swin_x = wins.swin_y = 0;
}

// ---- Statistics and remote commands of the rendering library ----

// Every statistic the rendering units make is registered under its name and kind once the
// registry is switched on, and the shader-reload command is in the remote-command list.
TEST(RenderingStatistics, RegisteredByNameAndKind) {
  // Kinds are given as raw UTL_stat_type numbers; start is the value expected right after
  // registration.
  const struct { UTL_stat* stat; const char* name; UTL_stat_type kind; float start; } want[] = {
      {&gKillCull, "perf/kill_cull", 4, 0.0f},
      {&gKillClip, "perf/kill_clip", 4, 0.0f},
      {&gExtraNearConst, "shadow/csm/pad_near_const", 4, 5.0f},
      {&gExtraNearRatio, "shadow/csm/pad_near_ratio", 4, 1.0f},
      {&gKillTex, "perf/kill_tex", 4, 0.0f},
      {&g_font_tex_mem, "font/tex_mem", 0, 0.0f},
      {&g_fbo_flushes, "fbo/flush_per_frame", 2, 0.0f},
  };
  // registered() maps each kind to a set of statistics, and a count of 1 means the statistic was
  // registered once under its kind.
  UTL_stat::init_stats();
  for (const auto& w : want) {
    SCOPED_TRACE(w.name);
    EXPECT_STREQ(w.stat->name, w.name);
    EXPECT_EQ(w.stat->kind, w.kind);
    EXPECT_FLOAT_EQ(w.stat->value, w.start);
    auto it = UTL_stat::registered().find(w.kind);
    ASSERT_NE(it, UTL_stat::registered().end());
    EXPECT_EQ(it->second.count(w.stat), 1u);
  }
  bool reload = false;
  // Walks the singly linked command list. The command counts only if its callback is set.
  for (UTL_remote_cmd* c = UTL_remote_cmd::cmd_list; c; c = c->next)
    if (std::string(c->name) == "Reload Pixel Shaders...") reload = c->callback != nullptr;
  EXPECT_TRUE(reload);
}

// ---- Palette ----

TEST(Palette, DefaultsAndGammaTable) {
  colr_class c;
  // The constructed palette has different file and screen gammas. The sampled entries show low
  // inputs lifted (1 to 5) while 0 and 255 stay fixed.
  EXPECT_EQ(c.gamma_differs, 1);
  const int idx[] = {0, 1, 2, 4, 8, 16, 32, 64, 128, 192, 254, 255};
  const int want[] = {0, 5, 8, 13, 21, 35, 57, 94, 155, 208, 254, 255};
  for (size_t i = 0; i < sizeof idx / sizeof *idx; ++i)
    EXPECT_EQ(c.gamma_table[idx[i]], want[i]) << "entry " << idx[i];
  for (int i = 39; i <= 52; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(c.rgb[i][k], 0) << i;
  EXPECT_EQ(c.rgb[57][0], 1);
  EXPECT_EQ(c.rgb[62][1], 0.5f);
  EXPECT_EQ(c.rgb[113][0], 0);
  EXPECT_EQ(c.rgb[88][2], 0.54f);
  // Equal gammas give the identity table and clear gamma_differs.
  c.file_gamma = c.screen_gamma = 2.2f;
  c.rebuild_gamma();
  EXPECT_EQ(c.gamma_differs, 0);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(c.gamma_table[i], i);
}

TEST(Palette, ColourRuleTable) {
  // col_rule also multiplies in ren.global_alpha, so it is set to 1 to make each row's alpha the
  // only factor.
  ren.global_alpha = 1;
  struct {
    int index;
    float alpha, darkness;
    int mono;
    float tint;
    float r, g, b;
    int opaque;
  } cases[] = {
      {38, 1, 0, 0, 0.5f, 0.5f, 0.5f, 0.5f, 1},   // tinted range
      {39, 1, 0, 0, 0.5f, 1, 1, 1, 1},            // never tinted (39 set white below)
      {0, 1, 0.5f, 0, 1, 1, 0, 0, 1},             // white at night: pure red
      {11, 1, 0.5f, 0, 1, 0.01f, 0, 0, 1},        // black at night
      {0, 1, 0.25f, 0, 1, 1, 0.5f, 0.5f, 1},
      {11, 1, 0, 1, 1, 0, 0.01f, 0, 1},           // monochrome black
      {0, 1, 0, 1, 1, 0, 1, 0, 1},                // monochrome white
      {0, 1, 0.25f, 1, 1, 1, 0.5f, 0.5f, 1},      // darkness wins over monochrome
      {0, 0.99f, 0, 0, 1, 1, 1, 1, 0},            // exactly 0.99: glColor4f
      {0, 0.995f, 0, 0, 1, 1, 1, 1, 1},
  };
  // Each row uses a new palette so tint, darkness and monochrome do not carry over. The rows show
  // darkness d cutting green and blue to 1 - 2d, black at night becoming red 0.01, and alpha above
  // 0.99 counting as opaque.
  for (const auto& t : cases) {
    colr_class c;
    // Entries 38 and 39 are both set to white so that only the tint can make them differ.
    c.col_assign(38, 1, 1, 1);
    c.col_assign(39, 1, 1, 1);
    c.tint[0] = c.tint[1] = c.tint[2] = t.tint;
    c.darkness = t.darkness;
    c.monochrome = t.mono;
    float out[4];
    int opaque = c.col_rule(t.index, t.alpha, out);
    EXPECT_NEAR(out[0], t.r, 1e-6) << "index " << t.index << " darkness " << t.darkness;
    EXPECT_NEAR(out[1], t.g, 1e-6) << "index " << t.index;
    EXPECT_NEAR(out[2], t.b, 1e-6) << "index " << t.index;
    EXPECT_EQ(opaque, t.opaque) << "alpha " << t.alpha;
  }
  colr_class c;
  float out[4];
  // A global alpha of 0.5 reaches the output alpha and makes the call report non-opaque; it is
  // restored to 1 afterwards.
  ren.global_alpha = 0.5f;
  EXPECT_EQ(c.col_rule(0, 1, out), 0);
  EXPECT_FLOAT_EQ(out[3], 0.5f);
  ren.global_alpha = 1;
}

TEST(Palette, SpectrumAndLitColours) {
  colr_class c;
  EXPECT_NEAR(c.spectrum[0][0], 1, 1e-6);
  EXPECT_NEAR(c.spectrum[200][1], 0.32f, 1e-5);  // orange
  EXPECT_NEAR(c.spectrum[999][0], 0.8f, 0.01);   // just short of violet
  float before[3];
  std::memcpy(before, c.spectrum[500], sizeof before);
  // Rebuilding with 4 reproduces the constructed entry 500 exactly, while mode 1 ends at red 0.999
  // and green 0.
  c.spectrum_init(4);
  EXPECT_EQ(std::memcmp(before, c.spectrum[500], sizeof before), 0);
  c.spectrum_init(1);
  EXPECT_NEAR(c.spectrum[999][0], 0.999f, 1e-6);
  EXPECT_EQ(c.spectrum[999][1], 0);
  c.col_assign(53, 0.5f, 0.5f, 0.5f);
  c.col_assign(11, 1, 0.5f, 0);
  // Entry 54 matches the channel-by-channel product of entries 53 and 11: 0.5 * 1 = 0.5 and 0.5 *
  // 0.5 = 0.25.
  c.set_lit_arc();
  EXPECT_FLOAT_EQ(c.rgb[54][0], 0.5f);
  EXPECT_FLOAT_EQ(c.rgb[54][1], 0.25f);
}

// ---- Token names ----

TEST(Tokens, NamesTable) {
  struct {
    unsigned v;
    const char* name;
  } cases[] = {{0, "GL_POINTS"},
               {7, "GL_QUADS"},
               {0x1406, "GL_FLOAT"},
               {0x140A, "GL_DOUBLE"},
               {0x8058, "GL_RGBA8"},
               {0x8814, "GL_RGBA32F_ARB"},
               {0x88F0, "GL_DEPTH24_STENCIL8_EXT"},
               {0x83F3, "GL_COMPRESSED_RGBA_S3TC_DXT5_EXT"},
               {0x8CDD, "GL_FRAMEBUFFER_UNSUPPORTED_EXT"},
               {0x8B56, "GL_BOOL_ARB"},
               {0x8B62, "GL_SAMPLER_2D_SHADOW_ARB"},
               {0x8CD5, "0x00008cd5"},  // frame buffer complete is not named
               {0x1907, "0x00001907"},  // GL_RGB, unsized
               {0xFFFFFFFFu, "0xffffffff"}};
  // Unnamed values come back as 0x followed by eight lowercase hex digits, including GL_RGB and
  // the complete status.
  for (const auto& c : cases) EXPECT_EQ(OGL_get_token_name(c.v), c.name);
}

// ---- Capability probe rules ----

TEST(Probe, VersionNumbers) {
  struct {
    const char* text;
    int number;
  } cases[] = {{"2.1.2 NVIDIA 180.0", 210}, {"1.3", 130},  {"4.5 (Compatibility) Mesa", 450},
               {"1.10", 200},               {"1.5x", 150}, {"banana", 100},
               {"", 100},                   {nullptr, 100}};
  // The number is major * 100 + minor * 10, so "1.10" gives 100 + 10 * 10 = 200. Text after the
  // digits is ignored, and unreadable, empty or null text gives 100.
  for (const auto& c : cases)
    EXPECT_EQ(OGL_parse_gl_version(c.text), c.number) << (c.text ? c.text : "(null)");
}

TEST(Probe, ExtensionsMatchWholeNames) {
  const char* list = "GL_ARB_multitexture_plus GL_EXT_foo GL_ARB_shadow";
  // A token matches only as a whole space-separated name, so neither a prefix nor a suffix counts.
  EXPECT_EQ(OGL_has_extension(list, "GL_ARB_multitexture"), 0);
  EXPECT_EQ(OGL_has_extension(list, "GL_EXT_foo"), 1);
  EXPECT_EQ(OGL_has_extension(list, "GL_ARB_shadow"), 1);
  EXPECT_EQ(OGL_has_extension(list, "ARB_shadow"), 0);
  EXPECT_EQ(OGL_has_extension(nullptr, "GL_EXT_foo"), 0);
  EXPECT_EQ(OGL_string_or_empty(nullptr), "");
}

TEST(Probe, FeaturesFromVersionAndExtensions) {
  {
    // 2.1 brings shaders, sprites, separate blend equation, draw buffers, any texture size and
    // PBOs without their names; frame buffers need theirs.
    OGL_extensions e;
    // The 2.1 features come from the version alone, with an empty extension list.
    e.decide_features(OGL_parse_gl_version("2.1.2 NVIDIA 180.44"), "");
    for (int f : {e.shad_objs_avail, e.glsl_avail, e.sprites_avail, e.sblende_avail,
                  e.drawbuf_avail, e.non_pots_avail, e.pbo_avail, e.separate_stencil})
      EXPECT_EQ(f, 1);
    EXPECT_EQ(e.framebuf_avail, 0);
    EXPECT_EQ(e.gshader_avail, 0);
    // The same record is decided again. Frame buffers now come from their name, but blitting stays
    // off because its extension is not listed.
    e.decide_features(210, "GL_EXT_framebuffer_object GL_EXT_geometry_shader4");
    EXPECT_EQ(e.framebuf_avail, 1);
    EXPECT_EQ(e.frameblit_avail, 0);
    EXPECT_EQ(e.gshader_avail, 1);
  }
  {
    OGL_extensions e;
    // Version 1.3 with a null list turns on the 1.3 core features; separate blend functions and
    // depth textures stay off.
    e.decide_features(130, nullptr);
    for (int f : {e.multitex_avail, e.add_env_avail, e.combine_avail, e.tex_comp_avail,
                  e.fsaa_avail, e.tex_clamp_avail})
      EXPECT_EQ(f, 1);
    EXPECT_EQ(e.sblendf_avail, 0);
    EXPECT_EQ(e.depth_tex_avail, 0);
    e.decide_features(130, "GL_ARB_depth_texture");  // needs GL_ARB_shadow as well
    EXPECT_EQ(e.depth_tex_avail, 0);
    e.decide_features(130, "GL_ARB_depth_texture GL_ARB_shadow");
    EXPECT_EQ(e.depth_tex_avail, 1);
    // Whole names only: a longer name that begins with the wanted one does not count.
    e.decide_features(110, "GL_ARB_multitexture_plus");
    EXPECT_EQ(e.multitex_avail, 0);
    e.decide_features(110, "GL_ARB_multitexture");
    EXPECT_EQ(e.multitex_avail, 1);
  }
}

TEST(Probe, MinimumHardwareMessages) {
  const std::string multitex = "Your graphics hardware cannot support Vantrel. Vantrel requires a "
                               "graphics card with 16 MB of VRAM and multitexturing.";
  const std::string gl14 = "Your graphics hardware cannot support Vantrel. Your card must at "
                           "least support OpenGL 1.4 or higher.";
  const std::string drivers = "You do not have OpenGL drivers installed!";
  struct {
    int multitex, sblendf, version;
    const char* renderer;
    std::string want;
  } cases[] = {{1, 0, 130, "x", gl14},          {0, 1, 120, "x", multitex},
               {0, 0, 120, "x", gl14},          {0, 1, 130, "x", ""},
               {1, 1, 210, "GDI Generic", drivers}, {1, 0, 140, "llvmpipe", ""},
               {1, 0, 130, "GDI Generic", gl14}};
  // An empty string means the hardware is accepted. With separate blend functions, 1.3 is enough;
  // without them, 1.4 is needed. A card without multitexturing at 1.2 gets the multitexture
  // message only if it has separate blend functions. The fifth row's renderer name is refused at
  // 2.1 with the drivers message, while the sixth row's is accepted.
  for (const auto& c : cases)
    EXPECT_EQ(OGL_hardware_refusal(c.multitex, c.sblendf, c.version, c.renderer), c.want)
        << c.version << " " << c.renderer;
}

// A failing frame buffer turns frame buffers off for the run with one notice.
TEST(Probe, FrameBufferFailureNoticeShownOnce) {
  vt_temp_dir dir("probe_notice");
  xer.open(dir / "log.txt");
  cmdline.clear();
  // With --qa_script, alerts are written to the log instead of being shown, so the notice can be
  // counted.
  cmdline.add_item("--qa_script");  // alerts go to the log
  OGL_extensions e;
  e.framebuf_avail = e.frameblit_avail = 1;
  // The second failure finds frame buffers already off and must not log again.
  e.framebuf_failed();
  e.framebuf_failed();
  e.threaded_avail = 0;
  e.threaded_ogl_failed();  // already off: nothing
  // The log is closed and the command line cleared before checking, so other tests get a clean
  // state.
  xer.close();
  cmdline.clear();
  EXPECT_EQ(e.framebuf_avail, 0);
  EXPECT_EQ(e.frameblit_avail, 0);
  std::string log = vt_read_file(dir / "log.txt");
  size_t first = log.find("There was a problem setting up OpenGL.");
  ASSERT_NE(first, std::string::npos) << log;
  // Searching again from just past the first hit proves the notice appears only once.
  EXPECT_EQ(log.find("There was a problem setting up OpenGL.", first + 1), std::string::npos);
}

TEST(Probe, RecordStartsWithConstructorValues) {
  OGL_extensions e;
  // These are the constructor defaults; the entry-point pointers stay null until something fills
  // them.
  EXPECT_EQ(e.threaded_avail, 1);
  EXPECT_EQ(e.idx_in_vram, 1);
  EXPECT_EQ(e.subtex_avail, 1);
  EXPECT_EQ(e.framebuf_avail, 0);
  EXPECT_EQ(e.glBindBufferARB, nullptr);
  EXPECT_EQ(e.glStencilMaskSeparate, nullptr);
}

// ---- Display modes ----

TEST(DisplayModes, ModeListRules) {
  // The list always starts with the default entry. 800 x 600 is too small, 50 Hz is not a known
  // rate and the repeat is dropped, which leaves 4 entries. A rate of 0 is kept but written
  // without Hz.
  g_res_vec.clear();
  g_res_vec.push_back({0, 0, 0, 0, "Default Monitor Settings"});
  add_mode_if_needed(1280, 1024, 32, 60);
  add_mode_if_needed(1280, 1024, 32, 75);
  add_mode_if_needed(800, 600, 32, 60);     // too small
  add_mode_if_needed(1280, 1024, 32, 50);   // unknown rate
  add_mode_if_needed(1280, 1024, 32, 60);   // repeated
  add_mode_if_needed(1024, 768, 32, 0);
  ASSERT_EQ(g_res_vec.size(), 4u);
  EXPECT_EQ(g_res_vec[1].text, "1280 x 1024, 32 bit color (60 hz)");
  EXPECT_EQ(g_res_vec[2].text, "1280 x 1024, 32 bit color (75 hz)");
  EXPECT_EQ(g_res_vec[3].text, "1024 x 768, 32 bit color");

  // With all fields 0, the default entry 0 matches. Setting entry 2 returns 1 because wins changed
  // and copies 75 Hz; setting it again returns 0.
  wins.full_dx = wins.full_dy = wins.full_depth = wins.full_hz = 0;
  EXPECT_EQ(MACIBM_get_picked_mode(), 0);
  EXPECT_EQ(MACIBM_set_picked_mode(2), 1);
  EXPECT_EQ(wins.full_hz, 75);
  EXPECT_EQ(MACIBM_get_picked_mode(), 2);
  EXPECT_EQ(MACIBM_set_picked_mode(2), 0);  // already equal
  wins.full_hz = 85;
  // 85 Hz matches no entry, so the picked mode is the list size, 4. Setting that index changes
  // nothing and returns 0.
  int none = MACIBM_get_picked_mode();
  EXPECT_EQ(none, 4);
  EXPECT_EQ(MACIBM_set_picked_mode(none), 0);
  EXPECT_EQ(wins.full_hz, 85);
  wins.full_dx = wins.full_dy = wins.full_depth = wins.full_hz = 0;
  g_res_vec.clear();
}

// Before the first frame the pixel layout is stored and no GL call is made (no context here).
TEST(PixelSpec, MarginTable) {
  struct {
    int cur_win, w, h;
    float x0;
  } cases[] = {{-1, 1280, 1024, 0}, {-1, 800, 600, 0}, {-2, 1280, 1024, 240}, {-2, 640, 480, 0}};
  // The rows show the 240 margin only for cur_win -2 at 1280 x 1024. Every other row gets 0, and
  // all rows keep the full size at scale 1.
  for (const auto& c : cases) {
    wins.cur_win = c.cur_win;  // -2: no sub-window id the projection code acts on
    wins.pix_dx = c.w;
    wins.pix_dy = c.h;
    OGL_pix_specs(0);
    EXPECT_EQ(wins.design_x0, c.x0) << c.w;
    EXPECT_EQ(wins.view_dx, c.w);
    EXPECT_EQ(wins.view_dy, c.h);
    EXPECT_EQ(wins.pix_scale, 1);
  }
  wins.cur_win = 0;
}

// ---- Texture resolution and load-failure flags ----

TEST(TextureFlags, ResolutionFactor) {
  const struct {
    int res;
    float f;
  } cases[] = {{5, 1}, {4, 0.5f}, {3, 0.25f}, {2, 0.125f}, {1, 0.0625f}, {0, 0.03125f},
               {7, 1}, {-1, 1}};
  // Level 5 gives factor 1, and each step down halves it, so 0 gives 1 / 32. Values outside 0..5,
  // such as 7 and -1, give 1. scale_rat reads the global reno.tex_res, which is put back to 5.
  for (const auto& c : cases) {
    reno.tex_res = c.res;
    EXPECT_EQ(tman_load_flags::scale_rat(), c.f) << c.res;
  }
  reno.tex_res = 5;
}

TEST(TextureFlags, FailuresReportedOncePerKind) {
  tman_load_flags f;
  // got returns 1 only when it newly sets the flag. mute clears the flag and returns 1. Once
  // muted, a kind stays hidden even after reset and a new failure. Resetting a set flag returns 1.
  EXPECT_EQ(f.has_scene_load_fail(), 0);
  EXPECT_EQ(f.got_scene_load_fail(), 1);
  EXPECT_EQ(f.got_scene_load_fail(), 0);  // already set
  EXPECT_EQ(f.has_scene_load_fail(), 1);
  EXPECT_EQ(f.has_plane_load_fail(), 0);  // kinds are separate
  EXPECT_EQ(f.mute_scene_load_fail(), 1);
  EXPECT_EQ(f.has_scene_load_fail(), 0);
  f.reset_scene_load_fail();
  f.got_scene_load_fail();
  EXPECT_EQ(f.has_scene_load_fail(), 0);  // muted for the rest of the run
  f.got_instl_load_fail();
  EXPECT_EQ(f.has_instl_load_fail(), 1);
  EXPECT_EQ(f.reset_instl_load_fail(), 1);
  EXPECT_EQ(f.has_instl_load_fail(), 0);
}

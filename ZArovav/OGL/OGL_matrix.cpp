/*
 * Column-major 4x4 matrix helpers in float and double, with element (row r, column c) at index 4c
 * + r. There are builders for orthographic, frustum, perspective, look-at and rotation matrices,
 * post-multiplying rotation and translation, and Gauss-Jordan inversion. Built on these are point
 * projection and unprojection, an edit that moves the current GL projection's near plane onto a
 * plane, the frustum's far corners, bounding a segment within a height band, and a four-corner
 * projective map solved with LAPACK's dgesv.
 */
#include "OGL_matrix.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <utility>

extern "C" void dgesv_(int* n, int* nrhs, double* a, int* lda, int* ipiv, double* b, int* ldb,
                       int* info);

namespace {

const double deg_to_rad = M_PI / 180.0;

template <class T>
void set_identity(T* m) {
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? T(1) : T(0);
}

template <class T>
void build_ortho(T* m, T l, T r, T b, T t, T n, T f) {
  set_identity(m);
  // Maps l..r and b..t onto -1..1, and eye z = -n and -f onto -1 and 1. Example: l = 0 and r = 640
  // give m[0] = 1/320 and m[12] = -1, so x = 640 lands on 1.
  m[0] = T(2) / (r - l);
  m[5] = T(2) / (t - b);
  m[10] = T(-2) / (f - n);
  m[12] = -(r + l) / (r - l);
  m[13] = -(t + b) / (t - b);
  m[14] = -(f + n) / (f - n);
  m[15] = 1;
}

template <class T>
void build_frustum(T* m, T l, T r, T b, T t, T n, T f) {
  // m[11] = -1 copies -z into w, so the later divide by w gives perspective.
  for (int i = 0; i < 16; ++i) m[i] = 0;
  m[0] = T(2) * n / (r - l);
  m[5] = T(2) * n / (t - b);
  m[8] = (r + l) / (r - l);
  m[9] = (t + b) / (t - b);
  m[10] = -(f + n) / (f - n);
  m[11] = -1;
  m[14] = T(-2) * f * n / (f - n);
  m[15] = 0;
}

template <class T>
void normalize3(T* v) {
  T len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A zero vector, as from eye == centre or from up parallel to the view line, is left unchanged.
  if (len == 0) return;
  v[0] /= len;
  v[1] /= len;
  v[2] /= len;
}

template <class T>
void cross3(const T* a, const T* b, T* out) {
  T x = a[1] * b[2] - a[2] * b[1];
  T y = a[2] * b[0] - a[0] * b[2];
  T z = a[0] * b[1] - a[1] * b[0];
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

template <class T>
void build_look_at(T* m, T ex, T ey, T ez, T cx, T cy, T cz, T ux, T uy, T uz) {
  // z points from centre to eye, and x = up x z, y = z x x make an orthonormal basis even when up
  // is not perpendicular to z. The basis vectors become the rows, and minus their dot products
  // with the eye become the translation, so the eye maps to the origin.
  T z[3] = {ex - cx, ey - cy, ez - cz};
  normalize3(z);
  T up[3] = {ux, uy, uz};
  T x[3], y[3];
  cross3(up, z, x);
  normalize3(x);
  cross3(z, x, y);
  normalize3(y);
  T eye[3] = {ex, ey, ez};
  for (int c = 0; c < 3; ++c) {
    m[4 * c + 0] = x[c];
    m[4 * c + 1] = y[c];
    m[4 * c + 2] = z[c];
    m[4 * c + 3] = 0;
  }
  m[12] = -(x[0] * eye[0] + x[1] * eye[1] + x[2] * eye[2]);
  m[13] = -(y[0] * eye[0] + y[1] * eye[1] + y[2] * eye[2]);
  m[14] = -(z[0] * eye[0] + z[1] * eye[1] + z[2] * eye[2]);
  m[15] = 1;
}

template <class T>
void build_rotation(T* m, T angle, T x, T y, T z) {
  set_identity(m);
  T a = T(angle * deg_to_rad);
  T s = std::sin(a), c = std::cos(a);
  // On a single axis only the sign of that component counts: (0, 0, 5) rotates like (0, 0, 1).
  if (x != 0 && y == 0 && z == 0) {
    m[5] = m[10] = c;
    m[6] = x > 0 ? s : -s;
    m[9] = x > 0 ? -s : s;
  } else if (x == 0 && y != 0 && z == 0) {
    m[0] = m[10] = c;
    m[8] = y > 0 ? s : -s;
    m[2] = y > 0 ? -s : s;
  } else if (x == 0 && y == 0 && z != 0) {
    m[0] = m[5] = c;
    m[1] = z > 0 ? s : -s;
    m[4] = z > 0 ? -s : s;
  } else {
    // Any other axis is normalized first; one shorter than 0.0001 leaves the identity.
    T len = std::sqrt(x * x + y * y + z * z);
    if (len <= T(0.0001)) return;
    x /= len;
    y /= len;
    z /= len;
    T k = 1 - c;
    m[0] = c + k * x * x;
    m[5] = c + k * y * y;
    m[10] = c + k * z * z;
    m[4] = k * x * y - s * z;
    m[1] = k * x * y + s * z;
    m[8] = k * x * z + s * y;
    m[2] = k * x * z - s * y;
    m[9] = k * y * z - s * x;
    m[6] = k * y * z + s * x;
  }
}

// out := a x b (both column-major); out may alias either.
template <class T>
void mult(T* out, const T* a, const T* b) {
  T r[16];
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      T s = 0;
      for (int k = 0; k < 4; ++k) s += a[4 * k + row] * b[4 * c + k];
      r[4 * c + row] = s;
    }
  std::memcpy(out, r, sizeof r);
}

template <class T>
void apply_translation(T* m, T x, T y, T z) {
  // m x T(x, y, z) changes only the last column, which gains x, y and z times the first three
  // columns.
  for (int row = 0; row < 4; ++row) m[12 + row] += x * m[row] + y * m[4 + row] + z * m[8 + row];
}

// Gauss-Jordan on [in | I] with partial pivoting; rows are the matrix's rows.
template <class T>
int invert(T* out, const T* in) {
  T w[4][8];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      w[r][c] = in[4 * c + r];
      w[r][4 + c] = (r == c) ? T(1) : T(0);
    }
  // Forward elimination with the largest-magnitude row as pivot; a zero pivot means a singular
  // matrix and returns 0 with out untouched.
  for (int col = 0; col < 3; ++col) {
    int best = col;
    for (int r = col + 1; r < 4; ++r)
      if (std::fabs(w[r][col]) > std::fabs(w[best][col])) best = r;
    if (w[best][col] == 0) return 0;
    if (best != col)
      for (int c = 0; c < 8; ++c) std::swap(w[best][c], w[col][c]);
    for (int r = col + 1; r < 4; ++r) {
      T f = w[r][col] / w[col][col];
      if (f == 0) continue;
      for (int c = col; c < 8; ++c)
        if (w[col][c] != 0) w[r][c] -= f * w[col][c];
    }
  }
  if (w[3][3] == 0) return 0;
  // Back substitution: scale each pivot row, clear the column above it.
  for (int col = 3; col >= 0; --col) {
    T p = w[col][col];
    for (int c = 0; c < 8; ++c) w[col][c] /= p;
    for (int r = 0; r < col; ++r) {
      T f = w[r][col];
      if (f == 0) continue;
      for (int c = 0; c < 8; ++c)
        if (w[col][c] != 0) w[r][c] -= f * w[col][c];
    }
  }
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[4 * c + r] = w[r][4 + c];
  return 1;
}

// v := m x (x, y, z, w)
void transform4(const float* m, const float* in, float* out) {
  for (int row = 0; row < 4; ++row)
    out[row] = m[row] * in[0] + m[4 + row] * in[1] + m[8 + row] * in[2] + m[12 + row] * in[3];
}

float clamp_between(float v, float a, float b) {
  float lo = a < b ? a : b, hi = a < b ? b : a;
  return v < lo ? lo : (v > hi ? hi : v);
}

void grow(float* p, float* mn, float* mx) {
  for (int i = 0; i < 3; ++i) {
    if (p[i] < mn[i]) mn[i] = p[i];
    if (p[i] > mx[i]) mx[i] = p[i];
  }
}

// The point of segment p1-p2 at height y (x and z held within the end values).
void point_at_y(const float* p1, const float* p2, float y, float* out) {
  float t = (p2[1] != p1[1]) ? (y - p1[1]) / (p2[1] - p1[1]) : 0;
  out[0] = clamp_between(p1[0] + t * (p2[0] - p1[0]), p1[0], p2[0]);
  out[1] = y;
  out[2] = clamp_between(p1[2] + t * (p2[2] - p1[2]), p1[2], p2[2]);
}

}  // namespace

void setIdentityMatrixf(float* m) { set_identity(m); }
void setIdentityMatrixd(double* m) { set_identity(m); }
void buildOrthoMatrixf(float* m, float l, float r, float b, float t, float n, float f) {
  build_ortho(m, l, r, b, t, n, f);
}
void buildOrthoMatrixd(double* m, double l, double r, double b, double t, double n, double f) {
  build_ortho(m, l, r, b, t, n, f);
}
void buildFrustumMatrixf(float* m, float l, float r, float b, float t, float n, float f) {
  build_frustum(m, l, r, b, t, n, f);
}
void buildFrustumMatrixd(double* m, double l, double r, double b, double t, double n,
                         double f) {
  build_frustum(m, l, r, b, t, n, f);
}
// fovy is the full vertical angle in degrees, so fovy x pi / 360 is half of it in radians.
// Example: fovy 90, n 1 and aspect 2 give a near-plane window of -2..2 by -1..1.
void buildPerspectiveMatrixd(float* m, float fovy, float aspect, float n, float f) {
  float t = std::tan((float)(fovy * M_PI / 360.0)) * n;
  build_frustum(m, -t * aspect, t * aspect, -t, t, n, f);
}
void buildPerspectiveMatrixd(double* m, double fovy, double aspect, double n, double f) {
  double t = std::tan(fovy * M_PI / 360.0) * n;
  build_frustum(m, -t * aspect, t * aspect, -t, t, n, f);
}
void buildLookAtMatrixf(float* m, float ex, float ey, float ez, float cx, float cy, float cz,
                        float ux, float uy, float uz) {
  build_look_at(m, ex, ey, ez, cx, cy, cz, ux, uy, uz);
}
void buildLookAtMatrixd(double* m, double ex, double ey, double ez, double cx, double cy,
                        double cz, double ux, double uy, double uz) {
  build_look_at(m, ex, ey, ez, cx, cy, cz, ux, uy, uz);
}
void buildRotationf(float* m, float angle, float x, float y, float z) {
  build_rotation(m, angle, x, y, z);
}
void buildRotationd(double* m, double angle, double x, double y, double z) {
  build_rotation(m, angle, x, y, z);
}
void applyRotationf(float* m, float angle, float x, float y, float z) {
  float r[16];
  build_rotation(r, angle, x, y, z);
  // Post-multiplies (m := m x R), so R acts on points before m does.
  mult(m, m, r);
}
void applyRotationd(double* m, double angle, double x, double y, double z) {
  double r[16];
  build_rotation(r, angle, x, y, z);
  mult(m, m, r);
}
void applyTranslationf(float* m, float x, float y, float z) { apply_translation(m, x, y, z); }
void applyTranslationd(double* m, double x, double y, double z) {
  apply_translation(m, x, y, z);
}
int invertMatrixf(float* out, const float* in) { return invert(out, in); }
int invertMatrixd(double* out, const double* in) { return invert(out, in); }

// Fills only the upper 3x3, with each angle scaled by k before sin and cos; m[9] = -sin b is what
// extract_eulersf reads back.
void make_eulersf(float* m, float a, float b, float c) {
  const float k = 0.017453294f;
  float sa = std::sin(a * k), ca = std::cos(a * k);
  float sb = std::sin(b * k), cb = std::cos(b * k);
  float sc = std::sin(c * k), cc = std::cos(c * k);
  set_identity(m);
  m[0] = cc * ca + sc * sb * sa;
  m[1] = -sc * cb;
  m[2] = cc * sa - ca * sc * sb;
  m[4] = sc * ca - sa * cc * sb;
  m[5] = cc * cb;
  m[6] = sc * sa + ca * cc * sb;
  m[8] = -sa * cb;
  m[9] = -sb;
  m[10] = ca * cb;
}

void extract_eulersf(const float* m, float& a, float& b, float& c) {
  const float k = 57.295776f;
  float sb = -m[9];
  float cb2 = 1 - sb * sb;
  // Rounding can push |sb| past 1 and make 1 - sb^2 negative; cb then becomes 0.
  float cb = cb2 > 0 ? std::sqrt(cb2) : 0;
  if (cb > 1) cb = 1;
  b = std::atan2(sb, cb) * k;
  if (cb != 0) {
    a = std::atan2(-m[8] / cb, m[10] / cb) * k;
    c = std::atan2(-m[1] / cb, m[5] / cb) * k;
  } else {
    a = std::atan2(m[2], m[0]) * k;
    c = 0;
  }
}

// Applies model and then proj, divides by w, and maps -1..1 onto the viewport and depth onto 0..1.
// Example: x / w = 0 in viewport (0, 0, 800, 600) gives wx = 400.
int gluProjectf(float x, float y, float z, const float* model, const float* proj,
                const int* viewport, float* wx, float* wy, float* wz) {
  float p[4] = {x, y, z, 1}, e[4], v[4];
  transform4(model, p, e);
  transform4(proj, e, v);
  if (v[3] == 0) return 0;
  *wx = viewport[0] + (1 + v[0] / v[3]) * viewport[2] / 2;
  *wy = viewport[1] + (1 + v[1] / v[3]) * viewport[3] / 2;
  *wz = (1 + v[2] / v[3]) / 2;
  return 1;
}

int gluUnProjectf(float wx, float wy, float wz, const float* model, const float* proj,
                  const int* viewport, float* x, float* y, float* z) {
  // Inverts proj x model, maps the window point back to -1..1 (with wz taken from 0..1 to -1..1),
  // then divides by w. A singular matrix or w = 0 returns 0.
  float pm[16], inv[16];
  mult(pm, proj, model);
  if (!invertMatrixf(inv, pm)) return 0;
  float p[4] = {(wx - viewport[0]) * 2 / viewport[2] - 1, (wy - viewport[1]) * 2 / viewport[3] - 1,
                2 * wz - 1, 1};
  float o[4];
  transform4(inv, p, o);
  if (o[3] == 0) return 0;
  *x = o[0] / o[3];
  *y = o[1] / o[3];
  *z = o[2] / o[3];
  return 1;
}

// The plane is carried into eye space as a row vector times the inverse modelview; if C[3] >= 0,
// nothing changes.
void OGL_modify_projection_matrix(const float* plane) {
  float mv[16], inv[16], P[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, mv);
  if (!invertMatrixf(inv, mv)) return;
  float C[4];
  for (int c = 0; c < 4; ++c)
    C[c] = plane[0] * inv[4 * c] + plane[1] * inv[4 * c + 1] + plane[2] * inv[4 * c + 2] +
           plane[3] * inv[4 * c + 3];
  if (C[3] >= 0) return;
  glGetFloatv(GL_PROJECTION_MATRIX, P);
  auto sgn = [](float v) { return v < 0 ? -1.0f : 1.0f; };
  // q, chosen by the signs of C, is a frustum corner in eye space, and k makes kC . q = 2. The
  // third row of P becomes kC minus a fourth row taken as (0, 0, -1, 0), as build_frustum makes
  // it. GL is left in modelview mode.
  float q[4] = {(sgn(C[0]) + P[8]) / P[0], (sgn(C[1]) + P[9]) / P[5], -1, (1 + P[10]) / P[14]};
  float k = 2 / (C[0] * q[0] + C[1] * q[1] + C[2] * q[2] + C[3] * q[3]);
  P[2] = C[0] * k;
  P[6] = C[1] * k;
  P[10] = C[2] * k + 1;
  P[14] = C[3] * k;
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(P);
  glMatrixMode(GL_MODELVIEW);
}

void OGL_get_frustum_corners(float* c0, float* c1, float* c2, float* c3) {
  float P[16], inv[16];
  glGetFloatv(GL_PROJECTION_MATRIX, P);
  if (!invertMatrixf(inv, P)) return;
  float* outs[4] = {c0, c1, c2, c3};
  // These are NDC corners on z = 1, so the outputs are the far corners in eye space. A singular
  // projection leaves the outputs untouched, and w = 0 divides by 1.
  const float corners[4][4] = {{-1, -1, 1, 1}, {1, -1, 1, 1}, {-1, 1, 1, 1}, {1, 1, 1, 1}};
  for (int i = 0; i < 4; ++i) {
    float o[4];
    transform4(inv, corners[i], o);
    float w = o[3] != 0 ? o[3] : 1;
    outs[i][0] = o[0] / w;
    outs[i][1] = o[1] / w;
    outs[i][2] = o[2] / w;
  }
}

void accum_segment(float low, float high, float* p1, float* p2, float* min, float* max) {
  // Only the local pointers swap, so p1 becomes the lower end. Example: ends at y = 0 and y = 10
  // with a band of 2..5 add only the crossing points at y = 2 and y = 5.
  if (p1[1] > p2[1]) std::swap(p1, p2);
  float pt[3];
  if (p1[1] == p2[1]) {
    if (low <= p1[1] && p1[1] <= high) {
      grow(p1, min, max);
      grow(p2, min, max);
    }
    return;
  }
  if (low == high) {
    if (p1[1] <= low && low <= p2[1]) {
      point_at_y(p1, p2, low, pt);
      grow(pt, min, max);
    }
    return;
  }
  if (p1[1] >= low && p1[1] <= high) grow(p1, min, max);
  if (p2[1] >= low && p2[1] <= high) grow(p2, min, max);
  if (p1[1] < low && low < p2[1]) {
    point_at_y(p1, p2, low, pt);
    grow(pt, min, max);
  }
  if (p1[1] < high && high < p2[1]) {
    point_at_y(p1, p2, high, pt);
    grow(pt, min, max);
  }
}

// Solves for h0..h7 of a projective map taking corners (x1, y1), (x1, y2), (x2, y2), (x2, y1) onto
// the four x, y pairs in targets. A degenerate rectangle or info != 0 leaves the identity.
void make_affine_matrix(float* targets, float x1, float y1, float x2, float y2, double* m) {
  set_identity(m);
  if (x1 == x2 || y1 == y2) return;
  const double cx[4] = {x1, x1, x2, x2};
  const double cy[4] = {y1, y2, y2, y1};
  double A[64], b[8];  // A column-major, as LAPACK wants it
  for (int k = 0; k < 4; ++k) {
    double x = cx[k], y = cy[k], X = targets[2 * k], Y = targets[2 * k + 1];
    // Each corner gives two rows, h0 x + h1 y + h2 - h6 x X - h7 y X = X and the same form for Y,
    // stored at A[8c + 2k] and A[8c + 2k + 1].
    const double rx[8] = {x, y, 1, 0, 0, 0, -x * X, -y * X};
    const double ry[8] = {0, 0, 0, x, y, 1, -x * Y, -y * Y};
    for (int c = 0; c < 8; ++c) {
      A[8 * c + 2 * k] = rx[c];
      A[8 * c + 2 * k + 1] = ry[c];
    }
    b[2 * k] = X;
    b[2 * k + 1] = Y;
  }
  int n = 8, nrhs = 1, lda = 8, ldb = 8, info = 0, ipiv[8];
  dgesv_(&n, &nrhs, A, &lda, ipiv, b, &ldb, &info);
  if (info != 0) return;
  const double* h = b;
  // Rows (h0, h1, 0, h2), (h3, h4, 0, h5), (0, 0, 1, 0), (h6, h7, 0, 1), stored by column.
  const double rows[4][4] = {{h[0], h[1], 0, h[2]}, {h[3], h[4], 0, h[5]}, {0, 0, 1, 0},
                             {h[6], h[7], 0, 1}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[4 * c + r] = rows[r][c];
  // Negating every entry leaves each point unchanged after the divide by w, and makes w positive
  // at (x1, y1).
  if (h[6] * x1 + h[7] * y1 + 1 < 0)
    for (int i = 0; i < 16; ++i) m[i] = -m[i];
}

#pragma once
// 4 x 4 matrices in GL's column-major order (element 4 * column + row; 12, 13, 14 = translation),
// float and double. Eye space is right-handed looking down -z; angles in degrees. Pure functions
// on caller-owned arrays (any thread), except the two that read or change GL's matrices (main
// thread, GL context current).

void setIdentityMatrixf(float* m);
void setIdentityMatrixd(double* m);
void buildOrthoMatrixf(float* m, float l, float r, float b, float t, float n, float f);
void buildOrthoMatrixd(double* m, double l, double r, double b, double t, double n, double f);
void buildFrustumMatrixf(float* m, float l, float r, float b, float t, float n, float f);
void buildFrustumMatrixd(double* m, double l, double r, double b, double t, double n, double f);
void buildPerspectiveMatrixd(float* m, float fovy, float aspect, float n, float f);
void buildPerspectiveMatrixd(double* m, double fovy, double aspect, double n, double f);
void buildLookAtMatrixf(float* m, float ex, float ey, float ez, float cx, float cy, float cz,
                        float ux, float uy, float uz);
void buildLookAtMatrixd(double* m, double ex, double ey, double ez, double cx, double cy,
                        double cz, double ux, double uy, double uz);
void buildRotationf(float* m, float angle, float x, float y, float z);
void buildRotationd(double* m, double angle, double x, double y, double z);
// m := m x rotation / translation.
void applyRotationf(float* m, float angle, float x, float y, float z);
void applyRotationd(double* m, double angle, double x, double y, double z);
void applyTranslationf(float* m, float x, float y, float z);
void applyTranslationd(double* m, double x, double y, double z);
// Returns 1 and writes the inverse; 0 and `out` untouched when singular. in may equal out.
int invertMatrixf(float* out, const float* in);
int invertMatrixd(double* out, const double* in);

// m := Ry(-a) x Rx(b) x Rz(-c); extract_eulersf inverts it.
void make_eulersf(float* m, float a, float b, float c);
void extract_eulersf(const float* m, float& a, float& b, float& c);
// Return 1 on success, 0 when w is 0 (or the product is singular).
int gluProjectf(float x, float y, float z, const float* model, const float* proj,
                const int* viewport, float* wx, float* wy, float* wz);
int gluUnProjectf(float wx, float wy, float wz, const float* model, const float* proj,
                  const int* viewport, float* x, float* y, float* z);
// Replaces the near plane of GL's projection by `plane` (a, b, c, d). Main thread.
void OGL_modify_projection_matrix(const float* plane);
// Eye-space far-plane corners of GL's projection: left-bottom, right-bottom, left-top,
// right-top. Main thread.
void OGL_get_frustum_corners(float* c0, float* c1, float* c2, float* c3);
// Grows the box (min, max) by the part of segment p1-p2 whose y lies in low..high.
void accum_segment(float low, float high, float* p1, float* p2, float* min, float* max);
// The projective map of rectangle (x1, y1)-(x2, y2) onto the four target points (8 floats,
// corners (x1,y1), (x1,y2), (x2,y2), (x2,y1)), solved with LAPACK dgesv. Identity when the
// rectangle is degenerate or the system is singular.
void make_affine_matrix(float* targets, float x1, float y1, float x2, float y2, double* m);

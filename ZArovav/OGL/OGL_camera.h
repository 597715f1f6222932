#pragma once
// `xcam`: the projection and model-view of the current window. The viewport code sets it up
// (orthographic for the 2-D interface) and loads both matrices into GL. Main thread.

class xcam_class {
 public:
  unsigned char is_ortho;   // 1 orthographic, 0 after SetupFrustum
  float near_z;             // eye-space z of the near plane (minus the near distance)
  float far_z;
  float fake_far_z;
  float top_plane[3], left_plane[3], right_plane[3], bottom_plane[3];  // inward unit normals
  float ortho_top, ortho_left, ortho_right, ortho_bottom;
  unsigned char modelview_stale;  // 1: read modelview back from GL before billboards
  float projection[16];
  float modelview[16];

  // Both matrices identity, orthographic, model-view stale.
  xcam_class();
  // Copies `from` when non-null; otherwise leaves the fields for the caller to set.
  explicit xcam_class(const xcam_class* from);
  xcam_class(const xcam_class&) = default;
  xcam_class& operator=(const xcam_class&) = default;

  void SetupOrtho(float left, float right, float bottom, float top, float near_d, float far_d);
  void SetupFrustum(float left, float right, float bottom, float top, float near_d,
                    float far_d);
  void SetupPerspective(float fovy, float aspect, float near_d, float far_d);
  void Identity();
  void Translate(float x, float y, float z);
  void Rotate(float angle, float x, float y, float z);
  void LookAtPtFromPt(float ex, float ey, float ez, float cx, float cy, float cz, float ux,
                      float uy, float uz);
  void LookAtPtFromDir(float x, float y, float z, float heading, float pitch, float distance);
  // Read GL's model-view when stale (main thread, GL context current).
  void CalcBillboardCamera(float right[3], float up[3]);
  void CalcBillboardGround(float right[3], float up[3]);
  // 0 for an orthographic camera (outputs untouched); else the half-angle cosines and 1.
  int GetFOVHalfCosines(float* horizontal, float* vertical);
  // The box of the view volume (up to `distance`) whose y lies in low..high; 0 when empty.
  int GetFrustumBounds(float distance, float low, float high, float min[3], float max[3]);
  // This camera becomes the orthographic light camera around a depth slice of `view`.
  void LookAtCamera(xcam_class* view, float direction[3], float distance, float start,
                    float end);
  // A point to UI units of the current sub-window; a null viewport reads GL's.
  void mtr_to_pix(float point[3], float out[2], float viewport[4]);
  void SetFakeFarClippingPlane(float distance);
  void ResetFakeFarClippingPlane();
};

extern xcam_class xcam;

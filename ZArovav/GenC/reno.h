#pragma once
// Render options `reno`: what the GL capability probe found (texture units, anisotropy, the GL's
// own strings) and the start-up wishes (texture resolution, vsync, multisampling). Zero-filled at
// load; main thread only.

class reno_class {
 public:
  float max_aniso;        // largest anisotropic filter; 1.0 when unsupported or switched off
  int tex_units;          // fixed-function texture units; OGL_setstate clamps to it
  int tex_image_units;    // fragment texture-image units
  int tex_coord_units;    // texture-coordinate sets
  // The GL's own strings as glGetString returned them (not owned; null when GL gave none).
  const char* gl_vendor;
  const char* gl_renderer;
  const char* gl_version;
  const char* gl_extensions;
  int tex_res;            // texture resolution 0..5 (5 = full size)
  int use_vsync1;         // swap interval asked for: use_vsync2 * 2 + use_vsync1
  int use_vsync2;
  int alias_req;          // multisample level wanted, 0..4
  int alias_got;          // multisample level of the visual cons_make obtained
  int use_compressed_tex; // 1 after reno_init: ".dds" variants may be used

  // After the capability probe; sets use_compressed_tex. Main thread.
  void reno_init();
  // The render-options sub-window; nothing draws it.
  void reno_wind();
};

extern reno_class reno;

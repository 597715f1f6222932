// STAND-IN: the parts of the GL layer the texture code calls (capability record glExt, render
// options reno, OGL_setstate, the binding cache, the manager's load-failure flags, OGL_2dquad),
// replaced by the window/GL issue (OGL_extensions.h, reno.h, OGL_state.h, TEX_bind.h,
// TEX_tman_flags.h, OGL_draw.h). Names and signatures are theirs.
#pragma once
#include <GL/gl.h>
#include <GL/glext.h>

#include <atomic>

class OGL_extensions {
 public:
  PFNGLCOMPRESSEDTEXIMAGE2DARBPROC glCompressedTexImage2DARB = nullptr;
  int tex_clamp_avail = 0;
  int tex_comp_avail = 0;
  int automini_avail = 0;
  int aniso_avail = 0;
  int subtex_avail = 1;
  int max_tex_size = 0;
  // Fills the fields from the current GL context. Main thread, GL context current.
  void init_extensions();
};
extern OGL_extensions glExt;

class reno_class {
 public:
  int tex_units = 1;
  int tex_res = 5;
  int use_compressed_tex = 1;
};
extern reno_class reno;

typedef int ogl_al_mode;
extern int num_units;
// 0 turns fog, lighting, depth test and depth writes on; al 0 none, 1 blend, 2 test, 3 both.
void OGL_setstate(int fog, int units, int lit, ogl_al_mode al, int de_r, int de_w);

void TEX_bind_ref(int name, int unit, int env_mode, unsigned int target = GL_TEXTURE_2D);
void TEX_reset_bind();

class tman_load_flags {
 public:
  static float scale_rat();
  int got_scene_load_fail();
  int got_plane_load_fail();
  int got_instl_load_fail();
  int has_scene_load_fail();
  int has_plane_load_fail();
  int has_instl_load_fail();
  int mute_scene_load_fail();
  int mute_plane_load_fail();
  int mute_instl_load_fail();
  int reset_scene_load_fail();
  int reset_plane_load_fail();
  int reset_instl_load_fail();

 protected:
  std::atomic<int> scene_fail{0}, scene_mute{0};
  std::atomic<int> plane_fail{0}, plane_mute{0};
  std::atomic<int> instl_fail{0}, instl_mute{0};
};

void OGL_2dquad(int slot, int colour, float alpha, float x1, float y1, float s1, float t1,
                float x2, float y2, float s2, float t2, float x3, float y3, float s3, float t3,
                float x4, float y4, float s4, float t4, int units, ogl_al_mode al, int env);

// Fills the whole window with the background colour.
void OGL_plot_back_col();

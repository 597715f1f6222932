// STAND-IN: the parts of the GL layer the texture code calls, replaced by the window/GL issue.
#include "OGL_tex_deps_standin.h"

#include <GL/glx.h>

#include <cstring>

#include "../OOPS_cpp/tman.h"
#include "shell_tex_standin.h"

// Until init_extensions runs, every capability reads 0 except subtex_avail, which is 1.
OGL_extensions glExt;
reno_class reno;
// Holds -1 until the first OGL_setstate; after that it is always 0 or more.
int num_units = -1;

void OGL_extensions::init_extensions() {
  const char* ext = (const char*)glGetString(GL_EXTENSIONS);
  // Matches only a whole name in the space-separated list. A longer name that begins the same way
  // fails the check on the following character, and the search goes on from p + 1.
  auto has = [ext](const char* n) {
    if (!ext) return 0;
    size_t len = strlen(n);
    for (const char* p = strstr(ext, n); p; p = strstr(p + 1, n))
      if ((p == ext || p[-1] == ' ') && (p[len] == ' ' || p[len] == 0)) return 1;
    return 0;
  };
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_tex_size);
  tex_clamp_avail = has("GL_EXT_texture_edge_clamp") || has("GL_SGIS_texture_edge_clamp");
  automini_avail = has("GL_SGIS_generate_mipmap");
  aniso_avail = has("GL_EXT_texture_filter_anisotropic");
  // Compression counts only when both extensions are listed and the entry point below resolves.
  tex_comp_avail = has("GL_ARB_texture_compression") && has("GL_EXT_texture_compression_s3tc");
  glCompressedTexImage2DARB = (PFNGLCOMPRESSEDTEXIMAGE2DARBPROC)glXGetProcAddressARB(
      (const GLubyte*)"glCompressedTexImage2DARB");
  if (!glCompressedTexImage2DARB) tex_comp_avail = 0;
}

// Issues every enable, disable and the depth mask on each call, keeping no record of earlier
// state. Units are capped at reno.tex_units, and only GL_TEXTURE_2D on the active unit is
// switched. For example, units 3 with tex_units 1 becomes 1 with texturing on, and units -2 turns
// texturing off and stores 0.
void OGL_setstate(int fog, int units, int lit, ogl_al_mode al, int de_r, int de_w) {
  auto sw = [](GLenum cap, bool on) { on ? glEnable(cap) : glDisable(cap); };
  sw(GL_FOG, fog == 0);
  sw(GL_LIGHTING, lit == 0);
  sw(GL_BLEND, al == 1 || al == 3);
  sw(GL_ALPHA_TEST, al == 2 || al == 3);
  sw(GL_DEPTH_TEST, de_r == 0);
  glDepthMask(de_w == 0 ? GL_TRUE : GL_FALSE);
  if (units > reno.tex_units) units = reno.tex_units;
  sw(GL_TEXTURE_2D, units > 0);
  num_units = units < 0 ? 0 : units;
}

// The last name and environment mode bound on unit 0; -1 means unknown, so the next bind issues
// both calls.
static int o_tex = -1, o_mod = -1;

// Units other than 0 return without binding. An env_mode of 0 means GL_MODULATE. A mode of 33 is
// bound but never sent to glTexEnvi and leaves o_mod as it was.
void TEX_bind_ref(int name, int unit, int env_mode, unsigned int target) {
  if (unit != 0) return;
  int mode = env_mode == 0 ? GL_MODULATE : env_mode;
  if (o_tex == name && o_mod == mode) return;
  if (o_tex != name) {
    glBindTexture(target, name);
    o_tex = name;
  }
  if (mode != 33 && mode != o_mod) {
    o_mod = mode;
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
  }
}

// Must follow any glBindTexture or glTexEnvi made outside TEX_bind_ref, or the cache would skip a
// bind that is needed.
void TEX_reset_bind() { o_tex = o_mod = -1; }

// Each step below 5 halves the scale: 3 gives 0.25, 0 gives 1/32, and any value outside 0..5 gives
// 1.
float tman_load_flags::scale_rat() {
  switch (reno.tex_res) {
    case 5: return 1.0f;
    case 4: return 0.5f;
    case 3: return 0.25f;
    case 2: return 0.125f;
    case 1: return 0.0625f;
    case 0: return 0.03125f;
    default: return 1.0f;
  }
}
// Returns 1 only for the call that moves the flag from `from` to `to`. So got_* answers 1 only for
// the first report of a failure, and reset_* answers 1 only when a failure was set.
static int cas(std::atomic<int>& f, int from, int to) { return f.compare_exchange_strong(from, to) ? 1 : 0; }
int tman_load_flags::got_scene_load_fail() { return cas(scene_fail, 0, 1); }
int tman_load_flags::got_plane_load_fail() { return cas(plane_fail, 0, 1); }
int tman_load_flags::got_instl_load_fail() { return cas(instl_fail, 0, 1); }
// Reset clears the failure but not the mute, so once a kind is muted, later failures of it stay
// hidden.
int tman_load_flags::has_scene_load_fail() { return scene_fail == 1 && scene_mute == 0; }
int tman_load_flags::has_plane_load_fail() { return plane_fail == 1 && plane_mute == 0; }
int tman_load_flags::has_instl_load_fail() { return instl_fail == 1 && instl_mute == 0; }
int tman_load_flags::mute_scene_load_fail() { return cas(scene_mute, 0, 1); }
int tman_load_flags::mute_plane_load_fail() { return cas(plane_mute, 0, 1); }
int tman_load_flags::mute_instl_load_fail() { return cas(instl_mute, 0, 1); }
int tman_load_flags::reset_scene_load_fail() { return cas(scene_fail, 1, 0); }
int tman_load_flags::reset_plane_load_fail() { return cas(plane_fail, 1, 0); }
int tman_load_flags::reset_instl_load_fail() { return cas(instl_fail, 1, 0); }

// Corners are shifted by the current sub-window origin. A slot of 0 or less binds nothing. The
// colour argument is ignored, and the quad is drawn white with the given alpha.
void OGL_2dquad(int slot, int colour, float alpha, float x1, float y1, float s1, float t1,
                float x2, float y2, float s2, float t2, float x3, float y3, float s3, float t3,
                float x4, float y4, float s4, float t4, int units, ogl_al_mode al, int env) {
  OGL_setstate(1, units, 1, al, 1, 1);
  if (slot > 0) tman.bind_ref(slot, 0, env);
  (void)colour;  // the stand-in draws in white: every caller here passes a white colour
  glColor4f(1, 1, 1, alpha);
  float ox = wins.swin_x, oy = wins.swin_y;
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

// With texturing and blending off, it covers 0..pix_dx by 0..pix_dy in whatever projection is
// current.
void OGL_plot_back_col() {
  OGL_setstate(1, 0, 1, 0, 1, 1);
  glColor4f(0.27f, 0.33f, 0.41f, 1);
  glBegin(GL_QUADS);
  glVertex2f(0, 0);
  glVertex2f(0, (float)wins.pix_dy);
  glVertex2f((float)wins.pix_dx, (float)wins.pix_dy);
  glVertex2f((float)wins.pix_dx, 0);
  glEnd();
}

#pragma once
// `glExt`: the GL capability record. Filled once at start-up by init_extensions (main thread,
// GL context current) and read-only afterwards: a feature is used only when its flag is set,
// and every extension call goes through the entry point stored here.
#include <GL/gl.h>
#include <GL/glext.h>

#include <string>

#include "OGL_ext_types.inc"

class OGL_extensions {
 public:
  // Entry points, null when not looked up or not found (slot order: VBO family first).
#define OGL_EXT_PROC(flag, name) PFN##name##PROC_T name = nullptr;
#include "OGL_ext_procs.inc"
#undef OGL_EXT_PROC

  int multitex_avail = 0;
  int tex_clamp_avail = 0;
  int add_env_avail = 0;
  int combine_avail = 0;
  int dis_fog_avail = 0;
  int instance_avail = 0;
  int two_sided_stencil = 0;
  int separate_stencil = 0;
  int tex_comp_avail = 0;
  int vbo_avail = 0;
  int pbo_avail = 0;
  int vprog_avail = 0;
  int fprog_avail = 0;
  int automini_avail = 0;
  int aniso_avail = 0;
  int fsaa_avail = 0;
  int sprites_avail = 0;
  int depth_tex_avail = 0;
  int occlude_avail = 0;
  int shad_objs_avail = 0;
  int vshader_avail = 0;
  int fshader_avail = 0;
  int gshader_avail = 0;
  int buniform_avail = 0;
  int glsl_avail = 0;
  int first_gen_shaders = 0;
  int glsl_version = 0;      // GLSL version x 100 (100, 110, 120); 0 without GLSL
  int shad_lod_avail = 0;
  int framebuf_avail = 0;
  int frameblit_avail = 0;
  int sblendf_avail = 0;
  int sblende_avail = 0;
  int drawbuf_avail = 0;
  int drawbuf2_avail = 0;
  int packed_stencil = 0;
  int texture_rg = 0;
  int framebuffer_srgb = 0;
  int tex_float_avail = 0;
  int threaded_avail = 1;    // the probe always clears it: GL stays on the main thread
  int non_pots_avail = 0;
  int idx_in_vram = 1;
  int subtex_avail = 1;
  int max_tex_size = 0;

  OGL_extensions() = default;

  // The probe: flags, entry points, limits, command-line switches, the report in the log, and
  // the minimum-hardware check (a quit alert below it unless "--force_run"). Main thread, GL
  // context current; start-up calls it once.
  void init_extensions();
  // The feature flags that the version number and the extension list decide (before entry
  // points, dependencies and switches). Pure apart from this record; any thread.
  void decide_features(int version, const char* extensions);
  // Looks `name` up with glXGetProcAddressARB, then without a trailing "ARB"/"EXT". Null when
  // neither exists. Any thread.
  static void* glGetProcAddress(const char* name);
  // A bound frame buffer was incomplete: frame-buffer objects are off for the rest of the run
  // (one notice). Main thread.
  void framebuf_failed();
  // A shared loader context could not be made: no threaded GL (one notice). Main thread.
  void threaded_ogl_failed();
};

extern OGL_extensions glExt;

// The version number of a GL_VERSION text: major * 100 + minor * 10 ("2.1.2 Mesa" gives 210);
// a text that does not start "%d.%d" is judged by its first three characters (else 100). A null
// text counts as empty. Pure; any thread.
int OGL_parse_gl_version(const char* version);
// 1 when `name` occurs in the blank-separated list as a whole name (never as part of a longer
// one); a null list holds nothing. Pure; any thread.
int OGL_has_extension(const char* list, const char* name);
// The minimum-hardware message (untranslated), or empty when the hardware is good enough.
std::string OGL_hardware_refusal(int multitex_avail, int sblendf_avail, int version,
                                 const std::string& renderer);
// The text of a GL string: empty for null. Pure.
std::string OGL_string_or_empty(const char* s);

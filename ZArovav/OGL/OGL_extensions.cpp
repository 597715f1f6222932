/*
 * Probes the current GL context once at start-up and records, in the global glExt, which features
 * to use; texture limits go into reno. init_extensions reads the GL strings and lets
 * decide_features set flags from the parsed version number and the extension list. It then looks
 * up entry points family by family, clearing any family with a missing call, and applies the
 * dependencies between features. After that it queries limits, applies command-line overrides and
 * writes a report to the log. Last, it raises alerts for hardware below the minimum or for a
 * generic renderer. Later runtime failures call framebuf_failed or threaded_ogl_failed, which
 * switch a feature off and show one shared notice.
 */
#include "OGL_extensions.h"

#include <GL/glx.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "UTL_cmdline.h"
#include "UTL_stats.h"
#include "UTL_translate.h"
#include "cons.h"
#include "hl_alert.h"
#include "hl_types.h"
#include "reno.h"

OGL_extensions glExt;

// Frame buffers flushed per frame: every off-screen pass adds one (OGL_framebuffer).
UTL_stat g_fbo_flushes("fbo/flush_per_frame", (UTL_stat_type)2, 0.0f);

static const char* const support_email = "support@corvell-research.example";
static const char* const web_site = "www.vantrel.example";

// ---- Helpers ----

std::string OGL_string_or_empty(const char* s) { return s ? std::string(s) : std::string(); }

int OGL_has_extension(const char* list, const char* name) {
  // An empty name is refused up front, because strstr would match it at every position and p += 0
  // would never advance.
  if (!list || !name || !*name) return 0;
  size_t n = std::strlen(name);
  // After a rejected hit, the search resumes n bytes on. For example, in the list
  // "GL_ARB_shadow_ambient GL_ARB_shadow" with name "GL_ARB_shadow", the first hit is followed by
  // '_' and is rejected, and the second hit ends the string and is accepted.
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
    bool starts = p == list || p[-1] == ' ';
    bool ends = p[n] == '\0' || p[n] == ' ';
    if (starts && ends) return 1;
  }
  return 0;
}

int OGL_parse_gl_version(const char* version) {
  std::string v = OGL_string_or_empty(version);
  int major = 0, minor = 0;
  // For example, "4.6.0" gives 460 and "2.1 Mesa" gives 210.
  if (std::sscanf(v.c_str(), "%d.%d", &major, &minor) == 2) return major * 100 + minor * 10;
  static const struct {
    const char* prefix;
    int number;
  } known[] = {{"1.1", 110}, {"1.2", 120}, {"1.3", 130}, {"1.4", 140},
               {"1.5", 150}, {"2.0", 200}, {"2.1", 210}};
  // Reached only when sscanf finds no "major.minor" pair. A null or empty version text matches no
  // prefix and falls through to 100.
  for (const auto& k : known)
    if (v.compare(0, 3, k.prefix) == 0) return k.number;
  return 100;
}

// First the full name; if that fails, the name without its vendor suffix, so "glBindBufferARB" is
// retried as "glBindBuffer". The n > 3 check keeps name + n - 3 inside the string and leaves a
// non-empty name after the strip.
void* OGL_extensions::glGetProcAddress(const char* name) {
  void* p = reinterpret_cast<void*>(
      glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
  if (p) return p;
  size_t n = std::strlen(name);
  if (n > 3 && (std::strcmp(name + n - 3, "ARB") == 0 || std::strcmp(name + n - 3, "EXT") == 0)) {
    std::string shorter(name, n - 3);
    p = reinterpret_cast<void*>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(shorter.c_str())));
  }
  return p;
}

std::string OGL_hardware_refusal(int multitex, int sblendf, int version,
                                 const std::string& renderer) {
  std::string msg;  // each failing test replaces it: the last one wins
  if (!multitex && version <= 120)
    msg = "Your graphics hardware cannot support Vantrel. Vantrel requires a graphics card with "
          "16 MB of VRAM and multitexturing.";
  // An exact match only. With version 120, no multitexturing and no separate blend function, all
  // three tests fail in turn and the OpenGL 1.4 message is the one returned.
  if (renderer == "GDI Generic") msg = "You do not have OpenGL drivers installed!";
  if (!sblendf && version < 140)
    msg = "Your graphics hardware cannot support Vantrel. Your card must at least support OpenGL "
          "1.4 or higher.";
  return msg;
}

// ---- The probe ----

void OGL_extensions::decide_features(int ver, const char* ext) {
  auto has = [ext](const char* n) { return OGL_has_extension(ext, n); };
  auto at = [ver](int threshold) { return ver >= threshold; };

  buniform_avail = has("GL_EXT_bindable_uniform");
  aniso_avail = has("GL_EXT_texture_filter_anisotropic");
  dis_fog_avail = has("GL_NV_fog_distance");
  // Each flag is true when the core version already includes the feature or when a listed
  // extension names it; at(120) means GL 1.2 in the major * 100 + minor * 10 numbering.
  tex_clamp_avail = at(120) || has("GL_EXT_texture_edge_clamp") ||
                    has("GL_SGIS_texture_edge_clamp");
  multitex_avail = at(130) || has("GL_ARB_multitexture");
  add_env_avail = at(130) || has("GL_ARB_texture_env_add") || has("GL_EXT_texture_env_add");
  combine_avail =
      at(130) || has("GL_ARB_texture_env_combine") || has("GL_EXT_texture_env_combine");
  tex_comp_avail = at(130) || has("GL_ARB_texture_compression");
  fsaa_avail = at(130) || has("GL_ARB_multisample");
  automini_avail = at(140) || has("GL_SGIS_generate_mipmap");
  // Below 1.4, depth textures count only when both the depth-texture and the shadow extensions are
  // listed.
  depth_tex_avail = at(140) || (has("GL_ARB_depth_texture") && has("GL_ARB_shadow"));
  sblendf_avail = at(140) || has("GL_EXT_blend_func_separate");
  vbo_avail = at(150) || has("GL_ARB_vertex_buffer_object");
  occlude_avail = at(150) || has("GL_ARB_occlusion_query");
  // Separate stencil is judged by version alone and two-sided stencil by its extension alone.
  separate_stencil = at(200);
  two_sided_stencil = has("GL_EXT_stencil_two_side");
  vprog_avail = has("GL_ARB_vertex_program");
  fprog_avail = has("GL_ARB_fragment_program");
  sprites_avail = at(200) || has("GL_ARB_point_sprite");
  shad_objs_avail = at(200) || has("GL_ARB_shader_objects");
  vshader_avail = at(200) || has("GL_ARB_vertex_shader");
  fshader_avail = at(200) || has("GL_ARB_fragment_shader");
  glsl_avail = at(200) || has("GL_ARB_shading_language_100");
  sblende_avail = at(200) || has("GL_EXT_blend_equation_separate");
  drawbuf_avail = at(200) || has("GL_ARB_draw_buffers");
  non_pots_avail = at(200) || has("GL_ARB_texture_non_power_of_two");
  pbo_avail = at(210) || has("GL_ARB_pixel_buffer_object");
  shad_lod_avail = at(300) || has("GL_ARB_shader_texture_lod") || has("GL_EXT_gpu_shader4");
  framebuf_avail =
      at(300) || has("GL_EXT_framebuffer_object") || has("GL_ARB_framebuffer_object");
  frameblit_avail = at(300) || has("GL_EXT_framebuffer_blit") || has("GL_ARB_framebuffer_object");
  drawbuf2_avail = at(300) || has("GL_EXT_draw_buffers2");
  packed_stencil = at(300) || has("GL_EXT_packed_depth_stencil");
  tex_float_avail = at(300) || has("GL_ARB_texture_float");
  texture_rg = at(300) || has("GL_ARB_texture_rg");
  framebuffer_srgb =
      at(300) || has("GL_ARB_framebuffer_sRGB") || has("GL_EXT_framebuffer_sRGB");
  gshader_avail = at(320) || has("GL_ARB_geometry_shader4") || has("GL_EXT_geometry_shader4");
  instance_avail = at(400) || has("GL_ARB_instanced_arrays");
}


namespace {

// Limits that are queried only for the log report. A query that is skipped because its family is
// off leaves the 0 or "n/a" that the report prints.
struct limits_t {
  GLint fp_instr = 0, fp_alu = 0, fp_tex = 0, fp_indir = 0, vp_instr = 0;
  GLint v_attribs = 0, v_uniforms = 0, varyings = 0, combined_units = 0, vertex_units = 0;
  GLint f_uniforms = 0;
  GLint image_units = 0, coord_sets = 0;
  GLfloat point_range[2] = {0, 0};
  std::string glsl_text = "n/a";
};

// Looks up the entry points of one family; a missing one switches the family off.
void lookup_family(OGL_extensions& e, int OGL_extensions::*flag) {
  // A family that is already off is skipped, so its entry points stay null.
  if (!(e.*flag)) return;
// Expands once per entry in the procedure list. Only entries whose family member pointer equals
// `flag` are looked up. A missing one logs a warning and clears the flag, but the rest of that
// family's entries are still looked up.
#define OGL_EXT_PROC(fam, name)                                                   \
  if (&OGL_extensions::fam == flag) {                                             \
    e.name = reinterpret_cast<PFN##name##PROC_T>(OGL_extensions::glGetProcAddress(#name)); \
    if (!e.name) {                                                                \
      xer << "WARNING: extension missing proc " << #name                          \
          << ".  This is a problem with your video driver.\n";                   \
      e.*flag = 0;                                                                \
    }                                                                             \
  }
#include "OGL_ext_procs.inc"
#undef OGL_EXT_PROC
}

// v starts at 0, so a query that writes nothing reads as 0.
GLint get_int(GLenum what) {
  GLint v = 0;
  glGetIntegerv(what, &v);
  return v;
}

}  // namespace

void OGL_extensions::init_extensions() {
  *this = OGL_extensions();  // start from the constructor's values

  reno.gl_vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
  reno.gl_renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  reno.gl_version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  reno.gl_extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  // Without a display the GLX list is null, which OGL_has_extension treats as holding nothing, so
  // threaded GL is switched off below.
  const char* glx_ext = cons.display ? glXGetClientString(cons.display, GLX_EXTENSIONS) : nullptr;
  const char* ext = reno.gl_extensions;
  std::string vendor = OGL_string_or_empty(reno.gl_vendor);
  std::string renderer = OGL_string_or_empty(reno.gl_renderer);

  int ver = OGL_parse_gl_version(reno.gl_version);
  auto has = [ext](const char* n) { return OGL_has_extension(ext, n); };
  decide_features(ver, ext);

  if (cmdline.has_option("--disable-vbo")) {
    xer << "VBOs disabled on user's request.\n";
    vbo_avail = 0;
  }
  // Marks first-generation shaders when GLSL is claimed, the vendor string contains that name and
  // the second-generation fragment-program extension is absent.
  if (glsl_avail && vendor.find("NVIDIA") != std::string::npos &&
      !has("GL_NV_fragment_program2"))
    first_gen_shaders = 1;
  if (!OGL_has_extension(glx_ext, "GLX_SGIX_fbconfig") ||
      !OGL_has_extension(glx_ext, "GLX_SGIX_pbuffer")) {
    xer << "Disabling threaded OGL - we need pbuffer support for this.\n";
    threaded_avail = 0;
  }

  // The VBO family is looked up on its own first so that the PBO check right after it sees the
  // outcome; PBOs are dropped whenever VBOs are unavailable.
  lookup_family(*this, &OGL_extensions::vbo_avail);
  if (pbo_avail && !vbo_avail) {
    xer << "Disabling PBOs because VBOs are not available.  This probably means that VBOs are "
           "disabled for compatibility reasons.\n";
    pbo_avail = 0;
  }
  static int OGL_extensions::*const families[] = {
      &OGL_extensions::vprog_avail,    &OGL_extensions::occlude_avail,
      &OGL_extensions::shad_objs_avail, &OGL_extensions::gshader_avail,
      &OGL_extensions::buniform_avail, &OGL_extensions::vshader_avail,
      &OGL_extensions::framebuf_avail, &OGL_extensions::frameblit_avail,
      &OGL_extensions::tex_comp_avail, &OGL_extensions::sblende_avail,
      &OGL_extensions::drawbuf_avail,  &OGL_extensions::drawbuf2_avail,
      &OGL_extensions::sblendf_avail,  &OGL_extensions::instance_avail,
      &OGL_extensions::two_sided_stencil, &OGL_extensions::separate_stencil};
  // Every family in the list gets its entry points looked up; any family that loses one is
  // switched off before the dependency rules below run.
  for (auto f : families) lookup_family(*this, f);

  // Dependencies run after the lookups, so a family that lost an entry point takes its dependents
  // with it. For example, a missing shader-object call turns off the vertex, fragment and geometry
  // shaders, and then GLSL.
  if (fprog_avail && !vprog_avail) fprog_avail = 0;
  if (!shad_objs_avail) fshader_avail = vshader_avail = gshader_avail = 0;
  if (glsl_avail && !(vshader_avail && fshader_avail)) glsl_avail = 0;

  limits_t lim;
  if (fprog_avail) {
    glGetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB,
                      &lim.fp_instr);
    glGetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_ALU_INSTRUCTIONS_ARB,
                      &lim.fp_alu);
    glGetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_TEX_INSTRUCTIONS_ARB,
                      &lim.fp_tex);
    glGetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_TEX_INDIRECTIONS_ARB,
                      &lim.fp_indir);
    // Zero native instructions disables fragment programs unless "--use_fprogs" is given. That
    // same zero is also below 100, so first_gen_shaders is set either way.
    if (lim.fp_instr == 0 && !cmdline.has_option("--use_fprogs")) fprog_avail = 0;
    if (lim.fp_instr < 100) first_gen_shaders = 1;
  }
  if (vprog_avail) {
    glGetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB,
                      &lim.vp_instr);
    if (lim.vp_instr == 0 && !cmdline.has_option("--use_vprogs")) vprog_avail = 0;
  }
  if (vshader_avail) {
    lim.v_attribs = get_int(GL_MAX_VERTEX_ATTRIBS_ARB);
    lim.v_uniforms = get_int(GL_MAX_VERTEX_UNIFORM_COMPONENTS_ARB);
    lim.varyings = get_int(GL_MAX_VARYING_FLOATS_ARB);
    lim.combined_units = get_int(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS_ARB);
    lim.vertex_units = get_int(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS_ARB);
  }
  if (fshader_avail) lim.f_uniforms = get_int(GL_MAX_FRAGMENT_UNIFORM_COMPONENTS_ARB);

  // Any GLSL text starts at 100. Only texts beginning "1.10" or "1.20" change it, so any other
  // text stays at 100.
  glsl_version = 0;
  if (glsl_avail) {
    glsl_version = 100;
    const char* t = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
    lim.glsl_text = t ? t : "<null string>";
    if (lim.glsl_text.compare(0, 4, "1.10") == 0) glsl_version = 110;
    if (lim.glsl_text.compare(0, 4, "1.20") == 0) glsl_version = 120;
  }

  reno.tex_units = 0;
  reno.max_aniso = 1.0f;
  reno.tex_units = get_int(GL_MAX_TEXTURE_UNITS);
  // When the program families are off, image units and coordinate units fall back to the
  // fixed-function unit count.
  reno.tex_image_units = fprog_avail ? get_int(GL_MAX_TEXTURE_IMAGE_UNITS_ARB) : reno.tex_units;
  reno.tex_coord_units = vprog_avail ? get_int(GL_MAX_TEXTURE_COORDS_ARB) : reno.tex_units;
  if (aniso_avail) glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &reno.max_aniso);
  max_tex_size = get_int(GL_MAX_TEXTURE_SIZE);
  glGetFloatv(GL_POINT_SIZE_RANGE, lim.point_range);
  // A context that reports no fixed-function units still counts one; "--num_units" below can
  // replace the value afterwards.
  if (reno.tex_units == 0) reno.tex_units = 1;

  // Command-line switches, in this order.
  if (cmdline.has_option("--num_units"))
    reno.tex_units = std::atoi(cmdline.get_option("--num_units").c_str());
  // These switches run in order, so when both are given "--unlimited_glsl" wins. Likewise
  // "--use_shader_lod" overrides "--no_shader_lod", even without support.
  if (cmdline.has_option("--limited_glsl")) first_gen_shaders = 1;
  if (cmdline.has_option("--unlimited_glsl")) first_gen_shaders = 0;
  // Turning VBOs off also turns PBOs off, matching the dependency applied after the VBO lookup.
  if (cmdline.has_option("--no_vbos")) vbo_avail = pbo_avail = 0;
  if (cmdline.has_option("--no_pbos")) pbo_avail = 0;
  if (cmdline.has_option("--no_sprites")) sprites_avail = 0;
  if (cmdline.has_option("--no_pixel_counters")) occlude_avail = 0;
  if (cmdline.has_option("--no_idx_vram")) idx_in_vram = 0;
  if (cmdline.has_option("--no_subtex")) subtex_avail = 0;
  if (cmdline.has_option("--no_aniso_filtering")) {
    reno.max_aniso = 1.0f;
    aniso_avail = 0;
  }
  if (cmdline.has_option("--no_hw_mipmap")) automini_avail = 0;
  if (cmdline.has_option("--no_vshaders")) vprog_avail = 0;
  if (cmdline.has_option("--no_fshaders")) fprog_avail = 0;
  if (cmdline.has_option("--no_glsl")) glsl_avail = 0;
  if (cmdline.has_option("--no_shader_lod")) shad_lod_avail = 0;
  if (cmdline.has_option("--use_shader_lod")) shad_lod_avail = 1;
  if (cmdline.has_option("--no_fbos")) framebuf_avail = 0;
  if (cmdline.has_option("--no_fbo_blit")) frameblit_avail = 0;
  if (cmdline.has_option("--no_threaded_ogl")) threaded_avail = 0;
  if (cmdline.has_option("--no_sblendf")) sblendf_avail = 0;
  if (cmdline.has_option("--no_sblende")) sblende_avail = 0;
  if (cmdline.has_option("--no_instancing")) instance_avail = 0;
  if (cmdline.has_option("--no_tex_rg")) texture_rg = 0;
  if (cmdline.has_option("--no_srgb")) framebuffer_srgb = 0;

  // Cleared unconditionally after every switch, so the report always shows 0 and
  // threaded_ogl_failed returns at once for the rest of the run.
  threaded_avail = 0;

  // The capability report. A GL string GL did not give is logged as nothing.
  xer << "OpenGL Vendor    : " << vendor << "\n";
  xer << "OpenGL Render    : " << renderer << "\n";
  xer << "OpenGL Version   : " << OGL_string_or_empty(reno.gl_version) << " (" << ver << ")\n";
  xer << "OpenGL Extensions: " << OGL_string_or_empty(ext) << "\n";
  xer << "GLX Extensions: " << OGL_string_or_empty(glx_ext) << "\n";
  const struct {
    const char* label;
    int value;
  } flags1[] = {{"threaded_avail   : ", threaded_avail}, {"tex_clamp_avail  : ", tex_clamp_avail},
                {"add_env_avail    : ", add_env_avail},   {"combine_avail    : ", combine_avail},
                {"dis_fog_avail    : ", dis_fog_avail},   {"instance_avail   : ", instance_avail},
                {"two-sided stencil: ", two_sided_stencil},
                {"separate stencil : ", separate_stencil},
                {"tex_comp_avail   : ", tex_comp_avail},  {"vbo_avail        : ", vbo_avail},
                {"pbo_avail        : ", pbo_avail},       {"automini_avail   : ", automini_avail},
                {"aniso_avail      : ", aniso_avail},     {"fsaa_avail       : ", fsaa_avail},
                {"occlude_avail    : ", occlude_avail},   {"sprites_avail    : ", sprites_avail}};
  // Every flag is logged as the 0 or 1 left after dependencies and switches, followed by the
  // limits gathered in lim.
  for (const auto& f : flags1) xer << f.label << f.value << "\n";
  xer << "sblend_avail     : " << sblendf_avail << "/" << sblende_avail << "\n";
  xer << "vprog_avail      : " << vprog_avail << " (" << lim.vp_instr << ")\n";
  xer << "fprog_avail      : " << fprog_avail << " (" << lim.fp_instr << "/" << lim.fp_alu << "/"
      << lim.fp_tex << "/" << lim.fp_indir << ")\n";
  xer << "depth_tex_avail  : " << depth_tex_avail << "\n";
  xer << "shad_objs_avail  : " << shad_objs_avail << "\n";
  xer << "vshader_avail    : " << vshader_avail << " (" << lim.v_attribs << "/" << lim.v_uniforms
      << "/" << lim.varyings << "/" << lim.combined_units << "/" << lim.vertex_units << "/"
      << lim.f_uniforms << ")\n";
  xer << "fshader_avail    : " << fshader_avail << " (" << lim.f_uniforms << ")\n";
  xer << "glsl_avail       : " << glsl_avail << " (" << lim.glsl_text << "/" << glsl_version
      << ")\n";
  const struct {
    const char* label;
    int value;
  } flags2[] = {{"first-gen shaders: ", first_gen_shaders}, {"gshader_avail    : ", gshader_avail},
                {"buniform_avail   : ", buniform_avail},   {"shad_lod_avail   : ", shad_lod_avail},
                {"framebuf_avail   : ", framebuf_avail},   {"frameblit_avail  : ", frameblit_avail},
                {"drawbuf_avail    : ", drawbuf_avail},    {"drawbuf2_avail   : ", drawbuf2_avail},
                {"tex_float_avail  : ", tex_float_avail},  {"non_pots_avail   : ", non_pots_avail},
                {"packed_stencil   : ", packed_stencil},   {"texture_rg       : ", texture_rg},
                {"framebuffer_srgb : ", framebuffer_srgb}};
  for (const auto& f : flags2) xer << f.label << f.value << "\n";
  xer << "max tex units    : " << reno.tex_units << " (" << reno.tex_image_units << "/"
      << reno.tex_coord_units << ")\n";
  xer << "max iso filtering: " << reno.max_aniso << "\n";
  xer << "max texture size : " << max_tex_size << " (hardware limit)\n";
  xer << "max point size   : " << lim.point_range[1] << "\n";
  xer << "idx in vram      : " << idx_in_vram << "\n";
  xer << "use_vsync1       : " << reno.use_vsync1 << "\n";
  xer << "use_vsync2       : " << reno.use_vsync2 << "\n";
  xer.flush();

  // This runs after the report, so the log shows the value before the raise. For example, with
  // GLSL on, 4 fixed-function units and 16 image units, tex_units becomes 16.
  if (glsl_avail && reno.tex_image_units > reno.tex_units) reno.tex_units = reno.tex_image_units;

  // Judged on the flags after the switches, so "--no_sblendf" on a GL 1.3 context produces the 1.4
  // refusal.
  std::string msg = OGL_hardware_refusal(multitex_avail, sblendf_avail, ver, renderer);
  static const char* const src = "ZArovav/OGL/OGL_extensions";
  if (!msg.empty()) {
    // The two alerts differ in their texts and in the argument passed before the source name: 2
    // without "--force_run", 1 with it.
    if (!cmdline.has_option("--force_run"))
      __MACIBM_alert(0, UTL_translate_string(msg),
                     UTL_translate_string("First, try updating or re-installing your graphics drivers."),
                     UTL_translate_string("If this does not help, check your graphics card specifications."),
                     UTL_translate_string("For tech support, email ") + support_email, 2, src,
                     __LINE__);
    else
      __MACIBM_alert(
          0, UTL_translate_string(msg),
          UTL_translate_string("Your system does not meet Vantrel's hardware requirements."),
          UTL_translate_string("You have used the force-run command inline option to run Vantrel anyway, but it may crash."),
          UTL_translate_string("Go to ") + web_site +
              UTL_translate_string(" for system requirements and tech support information."),
          1, src, __LINE__);
  }
  // A separate check on exact renderer names, independent of the refusal, so one start-up can show
  // both alerts.
  if (renderer == "GENERIC" || renderer == "Generic" || renderer == "generic" ||
      renderer == "Mesa GLX Indirect")
    __MACIBM_alert(
        0,
        UTL_translate_string("I can not find a 3-D accelerator card that can handle OpenGL that has correctly installed drivers."),
        UTL_translate_string("I will still let you run the simulator, but the frame rate will NOT allow for a good simulation."),
        UTL_translate_string("For realistic flight you need the edition of Vantrel made for computers without 3-D acceleration, or a 3-D accelerator card that can handle OpenGL."),
        UTL_translate_string("See ") + web_site +
            UTL_translate_string(" for a list of the currently-compatible 3-D video cards."),
        1, src, __LINE__);
}

// The one notice shared by both runtime failure paths.
static void gl_trouble_notice() {
  MACIBM_alert(0, UTL_translate_string("There was a problem setting up OpenGL."),
               UTL_translate_string("You can still fly, but you may experience pauses during flight while scenery loads."),
               "",
               UTL_translate_string("(Please send your log.txt file to Corvell Research for debugging purposes.)"),
               1);
}

void OGL_extensions::framebuf_failed() {
  // The early return limits this to one notice per run, and gives none for a feature that was
  // never on.
  if (!framebuf_avail) return;
  framebuf_avail = 0;
  // Blitting is switched off together with frame-buffer objects.
  frameblit_avail = 0;
  gl_trouble_notice();
}

void OGL_extensions::threaded_ogl_failed() {
  // Because init_extensions always clears threaded_avail, a call made after the probe returns here
  // without a notice.
  if (!threaded_avail) return;
  threaded_avail = 0;
  gl_trouble_notice();
}

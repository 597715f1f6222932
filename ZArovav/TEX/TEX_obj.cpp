// Texture objects. Sections: construction and references; file choice and reading; scaling;
// upload; failure; the kill queue.
#include "TEX_obj.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "OGL_extensions.h"
#include "reno.h"
#include "OGL_state.h"
#include "TEX_bind.h"
#include "TEX_tman_flags.h"
#include "OGL_draw.h"
#include "TEX_bmp.h"
#include "TEX_dds.h"
#include "TEX_png.h"
#include "TEX_utils.h"
#include "hl_alert.h"
#include "hl_types.h"
#include "tman.h"
#include "xmap.h"
#include "UTL_resources.h"

// Counters read by total_texes and loaded_texes; loaded counts objects whose loaded flag reached
// 1.
static std::atomic<int> total_texes_ctr{0};
static std::atomic<int> loaded_texes_ctr{0};
// GL names deleted off the main thread wait here until delete_some_texes runs on the main thread.
static UTL_message_queue<void*>* sKillQueue = nullptr;

static const char* const maker_web_host = "www.vantrel.example";

static std::string num_text(double v) {
  char b[64];
  snprintf(b, sizeof b, "%1.0f", v);
  return b;
}

// Before threading is set up, every caller counts as the main thread.
static bool on_main_thread() { return !THREAD_is_inited() || THREAD_is_main_thread(); }

static bool is_pow2(int v) { return v > 0 && (v & (v - 1)) == 0; }

// ---- construction and references ------------------------------------------------------------

TEX_obj::TEX_obj(int s, int name, const std::string& p, int f, tex_fail_mode mode)
    : path(p), from_file(1), mem_pixels(nullptr), slot(s), gl_name((unsigned)name),
      gl_format(GL_RGBA), flags(f), fail_mode(mode), target((f & tex_3d) ? GL_TEXTURE_3D : GL_TEXTURE_2D) {
  ++total_texes_ctr;
}

TEX_obj::TEX_obj(int s, int name, int f, unsigned char* pixels, int width, int height,
                 const std::string& n)
    : path(n), from_file(0), mem_pixels(pixels), slot(s), gl_name((unsigned)name),
      gl_format(GL_RGBA), flags(f), fail_mode(tex_fail_quit),
      target((f & tex_3d) ? GL_TEXTURE_3D : GL_TEXTURE_2D) {
  ++total_texes_ctr;
  dx_vis = width;
  dy_vis = height;
  check_mem_size(width, height);
}

void TEX_obj::check_mem_size(int width, int height) {
  // The power-of-two check applies only when flags is 0.
  if (flags == 0 && (!is_pow2(width) || !is_pow2(height)))
    MACIBM_alert(0, "Error: texture buffer has non-power-of-2 dims", path, "", "", t_quit);
}

TEX_obj::~TEX_obj() {
  --total_texes_ctr;
  // Matches the increment made when loaded first went from 0 to 1 in load or fail.
  if (loaded.load() == 1) --loaded_texes_ctr;
  delete evaluator.exchange(nullptr);
  unsigned int name = gl_name.load();
  // The blank name is never deleted here.
  if (name != 0 && name != (unsigned)tex_blank_name) {
    // glDeleteTextures runs only on the main thread; other threads hand the name to the kill
    // queue.
    if (on_main_thread()) {
      GLuint n = name;
      glDeleteTextures(1, &n);
      // The bind cache may still hold the deleted name.
      TEX_reset_bind();
    } else if (sKillQueue) {
      UTL_message_queue_write(sKillQueue, (void*)(uintptr_t)name);
    }
  }
  // The shared scratch buffer is never freed by a texture.
  if (mem_pixels && mem_pixels != scratch_array) free(mem_pixels);
}

void TEX_obj::retain() {
  if (++ref_count <= 0) MACIBM_alert(0, "Ref count never went positive", "", path, "", t_crash);
}

int TEX_obj::release_suspend() {
  int n = --ref_count;
  if (n < 0) MACIBM_alert(0, "Ref count went negative", "", path, "", t_crash);
  return n;
}

void TEX_obj::release_kill() {
  // The last release removes the texture from tman before deleting it.
  if (--ref_count == 0) {
    tman.unregister_one_texture(this);
    delete this;
  }
}

void TEX_obj::change_path(const std::string& p, tex_fail_mode mode) {
  path = p;
  fail_mode = mode;
}

void TEX_obj::change_mem(unsigned char* pixels, int width, int height, const std::string&) {
  mem_pixels = pixels;
  dx_vis = width;
  dy_vis = height;
  fail_mode = tex_fail_quit;
  check_mem_size(width, height);
}

void TEX_obj::replace_evaluator(TEX_evaluator* ev) {
  if (ev) ev->owner = this;
  delete evaluator.exchange(ev);
}

void TEX_obj::queue_load(UTL_threadpool* pool) {
  int expect = 0;
  // Only one load per object can wait in the pool, because the flag must go from 0 to 1.
  if (!queued.compare_exchange_strong(expect, 1)) return;
  // Keeps the object alive while the pool holds it.
  retain();
  pool->queue_task(this, 0);
}

int TEX_obj::do_it(int) {
  load();
  int one = 1;
  // The flag clears only after load finishes, so a queue_load during a load is refused.
  queued.compare_exchange_strong(one, 0);
  // Drops queue_load's reference directly, without the unregister and delete path of release_kill.
  --ref_count;
  return 0;
}

int TEX_obj::total_texes() { return total_texes_ctr.load(); }
int TEX_obj::loaded_texes() { return loaded_texes_ctr.load(); }

void TEX_obj::bind(int unit, int env_mode) {
  // Before a load completes, or after a failure (vram 0), the blank name is bound instead.
  unsigned int name = (loaded.load() == 1 && vram > 0) ? gl_name.load() : (unsigned)tex_blank_name;
  TEX_bind_ref((int)name, unit, env_mode, target);
}

// ---- failure --------------------------------------------------------------------------------

int TEX_obj::fail() {
  // A failed texture records a 2 x 2 RGB with no GL storage. It still counts as loaded, so it is
  // not retried as unloaded.
  dx_vis = dy_vis = dx_tot = dy_tot = 2;
  vram = 0;
  gl_format = GL_RGB;
  int expect = 0;
  if (loaded.compare_exchange_strong(expect, 1)) ++loaded_texes_ctr;
  switch (fail_mode) {
    case tex_fail_scenery: tman.got_scene_load_fail(); break;
    case tex_fail_plane: tman.got_plane_load_fail(); break;
    case tex_fail_installer: tman.got_instl_load_fail(); break;
    case tex_fail_quit:
      MACIBM_alert(0, "Trying to load a texture that you do not have!",
                   "This smacks of a mis-installed copy of Vantrel!",
                   std::string("Get a new download from ") + maker_web_host + ". The missing file is:",
                   path, t_quit);
      break;
    default: break;
  }
  if (fail_mode >= tex_fail_scenery && fail_mode <= tex_fail_installer)
    xer << "WARNING: we are missing the texture: " << path << ".\n";
  return 0;
}

// ---- scaling --------------------------------------------------------------------------------

float TEX_obj::get_scale(float wanted, int width, int height) {
  float f = tman_class::scale_rat();
  // Double and half rescale tman's ratio and clamp it to 0..1; ignore forces full size.
  if (flags & tex_res_double) f = std::min(1.0f, std::max(0.0f, f * 2));
  if (flags & tex_res_half) f = std::min(1.0f, std::max(0.0f, f / 2));
  if (flags & tex_res_ignore) f = 1.0f;
  // The scale never exceeds wanted, and never drops below one texel per side: a 1024-wide image
  // gives at least 1/1024.
  float s = std::min(wanted, f);
  if (width > 0) s = std::max(s, 1.0f / width);
  if (height > 0) s = std::max(s, 1.0f / height);
  // Halves until both sides fit the hardware: with a limit of 1024 and width 4096, s goes 1, 0.5,
  // 0.25.
  while (width * s > glExt.max_tex_size || height * s > glExt.max_tex_size) {
    s *= 0.5f;
    if (s < 1e-6f) break;
  }
  // Truncates: 300 at 0.5 gives 150.
  dx_vis = (int)(width * s);
  dy_vis = (int)(height * s);
  // Both the source and the scaled sizes must be within 1..2048; the first that is not raises the
  // crash alert.
  for (int v : {width, height, dx_vis, dy_vis})
    if (v < 1 || v > 2048) {
      MACIBM_alert(0, "Trying to create a texture either less than 1 or greater than 2048!", path,
                   "value:", num_text(v), t_crash);
      break;
    }
  return s;
}

// ---- load -----------------------------------------------------------------------------------

namespace {
struct format_choice {
  unsigned int format;
  png_alpha_mode alpha;
};
// The format code from the flags selects the pixel format and how PNG alpha is treated; unknown
// codes fall back to RGB.
format_choice format_of_code(int code) {
  switch (code) {
    case 1: return {GL_RGB, png_alpha_keep};
    case 2: return {GL_RGBA, png_alpha_keep};
    case 3: return {GL_ALPHA, png_alpha_keep};
    case 4: return {GL_RGB, png_alpha_from_file};
    case 5: return {GL_RGB, png_alpha_follow};
    case 6: return {GL_RGBA, png_alpha_follow};
    case 7: return {GL_DEPTH_COMPONENT, png_alpha_keep};
    case 8: return {GL_BGRA, png_alpha_keep};
    case 9: return {0x2002, png_alpha_keep};
    case 10: return {0x8227, png_alpha_keep};
    default: return {GL_RGB, png_alpha_keep};
  }
}

// Example: GL_BGRA with tex_sized8 becomes GL_RGBA8. The float flag is checked first, then depth,
// then sized8.
unsigned int internal_format_of(unsigned int f, int flags) {
  if (f == GL_BGRA) f = GL_RGBA;
  if (f == GL_BGR) f = GL_RGB;
  if (flags & tex_float) {
    if (f == GL_RGBA) return 0x881A;
    if (f == GL_RGB) return 0x881B;
    if (f == GL_ALPHA) return 0x881C;
    if (f == 0x2002) return 0x822D;
    if (f == 0x8227) return 0x822F;
  }
  if (f == GL_DEPTH_COMPONENT) return GL_DEPTH_COMPONENT24;
  if (flags & tex_sized8) {
    if (f == GL_RGB) return GL_RGB8;
    if (f == GL_RGBA) return GL_RGBA8;
  }
  return f;
}

bool is_compressed(unsigned int f) { return f >= 0x83F0 && f <= 0x83F3; }

// The framework's guard for fixed-size path buffers.
void string_length_guard(const std::string& s) {
  if (s.size() > 499) MACIBM_alert(0, "String too long!", s, "", "", t_crash);
}

bool file_exists_plain(const std::string& p) {
  // A file counts as present when it can be mapped.
  xmap_class v(p, 0, 0);
  return v.begin != nullptr;
}
}  // namespace

int TEX_obj::load() {
  if (flags < 0 || flags > tex_flags_all)
    MACIBM_alert(0, "Trying to bind an invalid filter type!", path, "value:", num_text(flags), t_crash);
  // A code of 0 raises the crash alert, and format_of_code then falls back to RGB.
  int code = flags & tex_fmt_mask;
  if (code == 0)
    MACIBM_alert(0, "BAD color enum for tman - see tman.h for valid colors!  We cannot pass 0.", "",
                 "", "", t_crash);
  format_choice fc = format_of_code(code);
  unsigned int pix_format = fc.format;

  TEX_image_desc desc = {pix_format, 0, 0, 0, 0};
  unsigned char* pixels = nullptr;  // what is uploaded
  unsigned char* staging = nullptr; // what load() frees afterwards (never the scratch buffer)

  // Memory textures skip file search and scaling, and are uploaded at dx_vis x dy_vis.
  if (!from_file) {
    for (int v : {dx_vis, dy_vis})
      if (v < 1 || v > glExt.max_tex_size) {
        MACIBM_alert(0, "Trying to create a texture either less than 1 or greater than the hw size!",
                     path, "value:", num_text(v), t_crash);
        return fail();
      }
    pixels = mem_pixels;
    // A private buffer is taken over and freed after upload. A later load finds mem_pixels null
    // and uploads storage with no data unless change_mem supplies new pixels.
    if (mem_pixels && mem_pixels != scratch_array) {
      staging = mem_pixels;
      mem_pixels = nullptr;
    }
    desc = {pix_format, dx_vis, dy_vis, 0, 0};
  } else {
    std::string name = path;
    float wanted = 1.0f;
    // The evaluator may change both the file name and the wanted scale.
    if (TEX_evaluator* ev = evaluator.load()) ev->evaluate(name, wanted);
    std::string stem = name;
    // "cars/red.png" becomes the stem "cars/red", giving the .dds, .png and .bmp candidates.
    if (stem.size() > 4 && stem[stem.size() - 4] == '.') stem.erase(stem.size() - 4);
    std::string cand_dds = stem + ".dds", cand_png = stem + ".png", cand_bmp = stem + ".bmp";
    for (const std::string* c : {&cand_dds, &cand_png, &cand_bmp}) string_length_guard(*c);
    std::string chosen = name;
    // Names starting "RESOURCE:" are mapped as given, without any candidate search.
    if (name.compare(0, 9, "RESOURCE:") != 0) {
      // DDS is preferred only when compression is available, the texture does not opt out, and the
      // renderer enables compressed textures.
      bool dds_first = glExt.tex_comp_avail && !(flags & tex_no_dds_pref) && reno.use_compressed_tex;
      const std::string* order_dds[] = {&cand_dds, &cand_png, &cand_bmp};
      const std::string* order_png[] = {&cand_png, &cand_dds, &cand_bmp};
      // The first candidate that exists wins; if none does, the evaluated name is tried as it is.
      for (const std::string* c : dds_first ? order_dds : order_png)
        if (file_exists_plain(*c)) {
          chosen = *c;
          break;
        }
    }
    xmap_class view(chosen, 0, 0);
    // Fewer than 8 bytes cannot hold a PNG signature or be told apart.
    if (!view.begin || view.end - view.begin < 8) return fail();
    int got = 0;
    unsigned char* dds_data = nullptr;
    bool dds = false;
    if (memcmp(view.begin, "DDS ", 4) == 0) {
      TEX_image_desc dd{};
      // A DDS file without a mip chain is treated like an unreadable file.
      if (TEX_load_dds(chosen, view, dds_data, dd) && dd.has_mips) {
        desc = dd;
        dds = true;
        got = 1;
      }
    } else {
      if (view.begin[0] == 'B' && view.begin[1] == 'M') {
        desc.format = pix_format;
        // pow2 1 pads the rows and the row count to powers of two; the reader allocates pixels
        // when they are null.
        got = TEX_load_bmp(chosen, view, pixels, pix_format, 0, 1, desc);
        view.cursor = view.begin;
      }
      if (!got && png_sig_cmp((png_const_bytep)view.begin, 0, 8) == 0) {
        desc.format = pix_format;
        got = TEX_load_png(chosen, view, pixels, pix_format, 0, 1, fc.alpha,
                           (flags & tex_no_png_gamma) ? 0 : 1, desc);
      }
      // Whatever the readers allocated is freed at the end, or on failure just below.
      staging = pixels;
    }
    if (!got) {
      free(staging);
      return fail();
    }
    pix_format = desc.format;
    // get_scale also sets dx_vis and dy_vis, which the DDS path uploads at.
    float s = get_scale(wanted, desc.width, desc.height);
    float inv = 1.0f / s;
    if (dds) {
      if (!is_pow2(desc.width) || !is_pow2(desc.height))
        MACIBM_alert(0, "Error: the texture", path, "is DDS but its size is not power of 2.", "", t_quit);
      // Skips whole levels instead of resampling. For a 1024 x 1024 file with inv 4, the 1024 and
      // 512 levels are skipped, leaving 256 x 256.
      while (inv > 1.0f && (desc.width > 1 || desc.height > 1)) {
        TEX_image_desc one = {desc.format, desc.width, desc.height, 0, 0};
        dds_data += TEX_bytes_needed_for_image64(one);
        desc.width = std::max(1, desc.width / 2);
        desc.height = std::max(1, desc.height / 2);
        inv *= 0.5f;
      }
      desc.has_mips = 1;
      // The remaining chain is copied out of the view so the flip works on memory this texture
      // owns.
      int64_t n = TEX_bytes_needed_for_image64(desc);
      staging = (unsigned char*)malloc((size_t)n);
      if (!staging) return fail();
      memcpy(staging, dds_data, (size_t)n);
      pixels = staging;
      // A DXT1 file whose blocks show transparency is uploaded as RGBA DXT1.
      if (TEX_flip_y(desc, pixels) && desc.format == GL_COMPRESSED_RGB_S3TC_DXT1_EXT)
        desc.format = GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
      pix_format = desc.format;
      // Upload sizes come from get_scale: for 1024 at 0.25, dx_vis is 256, the same as the
      // remaining top level.
      desc.width = dx_vis;
      desc.height = dy_vis;
    } else {
      if ((!is_pow2(desc.width) || !is_pow2(desc.height)) && !(flags & (tex_npot_quiet1 | tex_npot_quiet2)))
        xer << "WARNING: texture " << path
            << " has a size that is not a power of 2; it may not render correctly.\n";
      // The readers already padded to powers of two, so 300 wide is uploaded as 512 with no extra
      // row padding.
      desc.width = TEX_next_pow2(desc.width);
      desc.height = TEX_next_pow2(desc.height);
      desc.row_pad = 0;
      if (inv != 1.0f) {
        // The reduction factor is truncated and capped at each side: inv 4 on a 2-high image
        // reduces height by 2.
        int k = (int)inv;
        TEX_downscale(desc, pixels, std::min(k, desc.width), std::min(k, desc.height));
      }
    }
  }

  // ---- upload ----
  if (pix_format == GL_RGBA && from_file && !desc.has_mips && pixels) TEX_clean_edge(desc, pixels);
  // The gradient is applied after edge cleaning, on the pixels that will be uploaded.
  if ((flags & tex_gradient) && pixels) TEX_make_gradient(pixels, desc, 1.0f);
  bool mip = (flags & tex_mipmap) != 0;
  bool compressed = is_compressed(pix_format);
  unsigned int internal = internal_format_of(pix_format, flags);
  // GL builds the mip chain itself only for uncompressed textures without sized8; otherwise levels
  // are uploaded one by one.
  bool hw_mips = mip && glExt.automini_avail && !compressed && !(flags & tex_sized8);
  bool main = on_main_thread();
  // Only a texture whose last load succeeded has GL storage of the recorded size and format:
  // after a failed load the recorded 2 x 2 RGB describes nothing that GL holds.
  bool in_place = loaded.load() == 1 && vram > 0 && main && gl_format == pix_format &&
                  dx_tot == desc.width && dy_tot == desc.height && !(mip && !hw_mips) &&
                  glExt.subtex_avail;
  // The recorded sizes and format describe what is about to be uploaded; in_place was decided from
  // the previous values.
  dx_tot = desc.width;
  dy_tot = desc.height;
  gl_format = pix_format;
  {
    TEX_image_desc vd = desc;
    vd.format = internal;
    int64_t v = TEX_bytes_needed_for_image64(vd);
    // Caps the byte estimate at the largest int.
    vram = v > 0x7fffffff ? 0x7fffffff : (int)v;
  }
  GLenum data_type = (flags & tex_float) ? GL_FLOAT : GL_UNSIGNED_BYTE;
  unsigned int name = gl_name.load();
  // On the main thread the bind goes through the cache, with num_units set to 1 for the call and
  // then restored.
  int saved_units = num_units;
  if (name == 0) {
    GLuint n = 0;
    glGenTextures(1, &n);
    name = n;
    gl_name = name;
    if (main) {
      num_units = 1;
      TEX_bind_ref((int)name, 0, 0, target);
      num_units = saved_units;
    } else {
      // Worker threads bypass the bind cache, which belongs to the main thread.
      glBindTexture(target, name);
    }
  } else if (main) {
    num_units = 1;
    TEX_bind_ref((int)name, 0, 0, target);
    num_units = saved_units;
  } else {
    // Off the main thread an existing texture gets a fresh name, leaving the one in use untouched.
    // The new name is swapped in once the upload is done, and the old one is queued for deletion.
    GLuint n = 0;
    glGenTextures(1, &n);
    name = n;
    glBindTexture(target, name);
  }
  // Rows of 1 or 3 bytes (the grey fallback, small mip levels) are not 4-byte aligned.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (target == GL_TEXTURE_3D) {
    // A 3D texture is always allocated 128 x 32 x 16 with one level, whatever desc holds.
    glTexImage3D(GL_TEXTURE_3D, 0, internal, 128, 32, 16, 0, pix_format, data_type, pixels);
  } else {
    int w = desc.width, h = desc.height;
    unsigned char* p = pixels;
    // Set before level 0 is uploaded, so GL derives the chain from it.
    if (hw_mips) glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, 1);
    // The loop stops after level 0 unless the data holds a chain or mips are built in software.
    // Example for 4 x 1: 4 x 1, 2 x 1, 1 x 1.
    for (int level = 0;; ++level) {
      TEX_image_desc ld = {pix_format, w, h, 0, 0};
      if (compressed) {
        if (glExt.glCompressedTexImage2DARB)
          glExt.glCompressedTexImage2DARB(GL_TEXTURE_2D, level, internal, w, h, 0,
                                          (GLsizei)TEX_bytes_needed_for_image64(ld), p);
      } else if (in_place) {
        // With no pixels, an in-place update uploads nothing.
        if (p) glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, w, h, pix_format, data_type, p);
      } else {
        glTexImage2D(GL_TEXTURE_2D, level, internal, w, h, 0, pix_format, data_type, p);
      }
      if (w <= 1 && h <= 1) break;
      if (desc.has_mips) {
        if (p) p += TEX_bytes_needed_for_image64(ld);
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
      } else if (mip && !hw_mips) {
        // Each software level halves the previous one in place; a side already at 1 stays 1.
        if (p) {
          TEX_downscale(ld, p, w >= 2 ? 2 : 1, h >= 2 ? 2 : 1);
          w = ld.width;
          h = ld.height;
        } else {
          w = std::max(1, w / 2);
          h = std::max(1, h / 2);
        }
      } else {
        break;
      }
    }
    if (compressed) {
      GLint is_comp = 0, size = 0;
      glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED_ARB, &is_comp);
      if (is_comp) {
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED_IMAGE_SIZE_ARB, &size);
        // Uses the driver's size, adding about a third for the chain: 65536 bytes becomes 87162.
        vram = (int)(size * (mip ? 1.33 : 1.0));
      }
    }
  }
  // tex_clamp_s clamps only S; tex_clamp_st clamps both.
  GLenum clamp = glExt.tex_clamp_avail ? GL_CLAMP_TO_EDGE : GL_CLAMP;
  glTexParameteri(target, GL_TEXTURE_WRAP_S, (flags & (tex_clamp_st | tex_clamp_s)) ? clamp : GL_REPEAT);
  glTexParameteri(target, GL_TEXTURE_WRAP_T, (flags & tex_clamp_st) ? clamp : GL_REPEAT);
  if (glExt.aniso_avail) glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
  if (flags & tex_nearest) {
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  } else {
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mip ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  }
  // Depth textures compare the lookup's R coordinate against the stored depth, with GL_LEQUAL.
  if (pix_format == GL_DEPTH_COMPONENT) {
    glTexParameteri(target, GL_TEXTURE_COMPARE_MODE_ARB, GL_COMPARE_R_TO_TEXTURE_ARB);
    glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC_ARB, GL_LEQUAL);
  }
  // Leaves the worker's context without this texture bound.
  if (!main) glBindTexture(target, 0);
  // Sends the upload commands before the new name is published to other threads.
  glFlush();
  unsigned int old = gl_name.load();
  if (name != old) {
    // Publishes the new name atomically and gets back the name it replaced.
    while (!gl_name.compare_exchange_weak(old, name)) {
    }
    // The replaced name is deleted on the main thread and queued from any other.
    if (old != 0 && old != (unsigned)tex_blank_name) {
      if (main) {
        GLuint o = old;
        glDeleteTextures(1, &o);
        TEX_reset_bind();
      } else if (sKillQueue) {
        UTL_message_queue_write(sKillQueue, (void*)(uintptr_t)old);
      }
    }
  }
  // Only the first successful load or failure bumps the loaded count.
  int expect = 0;
  if (loaded.compare_exchange_strong(expect, 1)) ++loaded_texes_ctr;
  if (staging && staging != scratch_array) free(staging);
  return 1;
}

// ---- kill queue -----------------------------------------------------------------------------

void TEX_obj::init_texes() {
  // Creates the kill queue once; until then, names from worker threads have no queue to go to.
  if (!sKillQueue) sKillQueue = new UTL_message_queue<void*>();
}

void TEX_obj::delete_some_texes() {
  if (!sKillQueue) return;
  bool any = false;
  // Deletes every queued name until the read returns null.
  for (void* item; (item = UTL_message_queue_read(sKillQueue, 0)) != nullptr;) {
    GLuint n = (GLuint)(uintptr_t)item;
    glDeleteTextures(1, &n);
    any = true;
  }
  // The bind cache is reset once, after all the deletions.
  if (any) TEX_reset_bind();
}

void TEX_obj::kill_texes() {
  // Names still waiting are deleted before the queue goes; later worker deletions then find no
  // queue.
  delete_some_texes();
  delete sKillQueue;
  sKillQueue = nullptr;
}

// STAND-IN: the texture manager, replaced by the texture-manager issue. Slots map to GL names;
// PNG files and the staging area are uploaded as they are, without mipmaps or scaling.
#include "tman_standin.h"

#include <GL/gl.h>

#include <cstdlib>
#include <map>

#include "TEX_bind.h"
#include "TEX_png.h"
#include "hl_alert.h"
#include "hl_types.h"
#include "xmap.h"

// Keeps a map from slot numbers to GL texture names and fills a slot by uploading either the
// scratch buffer or a decoded PNG into it, with no mipmaps. load_texture picks the pixel format
// from the flags, upload creates or reuses the slot's name and sets clamping and filtering, and
// bind_ref resolves a slot through the same map. The map is a function-local static, so it is
// built on first use rather than during static initialisation.
tman_class tman;

static std::map<int, GLuint>& slot_names() {
  static std::map<int, GLuint> names;
  return names;
}

static void upload(int slot, int flags, unsigned int format, int w, int h,
                   const unsigned char* px) {
  // operator[] inserts a zero name for a new slot, so the first upload generates a name and later
  // uploads into that slot replace its image under the same name.
  GLuint& name = slot_names()[slot];
  if (!name) glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  GLint filter = (flags & 0x40) ? GL_NEAREST : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, format, w, h, 0, format, GL_UNSIGNED_BYTE, px);
  TEX_reset_bind();
}

static unsigned int format_of(int flags) {
  // Only the low four bits choose the format: flags 0x41 gives RGB with nearest filtering, while 2
  // or any unlisted value falls through to RGBA.
  switch (flags & 0xF) {
    case 1: return GL_RGB;
    case 3: return GL_ALPHA;
    default: return GL_RGBA;
  }
}

void tman_class::TEX_init() {
  unsigned char grey[4 * 4 * 4];
  for (unsigned char& c : grey) c = 128;
  upload(934, 2, GL_RGBA, 4, 4, grey);
}

int tman_class::load_texture(tex_fail_mode mode, int slot, int flags, tex_load_time,
                             const std::string& path) {
  unsigned int format = format_of(flags);
  if (path.compare(0, 13, "scratch_array") == 0) {
    upload(slot, flags, format, scratch_dx, scratch_dy, scratch_array);
    return slot;
  }
  xmap_class view(path);
  unsigned char* px = nullptr;
  TEX_image_desc desc{};
  if (view.begin && TEX_load_png(path, view, px, format, 0, 0, png_alpha_keep, 1, desc)) {
    // A non-zero format reported by the decoder wins over the one chosen from the flags.
    upload(slot, flags, desc.format ? desc.format : format, desc.width, desc.height, px);
    free(px);
    return slot;
  }
  // free of a null pointer does nothing, so px is released whether or not decoding got as far as
  // allocating it.
  free(px);
  if (mode == 4)
    MACIBM_alert(0, "Unable to load bitmap " + path, "The file is missing or damaged.", "", "",
                 t_quit);
  return 0;
}

bool tman_class::tex_loaded(int slot) { return slot_names().count(slot) != 0; }

void tman_class::bind_ref(int slot, int unit, int env_mode) {
  auto it = slot_names().find(slot);
  // A slot this stand-in never loaded is taken to be a GL texture name itself.
  TEX_bind_ref(it == slot_names().end() ? slot : (int)it->second, unit, env_mode, GL_TEXTURE_2D);
}

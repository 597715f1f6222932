// STAND-IN: the texture manager, replaced by the texture-manager issue. Until then a slot is
// taken to be the GL texture name itself. Inert once tman.h is in the tree.
#if !__has_include("tman.h")
#include "tman_standin.h"

#include <map>

#include "TEX_bind.h"
#include "hl_types.h"

tman_class tman;

static std::map<int, GLuint> slot_names;

int tman_class::load_texture(tex_fail_mode, int slot, int, tex_load_time, const std::string&) {
  GLuint& name = slot_names[slot];
  if (!name) glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, scratch_dx, scratch_dy, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
               scratch_array);
  return slot;
}

void tman_class::bind_ref(int slot, int unit, int env_mode) {
  auto it = slot_names.find(slot);
  TEX_bind_ref(it == slot_names.end() ? slot : (int)it->second, unit, env_mode, GL_TEXTURE_2D);
}
#endif

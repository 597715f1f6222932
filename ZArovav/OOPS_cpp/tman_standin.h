// STAND-IN: the texture manager, replaced by the texture-manager issue (its tman_class derives
// from tman_load_flags and binds slots through their texture objects).
// Once tman.h is in the tree it is used instead.
#pragma once
#if __has_include("tman.h")
#include "tman.h"
#else
#include <string>

#include "TEX_tman_flags.h"

typedef int tex_fail_mode;
typedef int tex_load_time;

class tman_class : public tman_load_flags {
 public:
  // Creates the grey fallback texture (slot 934). Main thread, GL context current.
  void TEX_init();
  // Loads an image into `slot` (1..1243): "scratch_array..." takes scratch_dx x scratch_dy pixels
  // from scratch_array, anything else is read as PNG ("RESOURCE:" paths from memory). The low
  // digit of `flags` is the format (1 RGB, 2 RGBA, 3 alpha), 0x40 nearest filtering. Returns the
  // slot, or 0; fail mode 4 turns a failure into a quit alert. Main thread, GL context current.
  int load_texture(tex_fail_mode mode, int slot, int flags, tex_load_time time,
                   const std::string& path);
  // 1 when the slot holds a texture.
  bool tex_loaded(int slot);
  // Binds the slot's texture on `unit` with environment mode `env_mode`. Main thread.
  void bind_ref(int slot, int unit, int env_mode);
};

extern tman_class tman;
#endif

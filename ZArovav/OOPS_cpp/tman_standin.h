// STAND-IN: the texture manager, replaced by the texture-manager issue (tman.h, whose tman_class
// derives from tman_load_flags). Once that header is in the tree it is used instead.
#pragma once
#if __has_include("tman.h")
#include "tman.h"
#else
#include "TEX_tman_flags.h"

#include <string>

typedef int tex_fail_mode;
typedef int tex_load_time;

class tman_class : public tman_load_flags {
 public:
  // Uploads scratch_dx x scratch_dy alpha pixels from scratch_array into `slot`. Returns slot.
  int load_texture(tex_fail_mode mode, int slot, int flags, tex_load_time time,
                   const std::string& path);
  // Binds the slot's texture on `unit` with environment mode `env_mode`. Main thread.
  void bind_ref(int slot, int unit, int env_mode);
};

extern tman_class tman;
#endif

// STAND-IN: the texture manager, replaced by the texture-manager issue (tman.h, whose tman_class
// derives from tman_load_flags). Once that header is in the tree it is used instead.
#pragma once
#if __has_include("tman.h")
#include "tman.h"
#else
#include "TEX_tman_flags.h"

class tman_class : public tman_load_flags {
 public:
  // Binds the slot's texture on `unit` with environment mode `env_mode`. Main thread.
  void bind_ref(int slot, int unit, int env_mode);
};

extern tman_class tman;
#endif

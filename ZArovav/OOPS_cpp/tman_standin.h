// STAND-IN: the texture manager, replaced by the texture-manager issue (its tman_class derives
// from tman_load_flags and binds slots through their texture objects).
#pragma once
#include "TEX_tman_flags.h"

class tman_class : public tman_load_flags {
 public:
  // Binds the slot's texture on `unit` with environment mode `env_mode`. Main thread.
  void bind_ref(int slot, int unit, int env_mode);
};

extern tman_class tman;

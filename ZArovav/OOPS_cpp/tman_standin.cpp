// STAND-IN: the texture manager, replaced by the texture-manager issue. Until then a slot is
// taken to be the GL texture name itself.
#include "tman_standin.h"

#include "TEX_bind.h"

tman_class tman;

void tman_class::bind_ref(int slot, int unit, int env_mode) {
  TEX_bind_ref(slot, unit, env_mode, GL_TEXTURE_2D);
}

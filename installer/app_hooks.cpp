// Hooks the framework calls up into the application.
#include "app_hooks.h"

#include "OGL_draw.h"
#include "colr.h"
#include "hl_types.h"
#include "wins.h"

// Until the wizard engine exists a frame shows only the wizard's background: texture slot 364 at
// one texel per pixel, anchored at the lower-left corner of the window.
void APP_update() {
  colr.col_assign(113, 1, 1, 1);
  float W = (float)wins.pix_dx, H = (float)wins.pix_dy;
  OGL_2dquad(364, 113, 1.0f, 0, 0, 0, 0, 0, H, 0, H / 1024.0f, W, H, W / 1024.0f, H / 1024.0f, W,
             0, W / 1024.0f, 0, 1, al_none, 0);
}

void function_key(int) {}

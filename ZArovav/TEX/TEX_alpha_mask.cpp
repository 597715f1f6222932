// A loaded texture turned into a black mask whose opacity is the inverse of its red channel.
#include <GL/gl.h>

#include "OGL_extensions.h"
#include "reno.h"
#include "OGL_state.h"
#include "TEX_bind.h"
#include "TEX_tman_flags.h"
#include "OGL_draw.h"
#include "TEX_utils.h"
#include "hl_types.h"
#include "tman.h"

void TEX_make_alpha_mask(int slot, int blur) {
  OGL_setstate(1, 1, 1, 1, 1, 1);
  tman.bind_ref(slot, 0, 0);
  int w = (int)tman.tex_dx_tot(slot), h = (int)tman.tex_dy_tot(slot);
  // The read-back must fit the scratch buffer it is made in.
  if (w < 1 || h < 1 || (int64_t)w * h * 4 > (int64_t)scratch_size) return;
  unsigned char* px = scratch_array;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
  size_t n = (size_t)w * h;
  for (size_t i = 0; i < n; ++i) {
    unsigned char* p = px + 4 * i;
    p[3] = (unsigned char)(255 - p[0]);
    p[0] = p[1] = p[2] = 0;
  }
  if (blur && h > 2) {
    int c0 = w > 2 ? 1 : 0, c1 = w > 2 ? w - 2 : w - 1;
    for (int r = 1; r <= h - 2; ++r)
      for (int c = c0; c <= c1; ++c) {
        int sum = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            int x = c + dx;
            if (x < 0) x = 0;
            if (x > w - 1) x = w - 1;
            sum += px[((size_t)(r + dy) * w + x) * 4 + 3];
          }
        px[((size_t)r * w + c) * 4 + 3] = (unsigned char)(sum / 9);
      }
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px);
}

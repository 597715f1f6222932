/*
 * Decodes the background picture into the scratch buffer, packs it run-length, and uploads it as a
 * 4 x 4 grid of 512-pixel textures. OGL_plot_back_tex later draws that grid as quads. The mutex
 * bt_cs is created on the first OGL_make_back_tex call, and both functions hold it across the
 * whole build or draw, so make must run once before any plot. back_dx, back_dy and back_colr carry
 * the picture's size and tint from make to plot.
 */
#include "OGL_back_tex.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "OGL_extensions.h"
#include "reno.h"
#include "OGL_state.h"
#include "TEX_bind.h"
#include "TEX_tman_flags.h"
#include "OGL_draw.h"
#include "TEX_RLE.h"
#include "colr.h"
#include "hl_alert.h"
#include "hl_consts.h"
#include "hl_types.h"
#include "hl_init.h"
#include "wins.h"
#include "xtim.h"
#include "tman.h"

int back_dx = 0, back_dy = 0;
int back_colr = 0;
static pthread_mutex_t bt_cs;
static const float st00[2] = {0, 0}, st01[2] = {0, 1}, st11[2] = {1, 1}, st10[2] = {1, 0};

void GOL_set_back_tex_lighting() {}

void OGL_make_back_tex() {
  static int first_time = 1;
  if (first_time) {
    UTL_critical_section_create(&bt_cs);
    first_time = 0;
  }
  UTL_critical_section_lock(&bt_cs);
  if (wins.cur_win != -1) {
    UTL_critical_section_unlock(&bt_cs);
    return;
  }
  // Clearing first leaves zeros wherever the picture does not reach in the 2048-pixel-wide layout
  // that the tiles are cut from.
  memset(scratch_array, 0, scratch_size);
  std::string path = bmp_path + "intro.png";
  TEX_image_desc desc{};
  unsigned char* px = scratch_array;
  // The reader refuses a picture wider than the 2048-pixel rows or too large for the scratch
  // buffer; either way the picture is reported missing below.
  if (TEX_load_any(path, px, GL_RGBA, 2048, png_alpha_keep, 1, desc) && desc.width <= 2048) {
    back_colr = 0;
    back_dx = desc.width;
    back_dy = desc.height;
  } else {
    // The lock is released before the quit alert, so the alert runs without bt_cs held.
    UTL_critical_section_unlock(&bt_cs);
    __MACIBM_alert(0, "Trying to load a texture that you do not have!",
                   "This smacks of a mis-installed copy of Vantrel!",
                   "Please get a new download from our web site. The missing file is:", path,
                   t_quit, "ZArovav/OGL/OGL_back_tex", 154);
    return;
  }
  unsigned char* rle = nullptr;
  TEX_pack_image_rle(desc, scratch_array, 2048, 2048, 512, rle);
  if (rle) {
    // Off the main thread, each tile is bound directly by its GL name, skipping the state call and
    // tman's binding.
    bool main = !THREAD_is_inited() || THREAD_is_main_thread();
    if (main) OGL_setstate(1, 1, 1, 1, 1, 1);
    unsigned char* tile = (unsigned char*)malloc(512 * 512 * 4);
    if (tile) {
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
          int slot = 397 + 4 * row + col;
          // A slot's texture is created once; later calls only overwrite its pixels with
          // glTexSubImage2D.
          if (!tman.tex_loaded(slot)) {
            scratch_dx = scratch_dy = 512;
            tman.load_texture(tex_fail_quit, slot, 0x602, tex_load_now, "scratch_array-t_tex_back (tile)");
          }
          if (main)
            tman.bind_ref(slot, 0, 0);
          else if (TEX_obj* o = tman.get_known_obj(slot))
            glBindTexture(GL_TEXTURE_2D, o->gl_name.load());
          // The offset counts pixels in 2048-wide rows, and 1536 = 2048 - 512 is how far each tile
          // row skips. Example: row 1, column 2 starts at 512 x 2048 + 1024 = 1,049,600.
          TEX_unpack_image_rle(rle, row * 512 * 2048 + col * 512, 1536, 512, 512, tile);
          glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 512, 512, GL_RGBA, GL_UNSIGNED_BYTE, tile);
        }
      free(tile);
    }
  }
  free(rle);
  UTL_critical_section_unlock(&bt_cs);
}

void OGL_plot_back_tex(int depth_only) {
  UTL_critical_section_lock(&bt_cs);
  float w = (float)wins.pix_dx, h = (float)wins.pix_dy;
  float left, right, bottom, top;
  if (wins.cur_win == -1) {
    // A picture wider than the window keeps its right edge at the window's and loses part of its
    // left side; a narrower one starts at 0. It rises above the top by at most 512: a 1536-high
    // picture in a 768-high window gets top 1280 and bottom -256.
    right = std::min((float)back_dx, w);
    left = right - back_dx;
    float over = std::min(std::max((float)back_dy - h, 0.0f), 512.0f);
    top = h + over;
    bottom = top - back_dy;
    if (back_dx < w || back_dy < h) {
      OGL_plot_back_col();
    }
  } else {
    left = wins.design_x0;
    right = left + back_dx;
    bottom = 0;
    top = (float)back_dy;
  }
  if (depth_only)
    OGL_setstate(1, 1, 1, 2, 0, 0);
  else
    OGL_setstate(1, 1, 1, 3, 1, 1);
  col_to_gl(back_colr, 1);
  if (depth_only) {
    // Only fully opaque texels pass and no colour is written. Depth range 0..0 stores the nearest
    // depth, so later drawing is hidden wherever the picture is opaque.
    glAlphaFunc(GL_GEQUAL, 1.0f);
    glColorMask(0, 0, 0, 0);
    glDepthRange(0, 0);
  }
  float sx = (right - left) * 0.25f, sy = (top - bottom) * 0.25f;
  auto clampf = [](float v, float a, float b) { return std::min(std::max(v, a), b); };
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float x0 = clampf(left + j * sx, left, right), x1 = clampf(left + (j + 1) * sx, left, right);
      float y0 = clampf(bottom + i * sy, bottom, top), y1 = clampf(bottom + (i + 1) * sy, bottom, top);
      if (!(x1 > 0 && x0 < w && y1 > 0 && y0 < h)) continue;
      tman.bind_ref(397 + 4 * i + j, 0, 0);
      glBegin(GL_QUADS);
      glTexCoord2fv(st00);
      glVertex2f(x0, y0);
      glTexCoord2fv(st01);
      glVertex2f(x0, y1);
      glTexCoord2fv(st11);
      glVertex2f(x1, y1);
      glTexCoord2fv(st10);
      glVertex2f(x1, y0);
      glEnd();
    }
  if (depth_only) {
    glColorMask(1, 1, 1, 1);
    glDepthRange(0, 1);
    glAlphaFunc(GL_GREATER, 0);
  }
  UTL_critical_section_unlock(&bt_cs);
}

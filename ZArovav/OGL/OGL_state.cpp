#include "OGL_state.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstring>

#include "OGL_matrix.h"
#include "reno.h"
#include "wins.h"

int num_units = 1;
float local_transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Units are selected with glActiveTexture, the core name of glActiveTextureARB (the GL
// library exports only the core entry point). Every change of the active unit in the framework ends by selecting unit 0 again, so the plain
// enable/disable below acts on unit 0.
void OGL_setstate(ogl_fog_mode fog, int units, ogl_lit_mode lit, ogl_al_mode al,
                  ogl_deR_mode de_r, ogl_deW_mode de_w) {
  // One cache for the whole program, read from GL once. Depth writes start "off": every context
  // the shell makes sets glDepthMask(GL_FALSE).
  static int o_fog = glIsEnabled(GL_FOG) ? 0 : 1;  // 1 = off
  static int o_tex = glIsEnabled(GL_TEXTURE_2D) ? num_units : 0;
  static int o_lit = glIsEnabled(GL_LIGHTING) ? 0 : 1;
  static int o_alB = glIsEnabled(GL_BLEND) ? 1 : 0;
  static int o_alT = glIsEnabled(GL_ALPHA_TEST) ? 1 : 0;
  static int o_deR = glIsEnabled(GL_DEPTH_TEST) ? 0 : 1;
  static int o_deW = 1;

  // On/off modes are compared as booleans and unit counts after clamping, so that a request
  // that changes nothing issues nothing (1 and 2 both mean "off").
  fog = fog ? 1 : 0;
  lit = lit ? 1 : 0;
  de_r = de_r ? 1 : 0;
  de_w = de_w ? 1 : 0;
  if (fog != o_fog) {
    if (fog) glDisable(GL_FOG);
    else glEnable(GL_FOG);
  }

  if (units < 0) units = 0;
  if (units > reno.tex_units) units = reno.tex_units > 0 ? reno.tex_units : 0;
  if (units != o_tex) {
    if (units > 0) glEnable(GL_TEXTURE_2D);
    else glDisable(GL_TEXTURE_2D);
    num_units = units;
    if (units > 1 || o_tex > 1) {
      for (int i = 0; i < 8; ++i)
        if (o_tex <= i && i < units) {
          glActiveTexture(GL_TEXTURE0 + i);
          glEnable(GL_TEXTURE_2D);
        }
      for (int i = 0; i < 8; ++i)
        if (units <= i && i < o_tex) {
          glActiveTexture(GL_TEXTURE0 + i);
          glDisable(GL_TEXTURE_2D);
        }
      glActiveTexture(GL_TEXTURE0);
    }
  }

  if (lit != o_lit) {
    if (lit) {
      glDisable(GL_LIGHTING);
      glDisable(GL_LIGHT0);
    } else {
      glEnable(GL_LIGHTING);
      glEnable(GL_LIGHT0);
    }
  }

  // Compared with the two booleans, not with the previous mode. Values outside 0..3 count as 0.
  int want_blend = (al == 1 || al == 3) ? 1 : 0;
  int want_test = (al == 2 || al == 3) ? 1 : 0;
  if (want_blend && !o_alB) glEnable(GL_BLEND);
  if (!want_blend && o_alB) glDisable(GL_BLEND);
  if (want_test && !o_alT) glEnable(GL_ALPHA_TEST);
  if (!want_test && o_alT) glDisable(GL_ALPHA_TEST);

  if (de_r != o_deR) {
    if (de_r) glDisable(GL_DEPTH_TEST);
    else glEnable(GL_DEPTH_TEST);
  }
  if (de_w != o_deW) glDepthMask(de_w ? GL_FALSE : GL_TRUE);

  o_tex = units;
  o_fog = fog;
  o_lit = lit;
  o_alT = want_test;
  o_deR = de_r;
  o_deW = de_w;
  o_alB = want_blend;
}

void OGL_scissors(float x, float y, float width, float height) {
  float s = wins.pix_scale;
  float x0 = (x + wins.swin_x) * s;
  float y0 = (y + wins.swin_y) * s;
  float w = (x + wins.swin_x + width) * s - x0;
  float h = (y + wins.swin_y + height) * s - y0;
  int wi = w > 0 ? (int)w : 0;
  int hi = h > 0 ? (int)h : 0;
  glEnable(GL_SCISSOR_TEST);
  glScissor((int)x0, (int)y0, wi, hi);
}

void OGL_scissors_end() { glDisable(GL_SCISSOR_TEST); }

float* OGL_get_local_transform() { return local_transform; }

void OGL_set_local_transform(float* m) { std::memcpy(local_transform, m, sizeof local_transform); }

void OGL_reset_local_transform() { setIdentityMatrixf(local_transform); }

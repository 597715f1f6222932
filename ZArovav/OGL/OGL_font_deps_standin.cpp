// STAND-IN: GL state, palette, texture slots, sub-window origin, widgets, statistics and number
// text for text drawing; replaced by the GL-layer, texture-manager, application-shell, widget
// and foundation issues.
#include "OGL_font_deps_standin.h"

#include <GL/gl.h>

#include <cstdio>
#include <map>

#include "hl_types.h"

tman_class tman;
wins_origin_t wins;

void OGL_setstate(ogl_fog_mode fog, int units, ogl_lit_mode lit, ogl_al_mode al,
                  ogl_deR_mode de_r, ogl_deW_mode de_w) {
  fog == 0 ? glEnable(GL_FOG) : glDisable(GL_FOG);
  units > 0 ? glEnable(GL_TEXTURE_2D) : glDisable(GL_TEXTURE_2D);
  lit == 0 ? glEnable(GL_LIGHTING) : glDisable(GL_LIGHTING);
  if (al == 1 || al == 3) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
  }
  de_r == 0 ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
  glDepthMask(de_w == 0 ? GL_TRUE : GL_FALSE);
}

// A two-colour palette: index 0 white, everything else near-black.
void col_to_gl(int index, float alpha) {
  float c = index == 0 ? 1.0f : 0.05f;
  glColor4f(c, c, c, alpha * ren.global_alpha);
}

void OGL_grayrect(float x, float y, float w, float h, float alpha) {
  OGL_setstate(1, 0, 1, 1, 1, 1);
  glColor4f(0.5f, 0.5f, 0.5f, alpha);
  glBegin(GL_QUADS);
  glVertex2f(x, y);
  glVertex2f(x, y + h);
  glVertex2f(x + w, y + h);
  glVertex2f(x + w, y);
  glEnd();
}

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

void tman_class::bind_ref(int slot, int unit, int env) {
  auto it = slot_names.find(slot);
  glBindTexture(GL_TEXTURE_2D, it == slot_names.end() ? 0 : it->second);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

void flt_to_str(float value, std::string* out, int width, int decimals, str_format_type style) {
  char buf[64];
  snprintf(buf, sizeof buf, style == fmt_zeros || style == fmt_zeros_plus ? "%0*.*f" : "%*.*f",
           width + (decimals > 0 ? 1 : 0), decimals > 0 ? decimals : 0, (double)value);
  *out = buf;
}

void BTN_frame1(int, float, float, float, int) {}
void BTN_util_draw_label(float, float, int, const std::string&, int) {}

#pragma once
// STAND-IN: what text drawing needs from other layers before they exist, replaced by their
// issues: the GL state switch and palette (GL layer: OGL_state.h, colr.h, OGL_draw.h), the
// texture manager (texture-manager issue: tman), the sub-window origin (application shell:
// wins), the widget label drawing (widget toolkit: butn), the statistics registry and the number
// text (foundation issue: UTL_stat, flt_to_str). Only the calls text drawing makes are here.
#include <string>

typedef int ogl_fog_mode;
typedef int ogl_lit_mode;
typedef int ogl_deR_mode;
typedef int ogl_deW_mode;
typedef int ogl_al_mode;
// 0 turns fog, lighting and the depth switches on; al 1 blends. Main thread.
void OGL_setstate(ogl_fog_mode fog, int units, ogl_lit_mode lit, ogl_al_mode al,
                  ogl_deR_mode de_r, ogl_deW_mode de_w);
// The palette colour rule: sets the current GL colour of palette index with alpha.
void col_to_gl(int index, float alpha);
void OGL_grayrect(float x, float y, float width, float height, float alpha);

typedef int tex_fail_mode;
typedef int tex_load_time;
class tman_class {
 public:
  // Loads a texture into `slot`; "scratch_array..." paths take scratch_dx x scratch_dy pixels
  // from scratch_array. Returns the slot, or 0.
  int load_texture(tex_fail_mode mode, int slot, int flags, tex_load_time time,
                   const std::string& path);
  // Binds the slot on texture unit `unit`; env 0 is GL_MODULATE.
  void bind_ref(int slot, int unit, int env);
};
extern tman_class tman;

struct wins_origin_t {
  float swin_x = 0, swin_y = 0;  // origin of the current sub-window in UI units
};
extern wins_origin_t wins;

class UTL_stat {
 public:
  float value;
  UTL_stat(const char* name, int kind, float start) : value(start) {}
};

enum str_format_type { fmt_none = 0, fmt_zeros = 1, fmt_spaces = 2, fmt_zeros_plus = 3 };
void flt_to_str(float value, std::string* out, int width, int decimals, str_format_type style);

void BTN_frame1(int style, float x, float y, float width, int colour);
void BTN_util_draw_label(float x, float y, int justification, const std::string& text, int highlight);

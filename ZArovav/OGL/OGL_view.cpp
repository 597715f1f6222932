#include "OGL_view.h"

#include <GL/gl.h>
#include <GL/glx.h>

#include <cstring>

#include "OGL_camera.h"
#include "colr.h"
#include "cons.h"
#include "hl_types.h"
#include "wins.h"
#include "xtim.h"

void OGL_pix_specs(int) {
  int w = wins.pix_dx, h = wins.pix_dy;
  wins.view_x0 = 0;
  wins.view_y0 = 0;
  wins.view_dx = (float)w;
  wins.view_dy = (float)h;
  wins.pix_scale = 1.0f;
  float x0 = (w - ui_design_dx) * 0.5f;
  wins.design_x0 = x0 > 0 ? x0 : 0;
  if (wins.cur_win == -1) {
    wins.design_x0 = 0;
    return;
  }
  if (wins.cur_win >= 0) OGL_viewport(2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1.0f, 0, 1);
}

void OGL_viewport(int type, float left, float view_x0, float bottom, float view_y0, float right,
                  float view_x1, float near_z, float top, float view_y1, float far_z, float div,
                  int fit_aspect, int from_window) {
  if (type == 2 && from_window) {
    left = wins.view_x0;
    bottom = wins.view_y0;
    right = wins.view_dx;
    top = wins.view_dy;
    view_x0 = view_y0 = 0;
    view_x1 = (float)wins.pix_dx;
    view_y1 = (float)wins.pix_dy;
    near_z = -1;
    far_z = 1;
  }
  if (type == 3) {
    left *= near_z;
    right *= near_z;
    bottom *= near_z;
    top *= near_z;
    view_x0 *= wins.pix_scale;
    view_y0 *= wins.pix_scale;
    view_x1 *= wins.pix_scale;
    view_y1 *= wins.pix_scale;
  }
  float vw = view_x1 - view_x0, vh = view_y1 - view_y0;
  if (fit_aspect) {
    bottom *= vh / vw;
    top *= vh / vw;
  }
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (type == 2)
    xcam.SetupOrtho(left / div, right / div, bottom / div, top / div, near_z, far_z);
  else if (type == 3)
    xcam.SetupFrustum(left / div, right / div, bottom / div, top / div, near_z, far_z);
  glViewport((int)view_x0, (int)view_y0, (int)vw, (int)vh);
  xcam.Identity();
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(xcam.projection);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(xcam.modelview);
  xcam.modelview_stale = 0;
}

void OGL_screensize(int type, float x0, float y0, float x1, float y1) {
  if (type == 2) {
    glViewport(0, 0, wins.pix_dx, wins.pix_dy);
    return;
  }
  if (type == 3) {
    x0 *= wins.pix_scale;
    y0 *= wins.pix_scale;
    x1 *= wins.pix_scale;
    y1 *= wins.pix_scale;
  }
  glViewport((int)x0, (int)y0, (int)(x1 - x0), (int)(y1 - y0));
}

// The part of the window the next OGL_sbuff shows, when one was asked for.
static bool show_part = false;
static int part_box[4];

typedef void (*copy_sub_buffer_fn)(Display*, GLXDrawable, int, int, int, int);

// glXCopySubBufferMESA of this display, or null where the server or the library lacks it.
static copy_sub_buffer_fn copy_sub_buffer() {
  static Display* looked_at = nullptr;
  static copy_sub_buffer_fn fn = nullptr;
  if (cons.display && cons.display != looked_at) {
    looked_at = cons.display;
    fn = nullptr;
    const char* ext = glXQueryExtensionsString(cons.display, DefaultScreen(cons.display));
    if (ext && strstr(ext, "GLX_MESA_copy_sub_buffer"))
      fn = reinterpret_cast<copy_sub_buffer_fn>(
          glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
  }
  return fn;
}

// The window shows the last whole frame wherever no part was shown since: false from the
// start and after each disturbance until a whole frame has been shown at the drawable's size.
static bool window_known = false;
// A part was shown since the last buffer swap.
static bool part_since_swap = false;

bool OGL_can_show_part() { return window_known && copy_sub_buffer() != nullptr; }

void OGL_window_disturbed() { window_known = false; }

bool OGL_back_buffer_may_be_old() { return part_since_swap; }

// After a whole frame was swapped to the window: while the window is disturbed, the frame makes
// it known again when it was drawn into a back buffer of the window's size. That holds for a
// frame that followed a swap (OGL_back_buffer_may_be_old), and only when the drawable's real
// size, asked of the server, is the size the frame was laid out for: a size the events have not
// told yet brings its own event, and so a disturbance after this one. The question costs a round
// trip, asked only while the window is disturbed.
static void whole_frame_shown(Window window) {
  if (!window_known && !part_since_swap) {
    Window root;
    int x, y;
    unsigned int w = 0, h = 0, border, depth;
    if (XGetGeometry(cons.display, window, &root, &x, &y, &w, &h, &border, &depth) &&
        (int)w == wins.pix_dx && (int)h == wins.pix_dy)
      window_known = true;
  }
  part_since_swap = false;
}

void OGL_show_part(int x, int y, int w, int h) {
  show_part = true;
  part_box[0] = x, part_box[1] = y, part_box[2] = w, part_box[3] = h;
}

void OGL_sbuff() {
  float r = 1, g = 1, b = 1;
  if (colr.darkness > 0) {
    float v = 1 - 2 * colr.darkness;
    g = b = v < 0 ? 0 : (v > 1 ? 1 : v);
  } else if (colr.monochrome) {
    r = 0;
    b = 0;
  }
  float a = ren.global_alpha;
  if (a > 0.99f) glColor3f(r, g, b);
  else glColor4f(r, g, b, a);
  xtim_class::profile_chart("sb1", 0);
  bool part = show_part;
  show_part = false;
  if (cons.display && cons.windows[cons.cur_console]) {
    // The part is copied to the window and the back buffer stays as drawn; the rest of the
    // window keeps what the last swap showed.
    Window window = cons.windows[cons.cur_console];
    copy_sub_buffer_fn copy = part ? copy_sub_buffer() : nullptr;
    if (copy) {
      copy(cons.display, window, part_box[0], part_box[1], part_box[2], part_box[3]);
      part_since_swap = true;
    } else {
      glXSwapBuffers(cons.display, window);
      whole_frame_shown(window);
    }
  }
  xtim_class::profile_chart("sb2", 0);
}

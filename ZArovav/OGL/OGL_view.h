#pragma once
// Projection, viewport and the end of a frame. Main thread, GL context current.

// The design area the screens are laid out in, in UI units.
const int ui_design_dx = 800;
const int ui_design_dy = 600;

// Recomputes the pixel layout of `wins` from pix_dx/pix_dy (extent 0, 0, pix_dx,
// pix_dy; pixel scale 1; design_x0 centring the design area, 0 while cur_win is -1) and, when a
// sub-window is current, sets the 2-D projection. The argument is not used.
void OGL_pix_specs(int);
// type 2: orthographic, type 3: perspective (bounds at unit distance), other: viewport and the
// camera's current matrices only. With type 2 and from_window set, the whole window 1:1.
// Leaves GL in model-view mode with the camera's matrices loaded.
void OGL_viewport(int type, float left, float view_x0, float bottom, float view_y0, float right,
                  float view_x1, float near_z, float top, float view_y1, float far_z, float div,
                  int fit_aspect, int from_window);
// Only the GL viewport: type 2 the whole window, type 3 scaled by the pixel scale.
void OGL_screensize(int type, float x0, float y0, float x1, float y1);
// Ends a frame: current colour from the palette's night/monochrome state and the global alpha,
// then swaps the buffers of the current console window, or shows only the part asked for with
// OGL_show_part.
void OGL_sbuff();
// The next OGL_sbuff shows only this rectangle of the back buffer (window pixels from the
// bottom left), where OGL_can_show_part: the rest of the window keeps what it shows. For a frame
// that knows it changed nothing else since the window was last shown whole or in part; the
// rectangle must hold everything it changed.
void OGL_show_part(int x, int y, int w, int h);
// The display can show part of a frame (GLX_MESA_copy_sub_buffer), and the window's pixels
// outside a part are known to be the last whole frame's: nothing has been exposed and the size
// has not changed since a whole frame was shown at the drawable's size.
bool OGL_can_show_part();
// The X server reported part of the window exposed (another window left it), or the window took
// a new size: what the window shows is no longer known, and OGL_can_show_part answers false until
// a whole frame has been shown at the drawable's real size. The event translation calls it.
void OGL_window_disturbed();
// The back buffer this frame draws into may still have an older size of the window: a part was
// shown since the last buffer swap.
// NOTE: Mesa's software GLX (22.x, the renderer of machines without a GL driver and of Xvfb)
// takes the window's size for the back buffer in the first frame after a swap, never after a
// part shown: the first whole frame after a resize that follows parts is drawn at the old size,
// the frame after its swap at the new one.
bool OGL_back_buffer_may_be_old();

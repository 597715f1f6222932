// STAND-IN: the sub-window switch, replaced by the application-shell issue. It lays the
// sub-window out and sets the 2-D projection; focus, menus, tool-tips and titles come later.
#if !__has_include("wins.h")
#include <algorithm>
#include <cmath>

#include "OGL_view.h"
#include "wins_standin.h"

wins_class wins;

void wins_class::start_win(int id) {
  struct sizes_t { int id; float dx, dy; };
  static const sizes_t table[] = {{1, 500, 300},   {2, 700, 380},   {992, 900, 760},
                                  {993, 600, 300}, {994, 420, 260}, {995, 300, 166},
                                  {996, 750, 146}, {997, 700, 206}, {998, 561, 474},
                                  {999, 330, 474}};
  OGL_viewport(2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1.0f, 0, 1);
  modal = 0;
  swin_dx = (float)pix_dx;
  swin_dy = (float)pix_dy;
  for (const sizes_t& s : table)
    if (s.id == id) {
      swin_dx = s.dx;
      swin_dy = s.dy;
      modal = 1;
    }
  cur_win = id;
  float scale = pix_scale > 0 ? pix_scale : 1.0f;
  float c = (float)pix_dx;
  if (2 * pix_dy < pix_dx && pix_dx < 3 * pix_dy) c = pix_dx / 2.0f;
  float p = std::round((c - swin_dx * scale) / 2);
  swin_x = std::max(0.0f, std::trunc(p / scale));
  float q = std::round((pix_dy - swin_dy * scale) / 2);
  swin_y = std::max(0.0f, std::trunc(q / scale));
}
#endif

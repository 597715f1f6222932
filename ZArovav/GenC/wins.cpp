#include "wins.h"

#include <cmath>

#include "OGL_view.h"
#include "UTL_translate.h"
#include "butn.h"
#include "butn_focus.h"
#include "cons.h"
#include "help.h"
#include "hl_types.h"
#include "mbar.h"

wins_class wins;

namespace {
struct win_size_t {
  int id;
  float dx, dy;
  const char* title;
};
// Every dialog of the system, modal, with its size in UI units.
const win_size_t win_sizes[] = {
    {1, 500, 300, "EULA"},
    {2, 700, 380, "Prefs"},
    {991, 1024, 768, "Key Bindings"},
    {992, 900, 760, "Livery"},
    {993, 600, 300, "Version and Updates"},
    {994, 420, 260, "BE ADVISED"},
    {995, 300, 166, "SAY INTENTIONS"},
    {996, 750, 216, "SAY INTENTIONS"},
    {997, 700, 206, "SAY INTENTIONS"},
    {998, 561, 474, "Open"},
    {999, 330, 474, "Save"},
};

// Rounds halves away from zero, then truncates the division by the pixel scale; never below 0.
float place(float room, float size, float scale) {
  float p = std::round((room - size * scale) / 2.0f);
  float o = std::trunc(p / scale);
  return o < 0 ? 0.0f : o;
}
}  // namespace

int wins_dialog_size(int id, float* dx, float* dy, const char** title) {
  for (const win_size_t& s : win_sizes)
    if (s.id == id) {
      if (dx) *dx = s.dx;
      if (dy) *dy = s.dy;
      if (title) *title = s.title;
      return 1;
    }
  return 0;
}

void wins_class::start_win(int id) {
  const float old_x = swin_x, old_y = swin_y;
  BTN_begin_focus_ring();
  plot_init_lights = 1;
  help.mouse_help_per_wind(id);
  OGL_viewport(2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1.0f, 0, 1);

  modal = 0;
  swin_dx = (float)pix_dx;
  swin_dy = (float)pix_dy;
  const char* title = nullptr;
  float dx = 0, dy = 0;
  if (wins_dialog_size(id, &dx, &dy, &title)) {
    stls.str5 = UTL_translate_string(title);
    swin_dx = dx;
    swin_dy = dy;
    modal = 1;
  }
  BTN_unfocus_any();
  mbar.open_menu = -1;
  cur_win = id;

  float scale = pix_scale > 0 ? pix_scale : 1.0f;
  // A window spanning two screens side by side: centre on the left one.
  float room = (float)pix_dx;
  if (2 * pix_dy < pix_dx && pix_dx < 3 * pix_dy) room = pix_dx / 2.0f;
  swin_x = place(room, swin_dx, scale);

  mnw.mouse_held = 0;
  mnw.mouse_down_now = 0;
  mnw.wheel_steps = 0;

  swin_y = place((float)pix_dy, swin_dy, scale);
  mbar.mbar_clear_popup();

  // The pointer position is relative to the sub-window's origin and is otherwise only renewed by
  // a motion event: without this a press that follows before the mouse moves (the second press of
  // a double-click on a dialog's button) would land where the old origin put it.
  // A position in a second console window was never made relative to an origin.
  bool in_second = cons.num_cons(-1) == 2 && mnw.mouse_x >= pix_dx / scale;
  if (!in_second) {
    mnw.mouse_x += old_x - swin_x;
    mnw.mouse_y += old_y - swin_y;
  }
}

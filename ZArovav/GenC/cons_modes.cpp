// Display modes and the full-screen state of the console windows.
#include <X11/Xlib.h>

#include <cstdio>

#include "UTL_monitor.h"
#include "UTL_translate.h"
#include "cons.h"
#include "hl_types.h"
#include "wins.h"

std::vector<monitor_res_struct> g_res_vec;
// Raised around each mode request or restore and lowered after it, so it stays above 0 only while
// such a call is under way.
int resize_recurse = 0;

void MACIBM_get_res_now(int& width, int& height, int& depth, int& hz) {
  UTL_get_monitor_res(0, nullptr, nullptr, &width, &height, &depth, nullptr);
}

// A 0 x 0 request restores the desktop mode and always returns 1, because the restore gives no
// result to check.
int MACIBM_set_monitor_res(int width, int height, int depth, int hz) {
  ++resize_recurse;
  int r = 1;
  if (width || height) r = UTL_set_monitor_res(0, width, height, depth, hz) ? 1 : 0;
  else UTL_restore_monitor_res(0);
  --resize_recurse;
  return r;
}

void MACIBM_find_monitor_modes() {
  g_res_vec.clear();
  g_res_vec.push_back({0, 0, 0, 0, UTL_translate_string("Default Monitor Settings")});
  UTL_get_all_monitor_modes(0, add_mode_if_needed);
}

// The text is built before the filters because it is the duplicate key. An hz below 2 leaves the
// rate out; for example, 1280, 1024, 32 and 0 gives "1280 x 1024, 32 bit color".
void add_mode_if_needed(int width, int height, int depth, int hz) {
  char buf[128];
  if (hz < 2)
    std::snprintf(buf, sizeof buf, "%d x %d, %d bit color", width, height, depth);
  else
    std::snprintf(buf, sizeof buf, "%d x %d, %d bit color (%d hz)", width, height, depth, hz);
  if (width < 1024 || height < 768 || depth < 16) return;
  // 0 stands for an unspecified rate. Any rate not in this list, such as 59, drops the mode.
  static const int rates[] = {0, 60, 70, 72, 75, 80, 85, 90, 100, 140};
  bool rate_ok = false;
  for (int r : rates) rate_ok = rate_ok || r == hz;
  if (!rate_ok) return;
  for (const monitor_res_struct& m : g_res_vec)
    if (m.text == buf) return;
  g_res_vec.push_back({width, height, depth, hz, buf});
}

int MACIBM_get_picked_mode() {
  if (g_res_vec.empty()) return 0;
  if (wins.full_dx == 0 && wins.full_dy == 0 && wins.full_depth == 0 && wins.full_hz == 0)
    return 0;
  // The search starts at 1 because entry 0 is the default entry, already matched above by all-zero
  // settings. When no entry matches, the count is returned, which MACIBM_set_picked_mode treats as
  // no change.
  for (size_t i = 1; i < g_res_vec.size(); ++i) {
    const monitor_res_struct& m = g_res_vec[i];
    if (m.width == wins.full_dx && m.height == wins.full_dy && m.depth == wins.full_depth &&
        m.hz == wins.full_hz)
      return (int)i;
  }
  return (int)g_res_vec.size();
}

int MACIBM_set_picked_mode(int index) {
  if (index < 0 || index >= (int)g_res_vec.size()) return 0;  // the entry count: no change
  const monitor_res_struct& m = g_res_vec[index];
  // Computed before the copy. Picking entry 0 writes zeros, so full screen then uses the screen's
  // own size.
  int changed = m.width != wins.full_dx || m.height != wins.full_dy ||
                m.depth != wins.full_depth || m.hz != wins.full_hz;
  wins.full_dx = m.width;
  wins.full_dy = m.height;
  wins.full_depth = m.depth;
  wins.full_hz = m.hz;
  return changed;
}

void MACIBM_make_window_draggable(int index, int draggable) {
  std::printf("Setting draggable to: %d\n", draggable);
  // Start-up may ask for the full-screen state before any window exists: nothing to ask for.
  if (!cons.display || index < 0 || index > 1 || !cons.windows[index]) return;
  XEvent e = {};
  e.xclient.type = ClientMessage;
  e.xclient.window = cons.windows[index];
  e.xclient.message_type = XInternAtom(cons.display, "_NET_WM_STATE", False);
  e.xclient.format = 32;
  // This prints even when it returns early. Per _NET_WM_STATE, 0 removes the full-screen state and
  // 1 adds it; the request goes to the root window with the substructure masks so the window
  // manager receives it.
  e.xclient.data.l[0] = draggable ? 0 : 1;  // remove : add
  e.xclient.data.l[1] = (long)XInternAtom(cons.display, "_NET_WM_STATE_FULLSCREEN", False);
  e.xclient.data.l[2] = 0;
  e.xclient.data.l[3] = 0;
  XSendEvent(cons.display, RootWindow(cons.display, DefaultScreen(cons.display)), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(cons.display);
}

static void measure_screen(int& w, int& h, int* depth) {
  UTL_get_monitor_res(0, nullptr, nullptr, &w, &h, depth, nullptr);
}

// Moves and resizes window `index` unless it does not exist yet.
static void place_window(int index, int x, int y, int w, int h) {
  if (!cons.display || !cons.windows[index]) return;
  XMoveResizeWindow(cons.display, cons.windows[index], x, y, (unsigned)w, (unsigned)h);
  XFlush(cons.display);
}

void MACIBM_go_full_screen(int mode) {
  // A mode of 2 is stored as 1, so asking for 2 while full_screen is 1 still runs the full-screen
  // path.
  if (mode == wins.full_screen) return;
  wins.full_screen = mode == 2 ? 1 : mode;
  bool two = cons.num_cons(-1) == 2;
  int sw = 0, sh = 0;
  if (mode == 0) {
    if (wins.full_dx || wins.full_dy) {
      ++resize_recurse;
      UTL_restore_monitor_res(0);
      --resize_recurse;
    }
    measure_screen(sw, sh, &wins.desk_depth);
    for (int i = 0; i < (two ? 2 : 1); ++i)
      MACIBM_make_window_draggable(i, wins.windowed_dy < sh ? 1 : 0);
    if (app_done) return;
    // The window is centred, for example 1024 x 768 on a 1920 x 1080 screen lands at 448, 156; the
    // second window goes right of it, at 1472.
    int x = (sw - wins.windowed_dx) / 2;
    int y = (sh - wins.windowed_dy) / 2;
    bool screen_sized = wins.windowed_dx == sw && wins.windowed_dy == sh;
    if (!screen_sized) place_window(0, x, y, wins.windowed_dx, wins.windowed_dy);
    if (app_done) return;
    if (two && !screen_sized)
      place_window(1, x + wins.windowed_dx, y, wins.windowed_dx, wins.windowed_dy);
    return;
  }
  for (int i = 0; i < (two ? 2 : 1); ++i) MACIBM_make_window_draggable(i, 0);
  // Measured before the mode request; when no full-screen size is set, the desktop is restored and
  // measured again.
  measure_screen(sw, sh, nullptr);
  ++resize_recurse;
  if (wins.full_dx || wins.full_dy) {
    UTL_set_monitor_res(0, wins.full_dx, wins.full_dy, wins.full_depth, wins.full_hz);
  } else {
    UTL_restore_monitor_res(0);
    measure_screen(sw, sh, &wins.desk_depth);
  }
  --resize_recurse;
  // The mode is never switched: a full-screen size above the screen's is the screen itself.
  int w = wins.full_dx && wins.full_dx < sw ? wins.full_dx : sw;
  int h = wins.full_dy && wins.full_dy < sh ? wins.full_dy : sh;
  if (w == sw && h == sh) return;
  place_window(0, 0, 0, w, h);
  if (two) place_window(1, w, 0, w, h);
}

#pragma once
// `cons`: the X connection and the console windows with their GLX contexts, plus the display
// modes and the full-screen state of those windows. Main thread only (X11 thread support is on).
// Include after gtest in tests: Xlib defines None and Bool as macros.
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <string>
#include <vector>

class cons_class {
 public:
  XVisualInfo* visual;      // visual of the last cons_make
  Display* display;         // the connection (opened by cons_make when still null)
  XIM input_method;
  XIC input_context;
  int cur_console;          // window whose buffers OGL_sbuff swaps; stays 0
  Window windows[2];        // 0 = none
  GLXContext contexts[2];
  int sec_mon_inuse;        // second-window preference (0 in this program)

  // Builds console window `index` (0 or 1) with its GL context and makes it current. Returns 1.
  // No display, no visual at any multisample level, or no context: a line on standard output
  // and exit status 1.
  int cons_make(int index);
  // Destroys the context and window of `index` (only what exists) and clears both handles.
  void cons_nuke(int index);
  // n < 0: the window count; otherwise moves to n windows (1 or 2) and returns 0.
  int num_cons(int n);
  // A context sharing context 0 for a loader thread, or null (logged). The caller owns it.
  GLXContext cons_make_loader();
};

extern cons_class cons;

// The window manager gave console window 0 a new size. 0 in either is ignored.
void MACIBM_live_resize(int width, int height);

// Takes the character type (LC_CTYPE) from the user's environment, so that the X input method
// composes dead keys and Compose sequences as every other program on that desktop does. Only
// that category: numbers are written and read in the "C" format everywhere (LC_NUMERIC stays
// "C"). A locale that Xlib cannot handle falls back to "C". Call before opening the display.
// Main thread only.
void LIN_use_keyboard_locale();
// Creates the input context of console window 0 on the opened input method (Could not open IC.
// on standard output when that fails) and asks the window for the events the method filters.
// cons_make calls it; nothing without an input method or when the context exists.
void LIN_make_input_context(Window window, long event_mask);

// Installs the handler that logs X errors ("X11: ...") instead of ending the process. cons_make
// installs it; idempotent.
void LIN_install_x_error_handler();
// X errors seen by that handler since the start of the run. Any thread.
int LIN_x_error_count();

// ---- Display modes and full screen ----

struct monitor_res_struct {
  int width;
  int height;
  int depth;   // bits per pixel
  int hz;      // 0 = unspecified
  std::string text;
};

// The mode list: entry 0 the default entry, then XRandR modes (no duplicate texts).
extern std::vector<monitor_res_struct> g_res_vec;
// Above 0 while a mode change is asked for: the event code ignores size reports then.
extern int resize_recurse;

// Screen size and depth of the default screen (hz left as it was).
void MACIBM_get_res_now(int& width, int& height, int& depth, int& hz);
// Non-zero size: 1 when the mode request succeeded; 0 x 0 restores the desktop mode, 1.
int MACIBM_set_monitor_res(int width, int height, int depth, int hz);
// Rebuilds g_res_vec.
void MACIBM_find_monitor_modes();
// Appends a mode of at least 1024 x 768, 16 bits and a known rate, unless its text is listed.
void add_mode_if_needed(int width, int height, int depth, int hz);
// Index in g_res_vec of the full-screen settings (0 default; the entry count when none).
int MACIBM_get_picked_mode();
// Copies entry `index` into the full-screen settings; 1 when anything changed. index == count
// changes nothing.
int MACIBM_set_picked_mode(int index);
// Asks the window manager to take window `index` out of (1) or into (0) full screen. A window
// that does not exist yet is left alone.
void MACIBM_make_window_draggable(int index, int draggable);
// 0 windowed, 1 full screen, 2 full screen even when already so.
void MACIBM_go_full_screen(int mode);

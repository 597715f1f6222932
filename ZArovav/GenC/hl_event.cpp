// The frame pump, the standard UI pass and the X11 event translation.
// Sections: frame pump | standard UI pass | event translation | pointer | close boxes and cursor |
// stack protection
#include "hl_event.h"

#include <X11/XKBlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/select.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "OGL_draw.h"
#include "OGL_view.h"
#include "TEX_obj.h"
#include "UTL_translate.h"
#include "butn.h"
#include "butn_focus.h"
#include "cons.h"
#include "help.h"
#include "hl_alert.h"
#include "hl_thread.h"
#include "hl_types.h"
#include "keys.h"
#include "mbar.h"
#include "tman.h"
#include "wins.h"
#include "xtim.h"

int linkey_shft = 0, linkey_ctrl = 0, linkey_optn = 0;
int (*frame_idle_work)() = nullptr;
int frame_page_still = 0;
qtim_class qtim;

static const char* const support_address = "installer-support@vantrel.example";

// ---------------------------------------------------------------------------------------------
// End signals

// Set by SIGTERM, SIGHUP, SIGINT or SIGQUIT (a logout, a session manager, a closed terminal,
// Ctrl-C or Ctrl-\ in the terminal that started the run); the next frame turns it into a close
// request.
static volatile sig_atomic_t end_signal = 0;

static void on_end_signal(int) { end_signal = 1; }

void MACIBM_catch_end_signals() {
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_end_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  // A run started in the background by a shell without job control has the terminal's keys
  // ignored, so that they reach only the foreground job: that stays so.
  for (int sig : {SIGINT, SIGQUIT}) {
    struct sigaction was;
    if (sigaction(sig, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
}

// ---------------------------------------------------------------------------------------------
// Frame pump

// When the last X event came (microseconds of the frame clock), and the earliest redraw asked
// for since the last wait (0: none).
static uint64_t last_x_event = 0;
static uint64_t redraw_due = 0;
// When the last frame's wait for input ended (microseconds of the frame clock).
static uint64_t last_wake = 0;
// The application's work answered its poll before the swap with news: the next frame's wait,
// which takes the same work, does not wait.
static bool work_news = false;

// A redraw whose drawing changes by the time alone was asked for in this frame, and in the
// previous one; X events handled in this frame; frames begun.
static bool drawn_by_time_asked = false, drawn_by_time_last = false;
static bool input_now = false;
static uint64_t frames_begun = 0;

void frame_redraw_within(float seconds, bool drawn) {
  uint64_t due = xtim_class::microsecs() + (uint64_t)(seconds > 0 ? seconds * 1e6f : 0);
  if (redraw_due == 0 || due < redraw_due) redraw_due = due;
  if (drawn) drawn_by_time_asked = true;
}

bool frame_drawn_by_time() { return drawn_by_time_last; }
bool frame_had_input() { return input_now; }
uint64_t frame_number() { return frames_begun; }

long frame_wait_us(uint64_t now) {
  const long normal = 16000;
  bool still = frame_page_still && !mnw.mouse_held && now - last_x_event >= 1000000;
  uint64_t due = redraw_due;
  frame_page_still = 0;
  redraw_due = 0;
  if (!still) return normal;
  long wait = still_page_wait_us;
  if (due) wait = due <= now ? 0 : (long)std::min<uint64_t>(due - now, (uint64_t)wait);
  return std::max(wait, normal);
}

long frame_work_wait_us(uint64_t now) {
  uint64_t pace = mnw.mouse_held ? 16000 : frame_work_pace_us;
  if (work_news || !last_wake || now - last_wake >= pace) return 0;
  return (long)(last_wake + pace - now);
}

int frame_wake_fd() {
  // Made once for the run, by whichever thread asks first (a pool's owner may ask before the
  // first frame); never closed, so a late writer never writes into a reused descriptor.
  static const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return fd;
}

bool frame_wake_take() {
  uint64_t count = 0;
  // One read takes the whole count; an empty eventfd fails with EAGAIN.
  return read(frame_wake_fd(), &count, sizeof count) == (ssize_t)sizeof count && count > 0;
}

static uint64_t monotonic_us() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint64_t)ts.tv_sec * 1000000ull + (uint64_t)ts.tv_nsec / 1000;
}

// The wait of a frame while the application's work is polled: until X input, news from the
// work, an end signal, or `wait` microseconds. The work is polled only after a write of the
// pump's wake, which is emptied first: a write that comes while the work is polled wakes the
// wait again, so no news is missed, and a wait without news makes no polls at all. The time is
// counted on the system's monotonic clock from the frame clock's figure taken once: a frame
// clock that a test holds still cannot keep the wait going.
static void wait_with_work(int x_fd, long wait, int (*work)()) {
  const uint64_t until = monotonic_us() + (uint64_t)std::max(wait, 0L);
  for (bool first = true;; first = false) {
    uint64_t now = monotonic_us();
    // Past the end, wakes that keep coming (a pass of small files) must not hold the frame:
    // they are polled once more, before the swap.
    if ((!first && now >= until) || end_signal) return;
    uint64_t left = until > now ? until - now : 0;
    struct timespec ts = {(time_t)(left / 1000000), (long)(left % 1000000) * 1000};
    struct pollfd fds[2] = {{x_fd, POLLIN, 0}, {frame_wake_fd(), POLLIN, 0}};
    int n = ppoll(fds, 2, &ts, nullptr);
    if (n < 0) {
      // A signal: an end signal ends the wait (the frame turns it into a close request); any
      // other only cuts the sleep short.
      if (errno == EINTR && !end_signal) continue;
      return;
    }
    if (n == 0) return;  // the pace has passed
    if (fds[0].revents) return;  // input (or the connection gone: the frame finds out)
    if (fds[1].revents & POLLIN) {
      frame_wake_take();
      if (work()) return;
    }
  }
}

// The server's word that part of a window lost what it showed (or that a copy found nothing
// to lose): no input.
static bool is_exposure_event(const XEvent& ev) {
  return ev.type == Expose || ev.type == GraphicsExpose || ev.type == NoExpose;
}

// A press or release of buttons 1 to 3 (the wheel's 4 and 5 only count steps).
static bool is_click_button_event(const XEvent& ev) {
  return (ev.type == ButtonPress || ev.type == ButtonRelease) && ev.xbutton.button >= 1 &&
         ev.xbutton.button <= 3;
}

// The mouse-up rule measures a click by the X server's times of the press and the release when
// it can: a frame that runs late (a busy machine) must not make a quick click slow. The server's
// time of the last press of buttons 1 to 3 (0: none, or one from anywhere else), and the press
// time the frames recorded for it (mouse_down_time at the end of the press's frame): a press
// time recorded later by anything else (a menu followed across the menu bar) is measured by the
// frame clock, as before. The release's server time is read by MACIBM_handle_release only.
static unsigned long press_server_time = 0;
static bool press_recorded = false, press_pending = false;
static float press_recorded_time = 0;
static unsigned long release_server_time = 0;

void MACIBM_event_proc() {
  static int win_started = 0;
  xtim_class::profile_chart("init", 0);

  ++frames_begun;
  input_now = false;
  mnw.cursor_kind = 0;
  return_hit = escape_hit = delete_hit = 0;
  mnw.mouse_down_now = 0;
  mnw.mouse_up_now = 0;
  mnw.key_hit_now = 0;

  if (wins.cur_win == -1) wins.cur_win = 0;
  if (!win_started) {
    win_started = 1;
    wins.start_win(wins.cur_win);
  }

  // Wait for input at most 16 ms (40 ms while the application polls work and no mouse button
  // is held; up to a quarter second on a still page once nothing has come from the server for
  // a second); any input ends the wait at once.
  if (cons.display) {
    int fd = ConnectionNumber(cons.display);
    if (int (*work)() = frame_idle_work) {
      // The application has work that other threads move on (the install pools): the wait
      // ends as soon as the work has news, and the work is polled only when a pool has woken
      // the pump, so a ready task is handed on at once and a pass that waits on its reads
      // costs no polls.
      // The page is drawn at a lower pace: its drawing would only compete with the workers for
      // the processors (with a software renderer a frame costs a few milliseconds of every
      // processor). Input still ends the wait at once, so a quicker pace after input would only
      // draw the same page again; only a held mouse button changes the page by itself. The pace
      // counts from the end of the previous frame's wait, so a frame's own drawing does not
      // lengthen the time between frames.
      frame_idle_work = nullptr;
      long wait = frame_work_wait_us(xtim_class::microsecs());
      // Events Xlib already holds would not wake the wait below.
      if (XEventsQueued(cons.display, QueuedAlready) > 0) wait = 0;
      wait_with_work(fd, wait, work);
      work_news = false;
    } else {
      // A still page is drawn only when something on it can change: input, or a redraw that
      // is due. Events Xlib already holds would not wake the wait, so they skip it.
      uint64_t now = xtim_class::microsecs();
      long wait = frame_wait_us(now);
      if (XEventsQueued(cons.display, QueuedAlready) > 0) wait = 0;
      fd_set rd;
      FD_ZERO(&rd);
      FD_SET(fd, &rd);
      struct timeval tv = {wait / 1000000, wait % 1000000};
      select(fd + 1, &rd, nullptr, nullptr, &tv);
    }
    last_wake = xtim_class::microsecs();
    frame_page_still = 0;
    redraw_due = 0;
    drawn_by_time_last = drawn_by_time_asked;
    drawn_by_time_asked = false;

    // The input method sees every event first: the keys of a dead-key or Compose sequence are
    // its own, and the character they make comes back as a key press of its own.
    // A frame takes at most one press or release of buttons 1 to 3: its words hold one of each,
    // so a second press in the same frame would be lost (and with it a double-click), and a
    // release before a press would leave the button up. The next button event goes back to the
    // head of the queue for the next frame, which does not wait while Xlib holds events: on a
    // busy machine, where several clicks wait for one late frame, each press and each release
    // still has a frame of its own, in order, as on a quiet machine.
    XEvent ev;
    bool any = false, took_button = false, held_back = false;
    int drains = cons.num_cons(-1) == 2 ? 2 : 1;
    for (int index = 0; index < drains && !held_back; ++index) {
      while (XCheckIfEvent(cons.display, &ev, LIN_handlewin, nullptr)) {
        // An exposure only makes the next frame whole (OGL_can_show_part): it is no input, so
        // a still page's longer wait and the application's word of input stay as they were.
        if (!is_exposure_event(ev)) any = true;
        if (is_click_button_event(ev)) {
          if (took_button) {
            XPutBackEvent(cons.display, &ev);
            held_back = true;
            break;
          }
          took_button = true;
        }
        if (!XFilterEvent(&ev, 0)) LIN_handleevt(&ev, index);
      }
    }
    if (any) last_x_event = xtim_class::microsecs();
    input_now = any;
  }
  // An end signal ends the run as closing the window does: every loop that pumps frames (the
  // main loop, modal boxes, dialogs) sees app_done, and main then stops the pools, writes the
  // preferences and removes the temporary folder.
  if (end_signal) app_done = 1;
  xtim_class::profile_chart("event", 0);

  xtim.xtim_update();
  keys.run_repeat_keys();
  // While a menu is open, passing over another title opens it: the menus' press handling runs
  // as for a press (the close boxes are not tested: nothing was pressed).
  if (mbar.mbar_in_any_menu()) {
    mbar.mbar_select_an_item_click();
    mbar.popup_id = 0;
  }
  BTN_begin_focus_ring();

  if (wins.modal == 0) APP_update();
  standard_gui();
  // The swap may block while the renderer finishes the frame: the work is fed just before it.
  // News it answers with is the next frame's at once: no wake would tell the wait of it.
  if (int (*work)() = frame_idle_work) work_news = work() != 0;
  // The press time this frame's press left behind (the clock's, a menu's or a pop-up owner's).
  if (press_pending) {
    press_pending = false;
    press_recorded = true;
    press_recorded_time = mnw.mouse_down_time;
  }
  qtim.mov_per_frame();
  xtim_class::profile_chart("sbuff", 0);
  TEX_obj::delete_some_texes();
  xtim_class::profile_chart("oglwork", 0);
  xtim_class::profile_chart("finish", 1);
}

void qtim_class::mov_per_frame() { OGL_sbuff(); }

void qtim_class::qtim_wind() {
  BTN_fillwin(1, 24);
  BTN_subwin(296, 18, -1, -1, -1, -1,
             UTL_translate_string("NO QUICKTIME MOVIES FOR LINUX... SORRY!"), nullptr, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Standard UI pass

void standard_gui() {
  if (wins.cur_win == 0) {
    THREAD_check_exception(1);
    // Each notice at most once per run: the flag is muted for good after its alert.
    if (tman.has_scene_load_fail()) {
      __MACIBM_alert(0, "Some scenery textures could not be loaded.",
                     "This may be an installation problem or you may have a damaged add-on "
                     "scenery package.",
                     "Please see the log.txt file for a detailed list of missing files.", "",
                     t_notice, "hl_event", 101);
      tman.mute_scene_load_fail();
    }
    if (tman.has_plane_load_fail()) {
      __MACIBM_alert(0, "Some textures for the aircraft you selected could not be loaded.",
                     "This may be an installation problem or you may have a damaged add-on "
                     "aircraft package.",
                     "Please see the log.txt file for a detailed list of missing files.", "",
                     t_notice, "hl_event", 102);
      tman.mute_plane_load_fail();
    }
    if (tman.has_instl_load_fail()) {
      __MACIBM_alert(0, "Some textures could not be loaded.",
                     "This may be an installation problem.  Run the installer/updater again to "
                     "get these missing textures.",
                     "Please see the log.txt file for a detailed list of missing files.", "",
                     t_notice, "hl_event", 103);
      tman.mute_instl_load_fail();
    }
  }
  help.mouse_help_per_wind(wins.cur_win);
  mbar.mbar_draw_menu_bar();
  mbar.mbar_draw_menus();
}

// ---------------------------------------------------------------------------------------------
// Event translation

Bool LIN_handlewin(Display*, XEvent*, char*) { return True; }

int has_shiftkey() { return linkey_shft; }
int has_controlkey() { return linkey_ctrl; }
int has_optionkey() { return linkey_optn; }
int has_capslock() { return 0; }

// The unshifted keysym's name; null when the key has none.
static const char* key_name(XKeyEvent* ev) {
  KeySym sym = XkbKeycodeToKeysym(ev->display, (KeyCode)ev->keycode, 0, 0);
  return sym == NoSymbol ? nullptr : XKeysymToString(sym);
}

// Sets a modifier flag for a modifier key name; true when the name was one.
static bool track_modifier(const char* name, int value) {
  if (!strcmp(name, "Shift_L") || !strcmp(name, "Shift_R")) {
    linkey_shft = value;
  } else if (!strcmp(name, "Control_L") || !strcmp(name, "Control_R")) {
    linkey_ctrl = value;
  } else if (!strcmp(name, "Alt_L") || !strcmp(name, "Alt_R")) {
    linkey_optn = value;
  } else {
    return false;
  }
  return true;
}

static void handle_key_press(XKeyEvent* ev) {
  // Keycode 0: text the input method composed (a dead key or Compose sequence), no key.
  if (ev->keycode == 0) {
    mnw.key_hit_now = 1;
    keys.handle_key_raw(ev);
    return;
  }
  const char* name = key_name(ev);
  if (!name) {
    puts("LINUX: Warning: X11 gave us a key press with no keysym string! This isn't so good. "
         "Verify the mapping of whatever key you just hit.");
    return;
  }
  if (track_modifier(name, 1)) return;
  if (!strcmp(name, "Super_L") || !strcmp(name, "Super_R") || !strcmp(name, "Menu") ||
      !strcmp(name, "ISO_Level3_Shift"))
    return;
  mnw.key_hit_now = 1;
  mnw.key_down = 1;
  keys.handle_key_raw(ev);
}

static void handle_key_release(XKeyEvent* ev) {
  const char* name = key_name(ev);
  if (!name) {
    puts("LINUX: Warning: X11 gave us a key release with no keysym string! This isn't so good. "
         "Verify the mapping of whatever key you just hit.");
    return;
  }
  if (track_modifier(name, 0)) return;
  mnw.key_down = 0;
  keys.handle_key_raw(ev);
}

static void handle_configure(XConfigureEvent* ev) {
  // The window's pixels are unknown at a new size until a whole frame is shown at it; a move
  // keeps them.
  if (ev->width != wins.pix_dx || ev->height != wins.pix_dy) OGL_window_disturbed();
  if (app_done) return;
  ++resize_recurse;
  if (resize_recurse == 1 && !(ev->width == wins.pix_dx && ev->height == wins.pix_dy)) {
    if (cons.num_cons(-1) == 2) {
      Window other = ev->window == cons.windows[0] ? cons.windows[1] : cons.windows[0];
      XResizeWindow(cons.display, other, ev->width, ev->height);
    }
    MACIBM_live_resize(ev->width, ev->height);
  }
  --resize_recurse;
}

static void pointer_moved() {
  if (!cons.display || !cons.windows[0]) return;
  Window root, child;
  int rx, ry, x, y;
  unsigned int mask;
  XQueryPointer(cons.display, cons.windows[0], &root, &child, &rx, &ry, &x, &y, &mask);
  unsigned long win = cons.windows[0];
  if (cons.num_cons(-1) == 2 && (x < 0 || x > wins.pix_dx || y < 0 || y > wins.pix_dy)) {
    XQueryPointer(cons.display, cons.windows[1], &root, &child, &rx, &ry, &x, &y, &mask);
    win = cons.windows[1];
  }
  MACIBM_load_mxy(win, x, y);
}

void LIN_handleevt(XEvent* ev, int) {
  switch (ev->type) {
    case KeyPress:
      handle_key_press(&ev->xkey);
      break;
    case KeyRelease:
      handle_key_release(&ev->xkey);
      break;
    case ButtonPress:
      if (ev->xbutton.button == 4) ++mnw.wheel_steps;
      if (ev->xbutton.button == 5) --mnw.wheel_steps;
      if (ev->xbutton.button > 3) break;
      mnw.mouse_down_now = 1;
      mnw.mouse_press_stamp = ev->xbutton.time;
      press_server_time = ev->xbutton.time;
      press_recorded = false;
      press_pending = true;
      MACIBM_handle_click();
      break;
    case ButtonRelease:
      if (ev->xbutton.button > 3) break;
      mnw.mouse_up_now = 1;
      release_server_time = ev->xbutton.time;
      MACIBM_handle_release();
      break;
    case MotionNotify:
      pointer_moved();
      break;
    case VisibilityNotify:
      wins.start_win(wins.cur_win);
      break;
    case Expose:
    case GraphicsExpose:
      // Part of the window shows what was there before (a window that covered it left, or the
      // window grew): the next frames are drawn and shown whole.
      OGL_window_disturbed();
      break;
    case NoExpose:
      break;
    case DestroyNotify:
      wins.start_win(0);
      break;
    case CreateNotify:
    case UnmapNotify:
    case MapNotify:
    case ReparentNotify:
    case MappingNotify:
      break;
    case ConfigureNotify:
      handle_configure(&ev->xconfigure);
      break;
    case ClientMessage:
      if (ev->xclient.message_type == XInternAtom(cons.display, "WM_PROTOCOLS", False) &&
          (Atom)ev->xclient.data.l[0] == XInternAtom(cons.display, "WM_DELETE_WINDOW", False))
        app_done = 1;
      break;
    default:
      printf("LINUX: X11 threw me something different, and I don't know how to handle it. Email "
             "%s with this message and what you were doing. Event ---> %d\n",
             support_address, ev->type);
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// Pointer

void MACIBM_load_mxy(unsigned long window, int x, int y) {
  float scale = wins.pix_scale > 0 ? wins.pix_scale : 1.0f;
  mnw.mouse_x = x / scale;
  mnw.mouse_y = (wins.pix_dy - y) / scale;
  if (cons.num_cons(-1) == 2 && window == cons.windows[1]) {
    mnw.mouse_x += wins.pix_dx / scale;
    return;
  }
  mnw.mouse_x -= wins.swin_x;
  mnw.mouse_y -= wins.swin_y;
}

void MACIBM_movemouse(int x, int y, int window_index) {
  mnw.mouse_x = (float)x + (cons.num_cons(-1) == 2 ? (float)wins.pix_dx : 0.0f);
  mnw.mouse_y = (float)y;
  if (cons.display && cons.windows[window_index])
    XWarpPointer(cons.display, 0, cons.windows[window_index], 0, 0, 0, 0, x, wins.pix_dy - y);
}

// ---------------------------------------------------------------------------------------------
// Click rules, close boxes and the invisible cursor

void MACIBM_handle_click() {
  mbar.mbar_select_an_item_click();
  mbar.popup_id = 0;
  int w = wins.cur_win;
  if (w == 0 || (w >= 994 && w <= 999)) return;
  if (BTN_zap_box_hit(mnw.mouse_x, mnw.mouse_y, wins.swin_dx, wins.swin_dy)) MACIBM_close_win();
}

void MACIBM_handle_release() {
  unsigned long released = release_server_time;
  release_server_time = 0;
  bool quick;
  if (released && press_server_time && press_recorded &&
      mnw.mouse_down_time == press_recorded_time)
    quick = (uint32_t)(released - press_server_time) < 1000u;
  else
    quick = xtim.run_time < mnw.mouse_down_time + 1.0f;
  bool near = mnw.mouse_x - mnw.menu_click_x < 3 && mnw.menu_click_x - mnw.mouse_x < 3 &&
              mnw.mouse_y - mnw.menu_click_y < 3 && mnw.menu_click_y - mnw.mouse_y < 3;
  if (quick && near) return;
  mbar.mbar_select_an_item_release();
}

void MACIBM_close_win() {
  BTN_zap_boxes(1);
  OGL_sbuff();
  return_hit = 0;
  escape_hit = 0;
  wins.start_win(0);
}

Cursor LIN_create_null_cursor(Display* d, Window w) {
  Pixmap pix = XCreatePixmap(d, w, 1, 1, 1);
  XGCValues v;
  v.function = GXclear;
  GC gc = XCreateGC(d, pix, GCFunction, &v);
  XFillRectangle(d, pix, gc, 0, 0, 1, 1);
  XColor black;
  std::memset(&black, 0, sizeof black);
  Cursor c = XCreatePixmapCursor(d, pix, pix, &black, &black, 0, 0);
  XFreePixmap(d, pix);
  XFreeGC(d, gc);
  return c;
}

// ---------------------------------------------------------------------------------------------
// Stack protection: a smashed stack guard ends the program with a plain message.

extern "C" void __stack_chk_fail(void) {
  puts("Vantrel has encountered internal memory corruption.  Bailing out...");
  fflush(stdout);
  abort();
}

extern "C" void __stack_chk_fail_local(void) { __stack_chk_fail(); }

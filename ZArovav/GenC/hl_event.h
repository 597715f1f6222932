#pragma once
// The frame pump and the X11 event translation. MACIBM_event_proc runs exactly one frame: it waits
// for X input (up to 16 ms; while work is polled, or on a still page, see frame_idle_work and
// frame_page_still), hands the pending events to LIN_handleevt (at most one press or release
// of buttons 1-3 per frame: a further one waits at the head of the queue for the next frame,
// which does not wait for input), advances the clock, calls
// APP_update unless a modal sub-window is current, draws the framework's overlays and swaps the
// buffers. main and every modal dialog loop on it. Main thread only, unless said otherwise.
#include <X11/Xlib.h>

#include <cstdint>

// One frame of the whole program.
void MACIBM_event_proc();
// SIGTERM, SIGHUP, SIGINT and SIGQUIT from now on end the run like a close request: the next
// frame sets app_done (SIGINT and SIGQUIT stay ignored when the run was started with them
// ignored). Main thread, at start-up.
void MACIBM_catch_end_signals();
// The framework's part of every frame after the application has drawn (called by the frame).
void standard_gui();

// One X event into the framework's input state; window_index is not used.
void LIN_handleevt(XEvent* event, int window_index);
// Predicate for XCheckIfEvent: accepts every event.
Bool LIN_handlewin(Display* display, XEvent* event, char* arg);

// Modifier keys held now (1) or not (0); caps lock is never reported.
int has_shiftkey();
int has_controlkey();
int has_optionkey();
int has_capslock();

// The mouse-down rule: menus first, then the close boxes of sub-windows other than 0 and
// 994..999, which close the sub-window.
void MACIBM_handle_click();
// The mouse-up rule: a quick, short release is a plain click; anything else goes to the menus.
// Quick: less than a second after the press, by the X server's times of the press and of the
// release being handled when both are known and the press time in mnw is still the one recorded
// for that press; otherwise by the frame clock against mouse_down_time.
void MACIBM_handle_release();
// Closes the current sub-window: pressed close boxes shown at once, hit words cleared,
// sub-window 0 started.
void MACIBM_close_win();
// Sets the mouse position from pixel coordinates (x right, y down) of console window `window`.
void MACIBM_load_mxy(unsigned long window, int x, int y);
// Moves the pointer to (x, y) UI units of console window window_index.
void MACIBM_movemouse(int x, int y, int window_index);
// An invisible pointer for the window; the caller keeps it for the run.
Cursor LIN_create_null_cursor(Display* display, Window window);

// The screen-movie recorder: its per-frame hook is the buffer swap; nothing else on this platform.
class qtim_class {
 public:
  void mov_per_frame();
  void mov_stop_thread() {}
  void mov_memorize_screen() {}
  void mov_compress_screen(float) {}
  void mov_toggle(int) {}
  // Draws the movie sub-window's "no movies" panel.
  void qtim_wind();
};
extern qtim_class qtim;

// Work the application wants polled while the frame is away from it (null: none): once just
// before the buffer swap, which can block for milliseconds on a software renderer, and while the
// next frame waits for X input, each time the pump's wake (frame_wake_fd) has been written since
// the last poll. The wait does not poll the work otherwise: work whose state changes on other
// threads (the install pools) has them write the wake, so a wait without news costs nothing and
// news is taken at once. It is taken for one frame: the pump clears it before the wait. It must
// return quickly; a non-zero result ends the wait at once (the application has something for its
// next frame), and one before the swap skips the next frame's wait. Main thread.
extern int (*frame_idle_work)();
// The pump's wake: an eventfd (non-blocking; a write adds to its count) that any thread may
// write, made on first use and kept for the run (-1 when the system gives none: the waits then
// last their pace). While work is polled the frame's wait wakes on it beside X input, empties it,
// then polls the work; a write that comes after the emptying wakes the wait again. So a writer
// writes after its news can be found by a poll, and no news is missed. Any thread.
int frame_wake_fd();
// Empties the wake; true when it had been written since it was last emptied. The thread that
// waits on it (the main thread).
bool frame_wake_take();
// How long the next frame may wait while work is polled, at frame-clock time `now`
// (microseconds): until the pace has passed since the previous frame's wait ended, 40 ms, or
// 16 ms while a mouse button is held (the only input that changes the page by itself); 0 once it
// has passed, or when the work answered its poll before this frame's swap with news. Input and
// news from the work end the wait sooner. The frame pump's rule, open to tests. Main thread.
long frame_work_wait_us(uint64_t now);
// The pace of frames while work is polled and no mouse button is held (microseconds).
const long frame_work_pace_us = 40000;

// The application's page in this frame is still: nothing it drew changes unless input comes
// (no work polled, no progress, no page change). APP_update says so each frame; the pump takes
// the word after its next wait, so a frame that does not say so (a modal dialog's) is drawn at
// the normal pace. While a still page has had no X event for a second and no mouse button is
// held, the next frame waits for input up to still_page_wait_us (or until a redraw asked for
// with frame_redraw_within is due) instead of 16 ms; any X event still ends the wait at once.
// Main thread.
extern int frame_page_still;
const int still_page_wait_us = 250000;
// Something drawn in this frame changes by itself after `seconds` (a caret's next pulse step,
// a lit label's pulse: 0, a tool-tip or a pointer change that is due): the next frame comes by
// then even on a still page, at most 16 ms after this one's wait would have ended. drawn: what
// the redraw draws differs from this frame's drawing by the time alone; false when the redraw
// only runs code (the system pointer hidden) or the page compares what it draws itself. Main
// thread.
void frame_redraw_within(float seconds, bool drawn = true);
// The previous frame drew something that changes by the time alone (it asked a redraw with
// drawn set): this frame's drawing may differ from it anywhere. Main thread.
bool frame_drawn_by_time();
// X events were handled in this frame (input, a new size); an exposure is not counted (it makes
// OGL_can_show_part false until a frame has been shown whole). Main thread.
bool frame_had_input();
// The number of frames begun in the run, this one included: a frame that finds it moved on by
// more than one since its own last frame knows that others (a modal box's) were shown between.
// Main thread.
uint64_t frame_number();
// How long the next frame may wait for input at frame-clock time `now` (microseconds): 16 ms,
// or on a still page without input for a second up to still_page_wait_us or until the earliest
// redraw asked for is due, never less than 16 ms. Takes the words: frame_page_still and the
// redraws asked for start afresh. The frame pump's rule, open to tests. Main thread.
long frame_wait_us(uint64_t now);

// Modifier key flags, 1 while the key is down.
extern int linkey_shft, linkey_ctrl, linkey_optn;

// The application's per-frame function (defined by the application).
void APP_update();

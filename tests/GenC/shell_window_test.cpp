// The shell in this process under Xvfb: start-up, frames without input, real X input (XTest from
// a second client connection) reaching the framework's words, a modal sub-window started by the
// test, the tool-tip idle rule and the X event table's odd cases.
#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <sys/syscall.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "harness/held_frame_clock.h"
#include "harness/test_env.h"
#include "OGL_draw.h"
#include "OGL_view.h"
#include "colr.h"
#include "cons.h"
#include "help.h"
#include "hl_alert.h"
#include "tman.h"
#include "hl_event.h"
#include "hl_init.h"
#include "hl_types.h"
#include "TEX_png.h"
#include "wins.h"
#include "xmap.h"
#include "xtim.h"

// The shell's frames here show the wizard's background only: the wizard itself needs the
// picture-button sheet that the program's main loads, and has tests of its own.
// What a test adds to its frames (null: nothing).
void (*g_app_extra)() = nullptr;

void APP_update() {
  if (g_app_extra) g_app_extra();
  colr.col_assign(113, 1, 1, 1);
  float W = (float)wins.pix_dx, H = (float)wins.pix_dy;
  OGL_2dquad(364, 113, 1.0f, 0, 0, 0, 0, 0, H, 0, H / 1024.0f, W, H, W / 1024.0f, H / 1024.0f, W,
             0, W / 1024.0f, 0, 1, al_none, 0);
}

namespace {

vt_temp_dir* g_home = nullptr;
Display* g_input = nullptr;  // the test's own client connection, sending real X input

// Starts the framework once for the whole binary.
class ShellEnv : public ::testing::Environment {
 public:
  void SetUp() override {
    g_home = new vt_temp_dir("home");
    std::string h = g_home->path.substr(0, g_home->path.size() - 1);
    setenv("HOME", h.c_str(), 1);
    const char* argv[] = {"test_shell_window", "--lang=en"};
    MACIBM_init(2, argv);
    g_input = XOpenDisplay(nullptr);
    ASSERT_NE(g_input, nullptr);
    XSetInputFocus(g_input, cons.windows[0], RevertToParent, CurrentTime);
    XSync(g_input, False);
  }
};
const auto* env = ::testing::AddGlobalTestEnvironment(new ShellEnv);

double now_s() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return tv.tv_sec + tv.tv_usec / 1e6;
}

// Runs frames until pred holds (at most max frames); true when it held.
template <class P>
bool frames_until(P pred, int max = 100) {
  for (int i = 0; i < max; ++i) {
    MACIBM_event_proc();
    if (pred()) return true;
  }
  return false;
}

void flush_input() { XSync(g_input, False); }

// Root position of the window's pixel (x, y), y down.
void root_of(int x, int y, int* rx, int* ry) {
  Window child;
  XTranslateCoordinates(g_input, cons.windows[0], DefaultRootWindow(g_input), x, y, rx, ry,
                        &child);
}

void move_to(int x, int y) {
  int rx, ry;
  root_of(x, y, &rx, &ry);
  XTestFakeMotionEvent(g_input, DefaultScreen(g_input), rx, ry, 0);
  flush_input();
}

void key(KeySym sym, bool down) {
  XTestFakeKeyEvent(g_input, XKeysymToKeycode(g_input, sym), down, 0);
  flush_input();
}

void button(unsigned b, bool down) {
  XTestFakeButtonEvent(g_input, b, down, 0);
  flush_input();
}

TEST(ShellWindow, StartUpState) {
  EXPECT_EQ(ogl_inited, 1);
  EXPECT_EQ(wins.pix_dx, 800);
  EXPECT_EQ(wins.pix_dy, 600);
  EXPECT_EQ(mnw.lang, 0);
  EXPECT_TRUE(app_path.empty());
  EXPECT_FLOAT_EQ(lookup_cos[0], 1);
  EXPECT_FLOAT_EQ(lookup_sin[90], sinf(90 * 0.017453294f));
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(randrat[i] >= 0 && randrat[i] < 0.9999f);
  // The start-up textures sit in their fixed slots with their flag words; the atlas came from
  // the staging buffer at its own size.
  const struct { int slot, flags; const char* path; } texes[] = {
      {363, 0x48242, "RESOURCE:map.png"},
      {364, 0x48241, "RESOURCE:background.png"},
      {359, 0x40242, "scratch_array-interface"}};
  for (const auto& t : texes) {
    SCOPED_TRACE(t.slot);
    ASSERT_TRUE(tman.tex_loaded(t.slot));
    EXPECT_FALSE(tman.tex_err(t.slot));
    EXPECT_EQ(tman.get_known_obj(t.slot)->flags, t.flags);
    EXPECT_EQ(tman.get_path(t.slot), t.path);
  }
  EXPECT_FLOAT_EQ(tman.tex_dx_vis(359), 512);
  EXPECT_FLOAT_EQ(tman.tex_dy_vis(359), 512);
  EXPECT_TRUE(tman.tex_exists(934)) << "the grey fallback texture";
  // The UI colours are the swatches of the built-in atlas: each sample point holds its swatch
  // in the file, and the colour is that pixel as start-up decodes it (gamma-corrected).
  const struct { int colour, column, row, r, g, b; } swatches[] = {
      {39, 319, 155, 68, 85, 105},   {40, 319, 147, 97, 97, 92},    {41, 319, 139, 23, 40, 60},
      {42, 319, 131, 142, 143, 139}, {43, 319, 123, 255, 255, 255}, {45, 319, 115, 241, 241, 241},
      {46, 319, 107, 23, 40, 60},    {47, 319, 99, 51, 56, 66},     {48, 319, 91, 49, 57, 71},
      {50, 319, 83, 55, 60, 69},     {51, 319, 75, 51, 59, 71},     {52, 319, 67, 8, 73, 49},
      {49, 395, 115, 226, 226, 226}};
  unsigned char* raw = nullptr;
  unsigned char* shown = nullptr;
  TEX_image_desc d_raw{}, d_shown{};
  xmap_class v1("RESOURCE:interface.png"), v2("RESOURCE:interface.png");
  ASSERT_TRUE(TEX_load_png("RESOURCE:interface.png", v1, raw, GL_RGBA, 0, 0, png_alpha_keep, 0,
                           d_raw));
  ASSERT_TRUE(TEX_load_png("RESOURCE:interface.png", v2, shown, GL_RGBA, 0, 0, png_alpha_keep,
                           1, d_shown));
  ASSERT_EQ(d_raw.width, 512);
  for (const auto& w : swatches) {
    SCOPED_TRACE(w.colour);
    const unsigned char* p = raw + ((size_t)w.row * 512 + w.column) * 4;
    EXPECT_EQ(p[0], w.r);
    EXPECT_EQ(p[1], w.g);
    EXPECT_EQ(p[2], w.b);
    const unsigned char* q = shown + ((size_t)w.row * 512 + w.column) * 4;
    for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(colr.rgb[w.colour][c], q[c] / 255.0f) << c;
  }
  for (int c = 0; c < 3; ++c)
    EXPECT_FLOAT_EQ(colr.rgb[44][c], (colr.rgb[40][c] + colr.rgb[43][c]) * 0.5f);
  free(raw);
  free(shown);
  // The first frame turns "no sub-window" into the main screen.
  MACIBM_event_proc();
  EXPECT_EQ(wins.cur_win, 0);
  EXPECT_EQ(wins.modal, 0);
}

// With no input each frame waits up to 16 ms for X: frames come about 16 ms apart. A loaded
// machine only makes frames longer, so the wait shows as a lower bound on the average. That the
// wait is no longer than 16 ms is the pace rule's, shown with the test's clock below.
TEST(ShellWindow, FramesPacedWithoutInput) {
  frames_until([] { return false; }, 3);
  int before = xtim.frame_count;
  double t0 = now_s();
  for (int i = 0; i < 30; ++i) MACIBM_event_proc();
  double per_frame = (now_s() - t0) / 30;
  EXPECT_EQ(xtim.frame_count, before + 30);
  EXPECT_GT(per_frame, 0.010);
}

// A still page with no input for a second is drawn at a slower pace: its next frame waits up to a
// quarter second instead of 16 ms, or until the earliest redraw something on the page asked for
// is due, never less than 16 ms. An X event within the last second, a held button or a page that
// does not say it is still keeps the 16 ms pace, and each wait takes the words. The frame clock
// is the test's, so the rule holds however slowly the machine draws; the input is real X input,
// stamped by the pump with that clock.
TEST(ShellWindow, StillPageWaitsLongerUntilInputOrADueRedraw) {
  frames_until([] { return false; }, 2);
  clock_held_by_test clock;
  auto now = [] { return xtim_class::microsecs(); };  // the frame clock, from its start
  auto wait_of = [](bool still, uint64_t at) {
    frame_page_still = still ? 1 : 0;
    return frame_wait_us(at);
  };
  move_to(211, 200);
  ASSERT_TRUE(frames_until([] { return mnw.mouse_x == 211; }));
  const uint64_t input = now();
  EXPECT_EQ(wait_of(true, input + 999999), 16000) << "within a second of input";
  EXPECT_EQ(wait_of(true, input + 1000000), still_page_wait_us) << "the still pace";
  EXPECT_EQ(frame_wait_us(input + 1000000), 16000) << "the word is taken by the wait";
  EXPECT_EQ(wait_of(false, input + 5000000), 16000) << "a page that is not still";

  // Redraws asked for at the clock's time: the earliest is due first; one due sooner than
  // 16 ms, or already past, still gives the normal pace, and a late one the quarter second.
  clock.advance(1200000);
  const struct { float first, second; long want; } redraws[] = {
      {0.125f, 0.2f, 125000}, {0.2f, 0.125f, 125000}, {0.004f, 0, 16000}, {2.0f, 0, 250000}};
  for (const auto& r : redraws) {
    SCOPED_TRACE(r.first);
    frame_redraw_within(r.first);
    if (r.second) frame_redraw_within(r.second);
    EXPECT_EQ(wait_of(true, now()), r.want);
    EXPECT_EQ(wait_of(true, now()), still_page_wait_us) << "the redraws are taken";
  }
  frame_redraw_within(0.05f);
  EXPECT_EQ(wait_of(true, now() + 100000), 16000) << "a redraw already due";
  frame_redraw_within(0.125f);
  EXPECT_EQ(wait_of(false, now()), 16000) << "a redraw on a page that is not still";

  // A held button keeps the pace, however long ago it was pressed; its release is input again.
  button(1, true);
  ASSERT_TRUE(frames_until([] { return mnw.mouse_held == 1; }));
  clock.advance(1500000);
  EXPECT_EQ(wait_of(true, now()), 16000) << "a held button";
  button(1, false);
  ASSERT_TRUE(frames_until([] { return mnw.mouse_held == 0; }));
  EXPECT_EQ(wait_of(true, now() + 999999), 16000) << "within a second of the release";
  EXPECT_EQ(wait_of(true, now() + 1000000), still_page_wait_us);

  // The pump takes the words too: a frame whose page said it is still and asked for a redraw
  // leaves neither for the frame after it.
  g_app_extra = [] {
    frame_page_still = 1;
    frame_redraw_within(0.125f);
  };
  clock.advance(1100000);
  MACIBM_event_proc();  // said in this frame's update, for the next
  g_app_extra = nullptr;
  MACIBM_event_proc();  // its wait takes them
  EXPECT_EQ(frame_wait_us(now()), 16000);
}

// While the application's work is polled the page is drawn at a slower pace: the next frame may
// wait until 40 ms have passed since the previous frame's wait ended, however long that frame
// took to draw, even right after input (input ends a wait by itself, so a quicker pace would
// only draw the same page again and take processor time from the workers); a held mouse button
// keeps the 16 ms pace, and news the work gave before the swap skips the wait. On the test's
// clock, with real X input.
TEST(ShellWindow, WorkWaitPaceIsSlowUnlessAButtonIsHeld) {
  move_to(400, 300);
  frames_until([] { return false; }, 2);
  clock_held_by_test clock;
  auto now = [] { return xtim_class::microsecs(); };
  MACIBM_event_proc();  // its wait ends at the held clock's reading
  const uint64_t woke = now();
  const struct { uint64_t drawn; long want; } cases[] = {
      {0, 40000}, {1000, 39000}, {39999, 1}, {40000, 0}, {250000, 0}};
  for (const auto& c : cases) EXPECT_EQ(frame_work_wait_us(woke + c.drawn), c.want) << c.drawn;

  key(XK_a, true);
  key(XK_a, false);
  ASSERT_TRUE(frames_until([] { return mnw.key_hit_now == 1; }));
  EXPECT_EQ(frame_work_wait_us(now()), 40000) << "right after a key";
  button(1, true);
  ASSERT_TRUE(frames_until([] { return mnw.mouse_held != 0; }));
  EXPECT_EQ(frame_work_wait_us(now()), 16000) << "a held button";
  EXPECT_EQ(frame_work_wait_us(now() + 10000), 6000);
  EXPECT_EQ(frame_work_wait_us(now() + 16000), 0);
  button(1, false);
  ASSERT_TRUE(frames_until([] { return mnw.mouse_held == 0; }));
  EXPECT_EQ(frame_work_wait_us(now()), 40000) << "after the release";

  // News the work answered with just before the swap: no wake will come for it, so the next
  // frame does not wait; the wait that takes the work takes the news too.
  g_app_extra = [] { frame_idle_work = [] { return 1; }; };
  MACIBM_event_proc();
  g_app_extra = nullptr;
  EXPECT_EQ(frame_work_wait_us(now()), 0) << "news before the swap";
  MACIBM_event_proc();
  EXPECT_EQ(frame_work_wait_us(now()), 40000);
}

// Work handed to the pump by the application is polled once just before the swap, and while the
// next frame waits only after the pump's wake was written: a wait without news makes no polls.
// A wake written by another thread while the frame waits gives one poll, which ends the wait when
// the work has news (the work here writes the wake again as it answers, so a wait that went on
// would poll again). X input ends the wait without a poll. The hook is taken for one frame.
// The polls of a wait are told from the one before the swap by the frame's update between them.
std::atomic<int> g_news{0};
int g_swap_polls = 0, g_wait_polls = 0, g_waits_polls = 0;
bool g_updated = false;
void write_wake() {
  uint64_t one = 1;
  ASSERT_EQ(write(frame_wake_fd(), &one, sizeof one), (ssize_t)sizeof one);
}
int polled_work() {
  ++(g_updated ? g_swap_polls : g_wait_polls);
  g_updated = false;
  if (!g_news.load()) return 0;
  write_wake();
  return 1;
}
// The frame's update: the polls of its wait are counted in g_waits_polls.
void note_update() {
  g_waits_polls = g_wait_polls;
  g_wait_polls = 0;
  g_updated = true;
}
// True while the thread tid sleeps in ppoll, as the pump's wait does while work is polled (Xlib
// waits in poll, the frame without work in select).
bool in_work_wait(pid_t tid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/self/task/%d/syscall", (int)tid);
  FILE* f = fopen(path, "r");
  if (!f) return false;
  long nr = -1;
  bool got = fscanf(f, "%ld", &nr) == 1;
  fclose(f);
  return got && nr == SYS_ppoll;
}
// Does act on a thread of its own once the main thread waits with work polled; gives up when
// told to stop (the frames that would have waited are over).
class during_the_wait {
 public:
  explicit during_the_wait(std::function<void()> act)
      : tid_((pid_t)syscall(SYS_gettid)), t_([this, act] {
          while (!stop_.load() && !in_work_wait(tid_)) std::this_thread::yield();
          if (!stop_.load()) act();
        }) {}
  ~during_the_wait() {
    stop_.store(true);
    t_.join();
  }

 private:
  pid_t tid_;
  std::atomic<bool> stop_{false};
  std::thread t_;
};

TEST(ShellWindow, WorkPolledInTheWaitOnlyWhenWoken) {
  frames_until([] { return false; }, 2);
  frame_wake_take();
  g_news = 0;
  g_swap_polls = g_wait_polls = g_waits_polls = 0;
  g_app_extra = [] {
    note_update();
    frame_idle_work = polled_work;
  };
  MACIBM_event_proc();  // the hook is set in this frame's update: one poll before its swap
  EXPECT_EQ(g_swap_polls, 1);
  for (int i = 0; i < 3; ++i) {
    MACIBM_event_proc();
    EXPECT_EQ(g_waits_polls, 0) << "a wait without news, frame " << i;
  }
  EXPECT_EQ(g_swap_polls, 4);

  {
    during_the_wait waker([] {
      g_news = 1;
      write_wake();
    });
    ASSERT_TRUE(frames_until([] { return g_waits_polls > 0; }, 500));
    EXPECT_EQ(g_waits_polls, 1) << "the news ends the wait at its first poll";
  }
  g_news = 0;
  MACIBM_event_proc();  // the wake the last poll wrote
  EXPECT_EQ(g_waits_polls, 1);

  {
    during_the_wait typist([] {
      XTestFakeKeyEvent(g_input, XKeysymToKeycode(g_input, XK_b), True, 0);
      XTestFakeKeyEvent(g_input, XKeysymToKeycode(g_input, XK_b), False, 0);
      XSync(g_input, False);
    });
    ASSERT_TRUE(frames_until([] { return mnw.key_hit_now == 1; }, 500));
    EXPECT_EQ(g_waits_polls, 0) << "input ends the wait without a poll";
  }

  g_app_extra = note_update;  // no hook from now on
  int swaps = g_swap_polls;
  MACIBM_event_proc();  // the last hook's wait takes it
  EXPECT_EQ(frame_idle_work, nullptr);
  MACIBM_event_proc();
  EXPECT_EQ(g_swap_polls, swaps) << "taken for one frame";
  EXPECT_EQ(g_waits_polls, 0);
  g_app_extra = nullptr;
}

TEST(ShellWindow, KeysReachTheFramework) {
  key(XK_Return, true);
  EXPECT_TRUE(frames_until([] { return return_hit == 1; }));
  EXPECT_EQ(mnw.key_hit_now, 1);
  key(XK_Return, false);
  MACIBM_event_proc();
  EXPECT_EQ(return_hit, 0) << "hit words last one frame";

  key(XK_Escape, true);
  key(XK_Escape, false);
  EXPECT_TRUE(frames_until([] { return escape_hit == 1; }));

  key(XK_Shift_L, true);
  EXPECT_TRUE(frames_until([] { return has_shiftkey() == 1; }));
  key(XK_a, true);
  key(XK_a, false);
  EXPECT_TRUE(frames_until([] { return mnw.key_hit_now == 1; }));
  EXPECT_EQ(mnw.last_char, 'A');
  key(XK_Shift_L, false);
  EXPECT_TRUE(frames_until([] { return has_shiftkey() == 0; }));

  // A modifier press alone is no key hit.
  key(XK_Control_L, true);
  EXPECT_TRUE(frames_until([] { return has_controlkey() == 1; }));
  EXPECT_EQ(mnw.key_hit_now, 0);
  key(XK_Control_L, false);
  frames_until([] { return has_controlkey() == 0; });
}

TEST(ShellWindow, PointerClicksAndWheel) {
  MACIBM_event_proc();
  ASSERT_EQ(wins.cur_win, 0);
  move_to(123, 100);  // window pixels, y down: UI y = 600 - 100
  EXPECT_TRUE(frames_until([] { return mnw.mouse_x == 123 && mnw.mouse_y == 500; }))
      << mnw.mouse_x << "," << mnw.mouse_y;

  button(1, true);
  EXPECT_TRUE(frames_until([] { return mnw.mouse_down_now == 1; }));
  EXPECT_EQ(mnw.mouse_held, 1);
  // The clock records the press time; the press position is written only by a menu or pop-up
  // that takes the press.
  EXPECT_FLOAT_EQ(mnw.mouse_down_time, xtim.run_time);
  button(1, false);
  EXPECT_TRUE(frames_until([] { return mnw.mouse_up_now == 1; }));
  EXPECT_EQ(mnw.mouse_held, 0);

  // The wheel changes wheel_steps only: no press, no menu handling.
  int steps = mnw.wheel_steps;
  button(4, true);
  button(4, false);
  EXPECT_TRUE(frames_until([steps] { return mnw.wheel_steps == steps + 1; }));
  EXPECT_EQ(mnw.mouse_down_now, 0);
  button(5, true);
  button(5, false);
  button(5, true);
  button(5, false);
  EXPECT_TRUE(frames_until([steps] { return mnw.wheel_steps == steps - 1; }));
  EXPECT_EQ(mnw.mouse_down_now, 0);
}

// Two clicks that wait in the queue for one late frame (a busy machine): both clicks are sent and
// in the program's queue before the frame runs. Each press and each release still has a frame of
// its own, in order, and the two presses are a double-click by the X server's times of the
// presses (XTest's delay puts the second press that far after the first), not by the frames.
TEST(ShellWindow, ClicksQueuedForOneFrameEachHaveTheirFrames) {
  move_to(300, 300);
  frames_until([] { return mnw.mouse_x == 300 && mnw.mouse_y == 300; });
  struct counts { int presses, releases, doubles, both, held_at_press; };
  static counts c;
  struct row { unsigned long gap_ms; int dbl; };
  for (const row& r : {row{0, 1}, row{300, 0}}) {
    c = counts{0, 0, 0, 0, 0};
    g_app_extra = [] {
      c.presses += mnw.mouse_down_now;
      c.releases += mnw.mouse_up_now;
      c.doubles += mnw.mouse_dbl_click;
      c.both += mnw.mouse_down_now && mnw.mouse_up_now;
      c.held_at_press += mnw.mouse_down_now && mnw.mouse_held;
    };
    // The first press comes 300 ms after anything before it; XSync on the program's connection
    // reads every event the server has sent into its queue before a frame runs.
    XTestFakeButtonEvent(g_input, 1, True, 300);
    XTestFakeButtonEvent(g_input, 1, False, 0);
    XTestFakeButtonEvent(g_input, 1, True, r.gap_ms);
    XTestFakeButtonEvent(g_input, 1, False, 0);
    flush_input();
    XSync(cons.display, False);
    ASSERT_GE(XEventsQueued(cons.display, QueuedAlready), 4);
    EXPECT_TRUE(frames_until([] { return c.releases >= 2; }, 20)) << r.gap_ms;
    g_app_extra = nullptr;
    EXPECT_EQ(c.presses, 2) << r.gap_ms;
    EXPECT_EQ(c.releases, 2) << r.gap_ms;
    EXPECT_EQ(c.both, 0) << r.gap_ms << ": a press and a release in one frame";
    EXPECT_EQ(c.held_at_press, 2) << r.gap_ms;
    EXPECT_EQ(c.doubles, r.dbl) << r.gap_ms;
    EXPECT_EQ(mnw.mouse_held, 0);
  }
}

// A modal sub-window started by the test: centred, APP_update suspended, and its loop ends when
// a press on its close box (real pointer input) switches back to the main screen.
TEST(ShellWindow, ModalSubWindowCentresAndEnds) {
  wins.start_win(2);  // "Prefs", 700 x 380 in an 800 x 600 window
  EXPECT_EQ(wins.modal, 1);
  EXPECT_FLOAT_EQ(wins.swin_x, 50);
  EXPECT_FLOAT_EQ(wins.swin_y, 110);
  // Pointer positions are sub-window relative now.
  move_to(50 + 300, 600 - (110 + 200));
  EXPECT_TRUE(frames_until([] { return mnw.mouse_x == 300 && mnw.mouse_y == 200; }))
      << mnw.mouse_x << "," << mnw.mouse_y;
  // The left close box spans x 7..25, y 361..379 of the sub-window.
  move_to(50 + 16, 600 - (110 + 370));
  int frames = 0;
  button(1, true);
  button(1, false);
  while (wins.cur_win == 2 && frames < 100) {
    MACIBM_event_proc();
    ++frames;
  }
  EXPECT_EQ(wins.cur_win, 0);
  EXPECT_EQ(wins.modal, 0);
  EXPECT_FLOAT_EQ(wins.swin_x, 0);
  // The pointer has not moved since: its position is the same point, now on the main screen,
  // so a press that follows at once lands where the pointer is.
  EXPECT_FLOAT_EQ(mnw.mouse_x, 50 + 16);
  EXPECT_FLOAT_EQ(mnw.mouse_y, 110 + 370);
}

// Inside the alert's sub-window the corners close nothing.
TEST(ShellWindow, DialogCornersCloseNothing) {
  wins.start_win(997);
  MACIBM_event_proc();
  move_to((int)wins.swin_x + 16, 600 - ((int)wins.swin_y + (int)wins.swin_dy - 10));
  button(1, true);
  button(1, false);
  EXPECT_TRUE(frames_until([] { return mnw.mouse_up_now == 1; }));
  EXPECT_EQ(wins.cur_win, 997);
  wins.start_win(0);
}

// A close request during a modal dialog only sets app_done; the dialog goes on.
TEST(ShellWindow, CloseRequestDuringDialog) {
  wins.start_win(2);
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = cons.windows[0];
  ev.xclient.message_type = XInternAtom(g_input, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = (long)XInternAtom(g_input, "WM_DELETE_WINDOW", False);
  XSendEvent(g_input, cons.windows[0], False, NoEventMask, &ev);
  flush_input();
  EXPECT_TRUE(frames_until([] { return app_done == 1; }));
  EXPECT_EQ(wins.cur_win, 2);
  app_done = 0;
  wins.start_win(0);
}

// A ConfigureNotify of an unchanged size (a move) changes nothing.
TEST(ShellWindow, ConfigureWithSameSizeDoesNothing) {
  XEvent ev{};
  ev.type = ConfigureNotify;
  ev.xconfigure.window = cons.windows[0];
  ev.xconfigure.width = wins.pix_dx;
  ev.xconfigure.height = wins.pix_dy;
  wins.start_win(0);
  mnw.wheel_steps = 2;
  LIN_handleevt(&ev, 0);
  EXPECT_EQ(mnw.wheel_steps, 2) << "no sub-window restart for a move";
  EXPECT_EQ(wins.pix_dx, 800);
  mnw.wheel_steps = 0;
}

// Where a window of another client leaves the shell's window, the server leaves that window's
// picture (the shell's window has no background), and a new size gives the frames a new back
// buffer: in each case the frames that follow show the window whole (OGL_can_show_part is
// false while they draw) until a whole frame has been shown at the window's size. An exposure
// is no input: the application is not told of any, and a still page keeps its slower pace. A
// window of the test's own stays over a corner, so the shell's window stays partly covered and
// the server tells of no change in its visibility.
TEST(ShellWindow, ExposureAndNewSizeBringWholeFrames) {
  frames_until([] { return false; }, 2);
  ASSERT_TRUE(OGL_can_show_part()) << "the display cannot show part of a frame";
  int rx, ry;
  root_of(0, 0, &rx, &ry);
  auto plain_window = [&](int x, int y, int w, int h) {
    Window win = XCreateSimpleWindow(g_input, DefaultRootWindow(g_input), rx + x, ry + y,
                                     (unsigned)w, (unsigned)h, 0, 0, 0x3060c0);
    XSetWindowAttributes a;
    a.override_redirect = True;
    XChangeWindowAttributes(g_input, win, CWOverrideRedirect, &a);
    XMapRaised(g_input, win);
    flush_input();
    return win;
  };
  const Window corner = plain_window(0, 0, 60, 40);
  // Each frame's word, read in its update: input, and whether a part could be shown; a frame
  // told to shows only a part of the window, as a frame of an install pass does.
  static int inputs, whole_only;
  static bool show_part;
  g_app_extra = [] {
    inputs += frame_had_input() ? 1 : 0;
    whole_only += OGL_can_show_part() ? 0 : 1;
    if (show_part && OGL_can_show_part()) OGL_show_part(0, 0, 16, 16);
    show_part = false;
  };
  inputs = whole_only = 0;
  ASSERT_TRUE(frames_until([] { return inputs > 0; })) << "the corner window's VisibilityNotify";
  frames_until([] { return false; }, 2);
  ASSERT_TRUE(OGL_can_show_part());

  clock_held_by_test clock;
  clock.advance(1500000);  // more than a second since the last X event
  const Window over = plain_window(200, 150, 300, 150);
  XUnmapWindow(g_input, over);
  flush_input();
  inputs = whole_only = 0;
  EXPECT_TRUE(frames_until([] { return whole_only > 0; })) << "the window left";
  EXPECT_EQ(inputs, 0) << "an exposure is no input";
  frame_page_still = 1;
  EXPECT_EQ(frame_wait_us(xtim_class::microsecs()), still_page_wait_us);
  MACIBM_event_proc();
  EXPECT_TRUE(OGL_can_show_part()) << "after a whole frame";

  // A new size, and the size the window had, each just after a frame that showed only a part:
  // the whole frame that takes the size may still be drawn at the old one (the back buffer is
  // sized after a swap), so the frame after it is shown whole too.
  for (const auto& size : {std::make_pair(900, 700), std::make_pair(800, 600)}) {
    show_part = true;
    MACIBM_event_proc();
    XResizeWindow(g_input, cons.windows[0], (unsigned)size.first, (unsigned)size.second);
    flush_input();
    whole_only = 0;
    EXPECT_TRUE(frames_until([&] { return wins.pix_dx == size.first; })) << size.first;
    MACIBM_event_proc();
    EXPECT_GE(whole_only, 2) << size.first;
    EXPECT_TRUE(frames_until([] { return OGL_can_show_part(); }, 5)) << size.first;
  }
  g_app_extra = nullptr;
  XDestroyWindow(g_input, over);
  XDestroyWindow(g_input, corner);
  flush_input();
  frames_until([] { return false; }, 2);
}

// After ten seconds without a move or press on the main screen the system pointer hides; in a
// dialog it always shows.
TEST(ShellWindow, IdlePointerHides) {
  wins.start_win(0);
  mnw.mouse_active_time = xtim.run_time - 11;
  MACIBM_event_proc();
  mnw.mouse_active_time = xtim.run_time - 11;
  help.mouse_help_per_wind(0);
  EXPECT_EQ(help_os_mouse_showing(), 0);
  help.mouse_help_per_wind(994);
  EXPECT_EQ(help_os_mouse_showing(), 1);
  mnw.mouse_active_time = xtim.run_time;
  MACIBM_event_proc();
}

// An alert raised on a worker thread is not drawn there: the main screen's standard pass shows
// it as a box (dismissed here with a real Return key) and logs its lines. While a dialog is
// current it waits.
TEST(ShellWindow, WorkerAlertShownOnTheMainScreen) {
  wins.start_win(2);
  std::thread worker([] {
    MACIBM_alert(0, "Worker notice", "raised off the main thread", "-", "-", t_notice);
  });
  worker.join();
  for (int i = 0; i < 3; ++i) MACIBM_event_proc();
  EXPECT_EQ(vt_read_file(MACIBM_log_path()).find("\nWorker notice\n"), std::string::npos)
      << "shown while a dialog was current";
  wins.start_win(0);
  key(XK_Return, true);
  key(XK_Return, false);
  for (int i = 0; i < 20 && vt_read_file(MACIBM_log_path()).find("\nWorker notice\n") ==
                               std::string::npos;
       ++i)
    MACIBM_event_proc();
  EXPECT_NE(vt_read_file(MACIBM_log_path()).find("\nWorker notice\nraised off the main thread\n"),
            std::string::npos);
  EXPECT_EQ(wins.cur_win, 0);
  EXPECT_EQ(MACIBM_in_alert(), 0);
}

// A texture-load failure is reported once per run on the main screen, then muted for good.
TEST(ShellWindow, TextureLoadNoticeOnce) {
  wins.start_win(0);
  tman.got_instl_load_fail();
  key(XK_Return, true);
  key(XK_Return, false);
  auto count = [] {
    std::string log = vt_read_file(MACIBM_log_path());
    size_t n = 0;
    for (size_t p = log.find("Some textures could not be loaded.\n"); p != std::string::npos;
         p = log.find("Some textures could not be loaded.\n", p + 1))
      ++n;
    return n;
  };
  EXPECT_TRUE(frames_until([&] { return count() == 1; }, 20));
  EXPECT_NE(vt_read_file(MACIBM_log_path()).find("(hl_event line 103)"), std::string::npos);
  tman.got_instl_load_fail();
  frames_until([] { return false; }, 5);
  EXPECT_EQ(count(), 1u);
  EXPECT_EQ(tman.has_instl_load_fail(), 0);
}

}  // namespace

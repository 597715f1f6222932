#pragma once
// What a program shows in its window, frame by frame, as the X server reports it (the DAMAGE
// extension): each request that draws into the window comes with the boxes it changed, so a
// test can wait for the frames shown after a step instead of sleeping, and tell a frame that
// showed only a band of rows from one that showed the window whole. Beside it, plain windows of
// the test's own, to lay over the program's window. Each on a connection of its own, used by one
// thread. Include after gtest: Xlib defines None and Bool as macros.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <time.h>

#include <string>

class window_frames {
 public:
  // Watches window (of another client) on $DISPLAY. band_bottom, band_top: the band's rows in
  // pixels from the window's bottom (bottom inclusive, top exclusive).
  window_frames(Window window, int band_bottom, int band_top)
      : band_bottom_(band_bottom), band_top_(band_top) {
    d_ = XOpenDisplay(nullptr);
    int error_base = 0;
    int major = 1, minor = 1;
    // The server takes a client's damage requests only once it has told its version.
    if (!d_ || !XDamageQueryExtension(d_, &event_base_, &error_base) ||
        !XDamageQueryVersion(d_, &major, &minor))
      return;
    damage_ = XDamageCreate(d_, window, XDamageReportRawRectangles);
    XSync(d_, False);
  }
  // The damage goes with the connection (or with the window, when the program ended first).
  ~window_frames() {
    if (d_) XCloseDisplay(d_);
  }
  window_frames(const window_frames&) = delete;
  window_frames& operator=(const window_frames&) = delete;

  bool available() const { return damage_ != 0; }

  // From now on: frames the server reported before this call are dropped, and the counts
  // start again. A frame whose drawing the program sent before the call may still be counted.
  void mark() {
    XSync(d_, False);
    XEvent ev;
    while (XPending(d_)) XNextEvent(d_, &ev);
    in_frame_ = false;
    frames_ = whole_ = band_run_ = 0;
  }

  // Waits (at most seconds) until n frames in a row since mark() showed only the band, at the
  // window size width x height when given; true when they came.
  bool wait_band_run(int n, int width = 0, int height = 0, int seconds = 120) {
    return wait([&] { return band_run_ >= n; }, seconds, width, height);
  }
  // Waits until a frame since mark() showed more than the band (at the size when given).
  bool wait_whole(int width = 0, int height = 0, int seconds = 120) {
    return wait([&] { return whole_ > 0; }, seconds, width, height);
  }
  // Waits until n frames of any kind were shown since mark() (at the size when given).
  bool wait_frames(int n, int width = 0, int height = 0, int seconds = 120) {
    return wait([&] { return frames_ >= n; }, seconds, width, height);
  }
  // The frames since mark(), and of them those that showed more than the band, as a text.
  std::string counts() const {
    return std::to_string(frames_) + " frames since the step, " + std::to_string(whole_) +
           " of them more than the band";
  }

 private:
  template <typename Done>
  bool wait(Done done, int seconds, int width, int height) {
    width_ = width, height_ = height;
    struct timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
      if (done()) return true;
      if (XPending(d_)) {
        XEvent ev;
        XNextEvent(d_, &ev);
        if (ev.type == event_base_ + XDamageNotify)
          take(*reinterpret_cast<XDamageNotifyEvent*>(&ev));
        continue;
      }
      clock_gettime(CLOCK_MONOTONIC, &now);
      if (now.tv_sec - start.tv_sec >= seconds) return false;
      struct pollfd p = {ConnectionNumber(d_), POLLIN, 0};
      poll(&p, 1, 200);
    }
  }

  // One box of a frame; the server sends a frame's boxes in a row, all but the last with more
  // set, one frame being one drawing request (a buffer swap or a part shown).
  void take(const XDamageNotifyEvent& e) {
    if (!in_frame_) {
      in_frame_ = true;
      box_outside_ = false;
      right_size_ = (!width_ || e.geometry.width == width_) &&
                    (!height_ || e.geometry.height == height_);
    }
    const int h = e.geometry.height;
    if (e.area.y < h - band_top_ || e.area.y + e.area.height > h - band_bottom_)
      box_outside_ = true;
    if (e.more) return;
    in_frame_ = false;
    if (!right_size_) {
      band_run_ = 0;
      return;
    }
    ++frames_;
    if (box_outside_) {
      ++whole_;
      band_run_ = 0;
    } else {
      ++band_run_;
    }
  }

  Display* d_ = nullptr;
  Damage damage_ = 0;
  int event_base_ = 0;
  int band_bottom_, band_top_;
  int width_ = 0, height_ = 0;
  bool in_frame_ = false, box_outside_ = false, right_size_ = false;
  int frames_ = 0, whole_ = 0, band_run_ = 0;
};

// A plain window of the test's own, filled with one colour by the server, at (x, y) of the
// screen; mapped at once, above every window there is.
class test_window {
 public:
  test_window(int x, int y, int w, int h, unsigned long rgb) {
    d_ = XOpenDisplay(nullptr);
    if (!d_) return;
    XSetWindowAttributes a;
    a.override_redirect = True;
    a.background_pixel = rgb;
    a.border_pixel = 0;
    w_ = XCreateWindow(d_, DefaultRootWindow(d_), x, y, (unsigned)w, (unsigned)h, 0,
                       CopyFromParent, InputOutput, CopyFromParent,
                       CWOverrideRedirect | CWBackPixel | CWBorderPixel, &a);
    map();
  }
  ~test_window() {
    if (!d_) return;
    if (w_) XDestroyWindow(d_, w_);
    XCloseDisplay(d_);
  }
  test_window(const test_window&) = delete;
  test_window& operator=(const test_window&) = delete;

  bool ok() const { return w_ != 0; }
  // Each returns once the server has done it.
  void map() { sync(XMapRaised(d_, w_)); }
  void unmap() { sync(XUnmapWindow(d_, w_)); }
  void move(int x, int y) { sync(XMoveWindow(d_, w_, x, y)); }

  // Where window (of any client) stands on the screen: its top-left corner.
  static void origin(Window window, int* x, int* y) {
    Display* d = XOpenDisplay(nullptr);
    *x = *y = 0;
    if (!d) return;
    Window child;
    XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, x, y, &child);
    XCloseDisplay(d);
  }
  // Gives window (of any client) the keyboard, wherever the pointer stands, as a window manager
  // that focuses on a click would; returns once the server has done it.
  static void focus(Window window) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    XSetInputFocus(d, window, RevertToPointerRoot, CurrentTime);
    XSync(d, False);
    XCloseDisplay(d);
  }
  // Gives window (of any client) a new size, as a window manager would; returns once the
  // server has done it.
  static void resize(Window window, int w, int h) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    XResizeWindow(d, window, (unsigned)w, (unsigned)h);
    XSync(d, False);
    XCloseDisplay(d);
  }

 private:
  void sync(int) { XSync(d_, False); }
  Display* d_ = nullptr;
  Window w_ = 0;
};

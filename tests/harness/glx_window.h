#pragma once
// A GLX window and context of the test's own (double-buffered RGBA with depth), for tests that
// draw on a real X server without the program's window layer. Xlib stays out of this header:
// its macros (None, Bool, Status) clash with gtest's names.
struct _XDisplay;
struct __GLXcontextRec;

struct glx_window {
  _XDisplay* dpy = nullptr;
  unsigned long win = 0;
  __GLXcontextRec* ctx = nullptr;
  unsigned long cmap = 0;

  glx_window() = default;
  glx_window(const glx_window&) = delete;
  glx_window& operator=(const glx_window&) = delete;
  // Opens $DISPLAY, maps a w x h window and makes its context current on the calling thread,
  // with a 2-D projection of one unit per pixel from the lower-left corner. False when any step
  // fails; what was made is freed by the destructor.
  bool open(int w = 800, int h = 600);
  bool ok() const { return ctx != nullptr; }
  // Releases the context (calling thread), the window and the display.
  ~glx_window();
};

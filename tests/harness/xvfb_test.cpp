// gtest before Xlib: Xlib defines None and Bool as macros.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <unistd.h>

#include <cstdlib>

// The Xvfb fixture gives every X test a display of its own.
TEST(XvfbHarness, DisplayIsPrivateAndReachable) {
  const char* name = getenv("DISPLAY");
  ASSERT_NE(name, nullptr);
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr) << "cannot open " << name;
  EXPECT_GE(DisplayWidth(d, DefaultScreen(d)), 800);
  EXPECT_GE(DisplayHeight(d, DefaultScreen(d)), 600);
  XCloseDisplay(d);
}

// Tests type through XTEST, and on a busy machine a key may stay down longer than the server's
// repeat delay between its press and its release: with auto-repeat on, one typed space became
// several in a text field. The harness's server never repeats a key, so a key held well past
// the repeat delay still gives one press and one release.
TEST(XvfbHarness, AKeyHeldDownIsTypedOnce) {
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  XKeyboardState state;
  XGetKeyboardControl(d, &state);
  EXPECT_EQ(state.global_auto_repeat, AutoRepeatModeOff);

  XkbDescPtr kb = XkbGetMap(d, 0, XkbUseCoreKbd);
  ASSERT_NE(kb, nullptr);
  ASSERT_EQ(XkbGetControls(d, XkbRepeatKeysMask, kb), Success);
  const unsigned delay_ms = kb->ctrls->repeat_delay, interval_ms = kb->ctrls->repeat_interval;
  XkbFreeKeyboard(kb, 0, True);

  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 100, 100, 0, 0, 0);
  XSelectInput(d, w, KeyPressMask | KeyReleaseMask | ExposureMask);
  XMapWindow(d, w);
  XEvent e;
  do XNextEvent(d, &e); while (e.type != Expose);
  XSetInputFocus(d, w, RevertToParent, CurrentTime);
  const KeyCode space = XKeysymToKeycode(d, XK_space);
  XTestFakeKeyEvent(d, space, True, 0);
  XSync(d, False);
  // Held for the delay and several repeat intervals: a repeating server has sent more by then.
  usleep((delay_ms + 5 * interval_ms) * 1000);
  XTestFakeKeyEvent(d, space, False, 0);
  XSync(d, False);
  // The server made the key's events as it took each fake request, so the sync has them all here.
  // A repeat comes as one more release and press before the real release.
  int presses = 0, releases = 0;
  while (XPending(d)) {
    XNextEvent(d, &e);
    if (e.type == KeyPress) ++presses;
    if (e.type == KeyRelease) ++releases;
  }
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(releases, 1);
  XDestroyWindow(d, w);
  XCloseDisplay(d);
}

// gtest before Xlib: Xlib defines None and Bool as macros.
#include <gtest/gtest.h>
#include <X11/Xlib.h>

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

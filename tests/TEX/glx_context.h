#pragma once
// A GLX window and context of the test's own (800 x 600, double-buffered), made current on the
// calling thread, with a 2-D projection of one unit per pixel from the lower-left corner.
// Used until the window layer is on this branch.
#include <gtest/gtest.h>
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

struct glx_context {
  Display* dpy = nullptr;
  Window win = 0;
  GLXContext ctx = nullptr;
  Colormap cmap = 0;

  bool open(int w = 800, int h = 600) {
    dpy = XOpenDisplay(nullptr);
    if (!dpy) return false;
    int attrs[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                   GLX_ALPHA_SIZE, 8, GLX_DEPTH_SIZE, 16, 0};
    XVisualInfo* vi = glXChooseVisual(dpy, DefaultScreen(dpy), attrs);
    if (!vi) return false;
    Window root = RootWindow(dpy, vi->screen);
    cmap = XCreateColormap(dpy, root, vi->visual, AllocNone);
    XSetWindowAttributes swa{};
    swa.colormap = cmap;
    swa.border_pixel = 0;
    win = XCreateWindow(dpy, root, 0, 0, w, h, 0, vi->depth, InputOutput, vi->visual,
                        CWColormap | CWBorderPixel, &swa);
    XMapWindow(dpy, win);
    ctx = glXCreateContext(dpy, vi, nullptr, True);
    XFree(vi);
    if (!ctx || !glXMakeCurrent(dpy, win, ctx)) return false;
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w, 0, h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DITHER);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glAlphaFunc(GL_GREATER, 0);
    return true;
  }
  ~glx_context() {
    if (dpy) {
      glXMakeCurrent(dpy, None, nullptr);
      if (ctx) glXDestroyContext(dpy, ctx);
      if (win) XDestroyWindow(dpy, win);
      if (cmap) XFreeColormap(dpy, cmap);
      XCloseDisplay(dpy);
    }
  }
};

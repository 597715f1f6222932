/*
 * Opens the display, picks a visual with the requested attributes, and makes a colormap and a
 * window for it, then a context made current on that window with a projection of one unit per
 * pixel; the destructor frees whatever open made.
 */
#include "harness/glx_window.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

bool glx_window::open(int w, int h) {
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
  // Flushes the window's creation to the server before a context is bound to it.
  XSync(dpy, False);
  ctx = glXCreateContext(dpy, vi, nullptr, True);
  XFree(vi);
  if (!ctx || !glXMakeCurrent(dpy, win, ctx)) return false;
  glViewport(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, w, 0, h, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  return true;
}

glx_window::~glx_window() {
  // With no display nothing else was made; the context is released before it is destroyed.
  if (!dpy) return;
  glXMakeCurrent(dpy, None, nullptr);
  if (ctx) glXDestroyContext(dpy, ctx);
  if (win) XDestroyWindow(dpy, win);
  if (cmap) XFreeColormap(dpy, cmap);
  XCloseDisplay(dpy);
}

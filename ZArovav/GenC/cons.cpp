#include "cons.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glxext.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "OGL_back_tex.h"
#include "OGL_state.h"
#include "OGL_view.h"
#include "TEX_bind.h"
#include "UTL_cmdline.h"
#include "UTL_monitor.h"
#include "hl_types.h"
#include "mbar.h"
#include "reno.h"
#include "wins.h"

cons_class cons;  // zero-filled at load

static int num_contexts = 1;

// The visual template; only the multisample pair (entries 1 and 3) changes between attempts.
static const int InitVisual[15] = {GLX_SAMPLE_BUFFERS_ARB, 1, GLX_SAMPLES_ARB, 0, GLX_RGBA,
                                   GLX_DOUBLEBUFFER, GLX_RED_SIZE, 1, GLX_GREEN_SIZE, 1,
                                   GLX_BLUE_SIZE, 1, GLX_DEPTH_SIZE, 2, None};
static int InputVisual[15];

// ---- X errors ----

static std::atomic<int> x_error_count{0};

// X reports errors asynchronously; the default handler would end the process. Log instead.
static int log_x_error(Display* d, XErrorEvent* e) {
  char text[256] = "";
  XGetErrorText(d, e->error_code, text, sizeof text);
  x_error_count.fetch_add(1);
  xer << "X11: " << text << " (request " << (int)e->request_code << "." << (int)e->minor_code
      << ", resource 0x" << std::hex << e->resourceid << std::dec << ")\n";
  return 0;
}

void LIN_install_x_error_handler() { XSetErrorHandler(log_x_error); }

int LIN_x_error_count() { return x_error_count.load(); }

// A failure start-up cannot go on from: one clear line, status 1. Nothing else is touched.
[[noreturn]] static void fail_graphics(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
  std::exit(1);
}

static Atom atom(const char* name) { return XInternAtom(cons.display, name, False); }

// ---- Console windows ----

int cons_class::cons_make(int index) {
  LIN_install_x_error_handler();
  // The connection comes first: the screen is measured through it.
  if (!display) {
    display = XOpenDisplay(nullptr);
    if (!display)
      fail_graphics(
          "I could not open the X display. Vantrel needs a running X server (is DISPLAY set?).");
  }

  int x = cmdline.has_option("--monitor_offset_x")
              ? std::atoi(cmdline.get_option("--monitor_offset_x").c_str())
              : 0;
  int y = cmdline.has_option("--monitor_offset_y")
              ? std::atoi(cmdline.get_option("--monitor_offset_y").c_str())
              : 0;
  int screen_w = 0, screen_h = 0;
  UTL_get_monitor_res(0, nullptr, nullptr, &screen_w, &screen_h, nullptr, nullptr);
  if (index == 1) x = wins.full_screen ? screen_w : wins.windowed_dx;

  if (wins.windowed_dx > screen_w || wins.windowed_dy > screen_h) {
    // 1024 x 768 where it fits; on a smaller screen the 800 x 600 design area, or the screen
    // itself: the mode is never switched, so no window may be larger than the screen.
    int fit_w = 1024, fit_h = 768;
    if (fit_w > screen_w || fit_h > screen_h) fit_w = 800, fit_h = 600;
    if (fit_w > screen_w || fit_h > screen_h) fit_w = screen_w, fit_h = screen_h;
    xer << "The window was last: " << wins.windowed_dx << "," << wins.windowed_dy
        << " and my monitor is " << screen_w << "," << screen_h << ".  Setting window to "
        << fit_w << "x" << fit_h << " it fits on screen.\n";
    wins.windowed_dx = fit_w;
    wins.windowed_dy = fit_h;
  }
  int w, h;
  if (wins.full_screen) {
    // A full-screen size above the screen's (the 1024 x 768 start-up asks for on a small
    // screen) is the screen itself: the mode is never switched.
    w = wins.full_dx && wins.full_dx < screen_w ? wins.full_dx : screen_w;
    h = wins.full_dy && wins.full_dy < screen_h ? wins.full_dy : screen_h;
  } else {
    w = wins.windowed_dx;
    h = wins.windowed_dy;
  }
  wins.pix_dx = w;
  wins.pix_dy = h;
  bool want_full = !(wins.full_screen == 0 && wins.windowed_dy < screen_h);

  if (index == 1) OGL_setstate(1, 0, 1, 0, 1, 1);

  // Visual: the wanted multisample level first, then each lower level down to none.
  static const int samples[5][2] = {{0, 0}, {1, 2}, {1, 4}, {1, 8}, {1, 16}};
  XVisualInfo* vi = nullptr;
  reno.alias_got = reno.alias_req + 1;
  for (;;) {
    std::memcpy(InputVisual, InitVisual, sizeof InputVisual);
    --reno.alias_got;
    if (reno.alias_got < 0)
      fail_graphics(
          "Whoah -- no matter how hard I tried, I failed to get a GLX visual. Something's "
          "seriously wonky on your machine.");
    if (reno.alias_got <= 4) {
      InputVisual[1] = samples[reno.alias_got][0];
      InputVisual[3] = samples[reno.alias_got][1];
    }
    vi = glXChooseVisual(display, DefaultScreen(display), InputVisual);
    if (vi) break;
  }
  if (visual && visual != vi) XFree(visual);
  visual = vi;

  contexts[index] =
      glXCreateContext(display, visual, index == 1 ? contexts[0] : nullptr, True);
  if (!contexts[index])
    fail_graphics("I could not create an OpenGL context for Vantrel's window.");

  Window root = RootWindow(display, visual->screen);
  Colormap cmap = XCreateColormap(display, root, visual->visual, AllocNone);
  XSetWindowAttributes attr;
  std::memset(&attr, 0, sizeof attr);
  attr.border_pixel = 0;
  attr.colormap = cmap;
  // Exposures too: with no background the server leaves what covered the window in the part
  // it exposes, and a frame that shows only part of the window must know of it.
  attr.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                    PointerMotionMask | ButtonMotionMask | VisibilityChangeMask | ExposureMask |
                    StructureNotifyMask | SubstructureNotifyMask;
  windows[index] = XCreateWindow(display, root, x, y, (unsigned)w, (unsigned)h, 0, visual->depth,
                                 InputOutput, visual->visual,
                                 CWBorderPixel | CWColormap | CWEventMask, &attr);
  Window win = windows[index];
  if (index == 0) LIN_make_input_context(win, attr.event_mask);

  const char* title = "Kestrow";
  XTextProperty tp;
  char* title_list[1] = {const_cast<char*>(title)};
  if (XStringListToTextProperty(title_list, 1, &tp)) {
    XSetWMName(display, win, &tp);
    XFree(tp.value);
  }

  XClassHint* ch = XAllocClassHint();
  if (ch) {
    ch->res_name = const_cast<char*>("main_window");
    ch->res_class = const_cast<char*>("Vantrel");
    XSetClassHint(display, win, ch);
    XFree(ch);
  }

  XSizeHints hints;
  long supplied = 0;
  if (!XGetWMNormalHints(display, win, &hints, &supplied)) std::memset(&hints, 0, sizeof hints);
  hints.flags = PMinSize | PMaxSize | PWinGravity;
  hints.min_width = hints.max_width = w;
  hints.min_height = hints.max_height = h;
  hints.win_gravity = CenterGravity;
  XSetWMNormalHints(display, win, &hints);

  Atom utf8 = atom("UTF8_STRING");
  if (const char* sid = getenv("DESKTOP_STARTUP_ID"))
    XChangeProperty(display, win, atom("_NET_STARTUP_ID"), utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(sid), (int)std::strlen(sid));
  XChangeProperty(display, win, atom("_NET_WM_NAME"), utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title), (int)std::strlen(title));
  Atom type = atom("_NET_WM_WINDOW_TYPE_NORMAL");
  XChangeProperty(display, win, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&type), 1);
  Atom actions[6] = {atom("_NET_WM_ACTION_CLOSE"),         atom("_NET_WM_ACTION_MOVE"),
                     atom("_NET_WM_ACTION_FULLSCREEN"),    atom("_NET_WM_ACTION_RESIZE"),
                     atom("_NET_WM_ACTION_MAXIMIZE_VERT"), atom("_NET_WM_ACTION_MAXIMIZE_HORZ")};
  XChangeProperty(display, win, atom("_NET_WM_ALLOWED_ACTIONS"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(actions), 6);
  Atom del = atom("WM_DELETE_WINDOW");
  XSetWMProtocols(display, win, &del, 1);

  XMapWindow(display, win);
  if (want_full) MACIBM_make_window_draggable(index, 0);

  // The window is mapped once the server reports on it (the event itself is not needed).
  XEvent ev;
  XMaskEvent(display, ~0L, &ev);

  glXMakeCurrent(display, win, contexts[index]);

  if (reno.use_vsync1 || reno.use_vsync2) {
    auto swap_interval = reinterpret_cast<PFNGLXSWAPINTERVALSGIPROC>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalSGI")));
    if (!swap_interval) {
      xer << "WARNING: could not set vsync - this machine's video drivers do not support the "
             "extension glXSwapIntervalSGI.\n";
    } else {
      int r = swap_interval(reno.use_vsync2 * 2 + reno.use_vsync1);
      if (r != 0)
        xer << "WARNING: unable to set v-sync; glXSwapIntervalSGI returned the error " << r
            << ".\n";
    }
  }

  const GLfloat ambient[4] = {0, 0, 0, 0};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glAlphaFunc(GL_GREATER, 0);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthFunc(GL_LEQUAL);
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glHint(GL_FOG_HINT, GL_FASTEST);
  glFrontFace(GL_CW);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_DITHER);
  glDisable(GL_INDEX_LOGIC_OP);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_TEXTURE_1D);
  glDisable(GL_NORMALIZE);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
  if (reno.alias_got > 0) glEnable(GL_MULTISAMPLE);
  glDepthMask(GL_FALSE);
  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
  glEnableClientState(GL_VERTEX_ARRAY);

  if (index == 1) TEX_reset_bind();
  return 1;
}

// Both handles are cleared once destroyed, so a second teardown finds nothing to destroy.
void LIN_use_keyboard_locale() {
  if (!std::setlocale(LC_CTYPE, "") || !XSupportsLocale()) std::setlocale(LC_CTYPE, "C");
  // The modifiers name the user's input method (XMODIFIERS); empty when none is set.
  XSetLocaleModifiers("");
}

void LIN_make_input_context(Window window, long event_mask) {
  if (!cons.display || !cons.input_method || cons.input_context) return;
  // The style the program asks for first; an input method server that offers only the
  // root-window style still gets a context.
  const long styles[2] = {XIMPreeditNothing | XIMStatusNothing, XIMPreeditNone | XIMStatusNone};
  for (long style : styles) {
    cons.input_context = XCreateIC(cons.input_method, XNInputStyle, style, XNClientWindow, window,
                                   XNFocusWindow, window, nullptr);
    if (cons.input_context) break;
  }
  if (!cons.input_context) {
    std::puts("Could not open IC.");
    return;
  }
  long filtered = 0;
  if (!XGetICValues(cons.input_context, XNFilterEvents, &filtered, nullptr) && filtered)
    XSelectInput(cons.display, window, event_mask | filtered);
  XSetICFocus(cons.input_context);
}

void cons_class::cons_nuke(int index) {
  if (!display) return;
  if (index == 0 && input_context) {
    XDestroyIC(input_context);
    input_context = nullptr;
  }
  if (contexts[index]) {
    if (glXGetCurrentContext() == contexts[index]) glXMakeCurrent(display, None, nullptr);
    glXDestroyContext(display, contexts[index]);
    contexts[index] = nullptr;
  }
  if (windows[index]) XDestroyWindow(display, windows[index]);
  windows[index] = 0;
}

int cons_class::num_cons(int n) {
  if (n < 0) return num_contexts;
  if (n == 2 && num_contexts == 1) {
    cons_make(1);
    glXMakeCurrent(display, windows[0], contexts[0]);
    GOL_set_back_tex_lighting();
    OGL_make_back_tex();
  } else if (n == 1 && num_contexts == 2) {
    cons_nuke(1);
  }
  num_contexts = n;
  return 0;
}

GLXContext cons_class::cons_make_loader() {
  if (!visual) return nullptr;
  GLXContext c = glXCreateContext(display, visual, contexts[0], True);
  if (!c) {
    xer << "glXCreateContext failed.\n";
    xer.flush();
    return nullptr;
  }
  return c;
}

void MACIBM_live_resize(int width, int height) {
  if (width == 0 || height == 0) return;
  mbar.mbar_shift_menu_bar((float)(height - wins.pix_dy));
  wins.pix_dx = width;
  wins.pix_dy = height;
  if (wins.full_screen == 0) {
    wins.windowed_dx = width;
    wins.windowed_dy = height;
  }
  OGL_pix_specs(0);
  wins.start_win(wins.cur_win);
}

#pragma once
// Finding the program's window among the display's top-level windows, and asking it to close.
// Header-only; link Xlib.
#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

// The viewable top-level window that carries _NET_WM_NAME, or 0; windows listed in except (those
// of programs started before) are passed over.
inline Window find_app_window(Display* d, const std::vector<Window>& except = {}) {
  Window root = DefaultRootWindow(d), r, p, *kids = nullptr;
  unsigned n = 0;
  Window found = 0;
  Atom name = XInternAtom(d, "_NET_WM_NAME", False);
  if (XQueryTree(d, root, &r, &p, &kids, &n)) {
    for (unsigned i = 0; i < n && !found; ++i) {
      Atom type;
      int fmt;
      unsigned long items, after;
      unsigned char* data = nullptr;
      XWindowAttributes wa;
      if (XGetWindowAttributes(d, kids[i], &wa) && wa.map_state == IsViewable &&
          XGetWindowProperty(d, kids[i], name, 0, 64, False, AnyPropertyType, &type, &fmt,
                             &items, &after, &data) == Success &&
          data && std::find(except.begin(), except.end(), kids[i]) == except.end())
        found = kids[i];
      if (data) XFree(data);
    }
    if (kids) XFree(kids);
  }
  return found;
}

// Every such window now.
inline std::vector<Window> app_windows(Display* d) {
  std::vector<Window> all;
  while (Window w = find_app_window(d, all)) all.push_back(w);
  return all;
}

// What a window manager sends when the user closes the window.
inline void send_close_request(Display* d, Window w) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &ev);
  XSync(d, False);
}

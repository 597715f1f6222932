// A small program on the framework that raises alerts at chosen moments, so that a test can see
// each alert type in each phase from the outside: its exit status, its standard output and its
// log lines.
//
//   shell_probe text <type> [options...]    alert before the window and GL exist
//   shell_probe box <type> [options...]     alert box after start-up, dismissed by a Return key
//                                           that the probe sends through XTest first
//   shell_probe hold <type> [options...]    the same, but the box waits for the test's own input
//   shell_probe nested <type> [options...]  a second alert raised while the box is up
//   shell_probe long 1 [options...]         the installer's folder-creation notice for a path
//                                           too long to be made, waiting for the test's input
//
// On return from the alert the probe prints "returned to <sub-window>" and ends with status 0.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "UTL_cmdline.h"
#include "cons.h"
#include "hl_alert.h"
#include "hl_alert_box.h"
#include "hl_alert_hooks.h"
#include "hl_event.h"
#include "hl_init.h"
#include "hl_types.h"
#include "ins_globals.h"
#include "utils.h"
#include "wins.h"

// The probe draws nothing of its own on the main screen.
void APP_update() {}

static void raise(int type) {
  MACIBM_alert(0, "Probe line one", "Probe line two", "Probe line three", "Probe line four",
               type);
}

static void send_return() {
  Display* d = cons.display;
  XSetInputFocus(d, cons.windows[0], RevertToParent, CurrentTime);
  KeyCode k = XKeysymToKeycode(d, XK_Return);
  XTestFakeKeyEvent(d, k, True, 0);
  XTestFakeKeyEvent(d, k, False, 0);
  XSync(d, False);
}

static void nested_box(int return_win, const std::string& l1, const std::string& l2,
                       const std::string& l3, const std::string& l4, int type,
                       const std::string& src) {
  MACIBM_alert(0, "Second alert", "raised while the box is up", "-", "-", t_notice);
  MACIBM_alert_box(return_win, l1, l2, l3, l4, type, src);
}

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::string phase = argv[1];
  int type = atoi(argv[2]);
  std::vector<const char*> args = {argv[0]};
  for (int i = 3; i < argc; ++i) args.push_back(argv[i]);

  if (phase == "text") {
    xer.open(MACIBM_log_path());
    cmdline.init_unix((int)args.size(), args.data());
    raise(type);
    std::printf("returned to %d\n", wins.cur_win);
    return 0;
  }
  MACIBM_init((int)args.size(), args.data());
  MACIBM_event_proc();
  MACIBM_event_proc();
  if (phase == "box") send_return();
  if (phase == "nested") alert_hooks.draw_box = nested_box;
  if (phase == "long") {
    dest_dir_path = "/home/user/" + std::string(300, 'n') + "/Vantrel 10/";
    make_dir_error(dest_dir_path + "Aircraft", ENAMETOOLONG);
  } else {
    raise(type);
  }
  std::printf("returned to %d\n", wins.cur_win);
  std::fflush(stdout);
  MACIBM_finishup(0);
  return 0;
}

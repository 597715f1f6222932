// Helpers shared by the widget tests that run under Xvfb in the test's own process.
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <string>
#include <utility>
#include <vector>

#include "cons.h"
#include "harness/test_env.h"
#include "hl_event.h"

// Puts letters on unused keycodes (lower case, upper case), as a German or Russian layout has
// them. NOTE: xdotool types a letter missing from the keymap by binding it to a spare keycode and
// unbinding it right after the release; a client that reads the event after the unbinding (Xlib
// refreshes its keymap as soon as the mapping event is read) finds no keysym for the key. Real
// layouts do not change under the typist, so the test gives the server the letters up front.
inline void add_letters(Display* d, const std::vector<std::pair<KeySym, KeySym>>& letters) {
  int lo = 0, hi = 0, per = 0;
  XDisplayKeycodes(d, &lo, &hi);
  KeySym* map = XGetKeyboardMapping(d, (KeyCode)lo, hi - lo + 1, &per);
  size_t next = 0;
  for (int kc = lo; kc <= hi && next < letters.size(); ++kc) {
    bool unused = true;
    for (int j = 0; j < per; ++j) unused = unused && map[(kc - lo) * per + j] == NoSymbol;
    if (!unused) continue;
    KeySym pair[2] = {letters[next].first, letters[next].second};
    XChangeKeyboardMapping(d, kc, 2, pair, 1);
    ++next;
  }
  XFree(map);
  XSync(d, False);
  for (int i = 0; i < 5; ++i) MACIBM_event_proc();
  ASSERT_EQ(next, letters.size()) << "not enough unused keycodes";
}

// Saves the program's window as NAME.png in the build folder; WORK_DIR (ending in '/') holds the
// raw dump on the way.
inline void screenshot(const std::string& work_dir, const std::string& name) {
  std::string xwd = work_dir + name + ".xwd";
  std::string png = vt_binary_dir() + "/" + name + ".png";
  vt_sh("xwd -silent -id " + std::to_string(cons.windows[0]) + " -out '" + xwd +
        "' && convert '" + xwd + "' '" + png + "'");
}

// xdotool running beside the frame loop, so that every key it sends is read by a frame while
// the keyboard mapping it sets up for that key is still in place. The tool is reaped when the
// helper goes.
struct xdo {
  pid_t pid = -1;
  explicit xdo(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0) pid = -1;
  }
  bool running() {
    if (pid < 0) return false;
    int st = 0;
    if (waitpid(pid, &st, WNOHANG) == pid) pid = -1;
    return pid >= 0;
  }
  ~xdo() {
    if (pid > 0) waitpid(pid, nullptr, 0);
  }
};

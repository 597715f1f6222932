#pragma once
// Drives the real installer program as a user would: starts it with a HOME of its own, finds its
// window, clicks and types through XTest, and follows the program's log, where the wizard writes
// every page it shows and every question it asks. Used by the end-to-end tests and the wizard
// benchmark. Header-only; link Xlib and libXtst. Every wait is a bounded number of looks.
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app_window.h"

class wizard_driver {
 public:
  // home and cwd are folders with a trailing '/'.
  wizard_driver(std::string program, std::string home, std::string cwd)
      : program_(std::move(program)), home_(std::move(home)), cwd_(std::move(cwd)) {}
  ~wizard_driver() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (d_) XCloseDisplay(d_);
  }

  // Starts the program with the arguments (output to out_file) and waits for its window.
  // False when the display cannot be opened or no window appears while the program runs.
  bool start(const std::vector<std::string>& args, const std::string& out_file) {
    d_ = XOpenDisplay(nullptr);
    if (!d_) return false;
    pid_ = fork();
    if (pid_ == 0) {
      std::string h = home_.substr(0, home_.size() - 1);
      setenv("HOME", h.c_str(), 1);
      unsetenv("LANG");
      unsetenv("LC_ALL");
      unsetenv("LC_MESSAGES");
      if (chdir(cwd_.c_str()) != 0) _exit(126);
      FILE* o = fopen(out_file.c_str(), "w");
      if (o) {
        dup2(fileno(o), 1);
        dup2(fileno(o), 2);
      }
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(program_.c_str()));
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program_.c_str(), argv.data());
      _exit(127);
    }
    for (int i = 0; i < 4000 && running(); ++i) {
      if ((win_ = find_window())) return true;
      usleep(50000);
    }
    return false;
  }

  // True while the program runs.
  bool running() {
    if (pid_ <= 0) return false;
    int st;
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      pid_ = -1;
      return false;
    }
    return true;
  }
  // Waits for the program to end (bounded); its exit status, or -1 when it did not end.
  int wait_exit() {
    for (int i = 0; i < 6000 && running(); ++i) usleep(50000);
    return pid_ > 0 ? -1 : status_;
  }

  std::string log_path() const { return home_ + "Vantrel Installer Log.txt"; }
  std::string log() const {
    std::ifstream f(log_path(), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  // Waits until the log holds needle after what earlier waits consumed; returns its whole line,
  // or "" when it never came (the program ended, or the looks ran out).
  std::string wait_for(const std::string& needle, int looks = 6000) {
    for (int i = 0; i < looks; ++i) {
      std::string l = log();
      size_t p = l.find(needle, seen_);
      if (p != std::string::npos) {
        size_t b = l.rfind('\n', p);
        b = b == std::string::npos ? 0 : b + 1;
        size_t e = l.find('\n', p);
        if (e == std::string::npos) e = l.size();
        seen_ = e;
        return l.substr(b, e - b);
      }
      if (!running()) break;
      usleep(50000);
    }
    return "";
  }
  // Where the next wait starts: the end of what the log holds now.
  void skip_log() { seen_ = log().size(); }

  // A press and release at (x, y) in UI units of the 800 x 600 window (y up).
  void click(float x, float y) {
    int rx, ry;
    Window child;
    XTranslateCoordinates(d_, win_, DefaultRootWindow(d_), (int)x, 600 - (int)y, &rx, &ry,
                          &child);
    // A frame between the events, as a hand would leave: widgets act on the press of a frame,
    // and two presses in one frame would count as one.
    XTestFakeMotionEvent(d_, DefaultScreen(d_), rx, ry, 0);
    XSync(d_, False);
    usleep(40000);
    XTestFakeButtonEvent(d_, 1, True, 0);
    XSync(d_, False);
    usleep(60000);
    XTestFakeButtonEvent(d_, 1, False, 0);
    XSync(d_, False);
    usleep(40000);
  }
  // A click at (x, y) of a dialog sub-window of w x h units, centred in the window.
  void click_in_box(float w, float h, float x, float y) {
    click((float)(int)((800 - w) / 2 + 0.5f) + x, (float)(int)((600 - h) / 2 + 0.5f) + y);
  }
  void key(KeySym sym, bool shift = false) {
    KeyCode k = XKeysymToKeycode(d_, sym), s = XKeysymToKeycode(d_, XK_Shift_L);
    if (shift) XTestFakeKeyEvent(d_, s, True, 0);
    XTestFakeKeyEvent(d_, k, True, 0);
    XTestFakeKeyEvent(d_, k, False, 0);
    if (shift) XTestFakeKeyEvent(d_, s, False, 0);
    XSync(d_, False);
    usleep(40000);
  }
  // Types letters, digits and blanks as key presses into the window under the pointer.
  void type(const std::string& text) {
    for (char c : text) {
      if (c == ' ')
        key(XK_space);
      else if (c >= 'A' && c <= 'Z')
        key(XStringToKeysym(std::string(1, (char)(c - 'A' + 'a')).c_str()), true);
      else
        key(XStringToKeysym(std::string(1, c).c_str()));
    }
  }
  // As the user closing the window.
  void close_window() { send_close_request(d_, win_); }
  // Saves the window as a PNG (xwd and convert).
  bool shot(const std::string& png) {
    std::string x = png + ".xwd";
    std::string cmd = "xwd -id " + std::to_string(win_) + " -silent -out '" + x +
                      "' && convert '" + x + "' '" + png + "'; rm -f '" + x + "'";
    return system(cmd.c_str()) == 0;
  }

  // The wizard's right-hand picture button (CONTINUE, or QUIT on a finish page).
  void press_continue() { click(720, 23); }
  // A cell (column from 180 W, row from 90 S) of the world map.
  void click_tile(int column, int row) { click(248 + 14 * column + 7, 150 + 14 * row + 7); }

 private:
  Window find_window() { return find_app_window(d_); }

  std::string program_, home_, cwd_;
  Display* d_ = nullptr;
  Window win_ = 0;
  pid_t pid_ = -1;
  int status_ = -1;
  size_t seen_ = 0;
};

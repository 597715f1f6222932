#pragma once
// Drives the real installer program as a user would: starts it with a HOME of its own, finds its
// window, clicks and types through XTest, looks at the screen, and follows the program's log,
// where the wizard writes every page it shows and every question it asks. The one driver of the
// end-to-end tests (through tests/harness/program_user.h, which adds their failure reports) and
// of the wizard benchmark. Header-only; link Xlib, libXtst and the installer (for the wizard's
// button geometry and the dialogs' sizes). Every wait is a bounded number of looks.
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app_window.h"
#include "wins.h"
#include "wizard.h"
#include "world_map.h"

extern char** environ;

class wizard_driver {
 public:
  // home is a folder with a trailing '/'; lang is the interface language's index (0 English),
  // which sizes the wizard's picture buttons.
  explicit wizard_driver(std::string home, int lang = 0) : home_(std::move(home)), lang_(lang) {}
  // A program still running is asked to close, as a window manager would, and given a while to
  // end before it is killed.
  virtual ~wizard_driver() {
    if (running()) {
      close_window();
      for (int i = 0; i < 400 && running(); ++i) usleep(50000);
      if (running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
      }
    }
    if (!out_owned_.empty()) unlink(out_owned_.c_str());
    if (d_) XCloseDisplay(d_);
  }
  wizard_driver(const wizard_driver&) = delete;
  wizard_driver& operator=(const wizard_driver&) = delete;

  // Starts argv (argv[0] the program's path) in cwd (default: home) with HOME set to home, the
  // locale variables unset, stdin from /dev/null, stdout and stderr to out_file (default: a file
  // of the driver's own), then the entries of env ("K=V" sets, "K=" unsets). Waits for the
  // window; false when the display cannot be opened or no window appears while the program runs.
  bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
             const std::string& cwd = "", const std::string& out_file = "") {
    if (argv.empty() || pid_ > 0) return false;
    if (!d_ && !(d_ = XOpenDisplay(nullptr))) return false;
    out_ = out_file;
    if (out_.empty()) {
      char name[] = "/tmp/vt_program_output.XXXXXX";
      int fd = mkstemp(name);
      if (fd < 0) return false;
      close(fd);
      out_ = out_owned_ = name;
    }
    // Everything the child needs is made before the fork: a child of a process with threads may
    // only call async-signal-safe functions.
    std::vector<std::string> vars = environment(env);
    std::vector<char*> envp, args;
    for (std::string& v : vars) envp.push_back(&v[0]);
    envp.push_back(nullptr);
    std::vector<std::string> av = argv;
    if (av[0].find('/') != std::string::npos && av[0][0] != '/') {
      char real[PATH_MAX];
      if (realpath(av[0].c_str(), real)) av[0] = real;
    }
    for (std::string& a : av) args.push_back(&a[0]);
    args.push_back(nullptr);
    const std::string dir = cwd.empty() ? home_ : cwd;
    // Windows of programs started before (a second installer beside a first) are not this one's.
    const std::vector<Window> others = app_windows(d_);
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      int in = open("/dev/null", O_RDONLY);
      int out = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in >= 0) dup2(in, 0);
      if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
      }
      if (chdir(dir.c_str()) != 0) _exit(126);
      execve(args[0], args.data(), envp.data());
      _exit(127);
    }
    for (int i = 0; i < 4000 && running(); ++i) {
      if ((win_ = find_app_window(d_, others))) break;
      usleep(50000);
    }
    if (!win_) return false;
    Window child;
    XTranslateCoordinates(d_, win_, DefaultRootWindow(d_), 0, 0, &wx_, &wy_, &child);
    return true;
  }

  // True while the program runs.
  bool running() {
    if (pid_ <= 0) return false;
    int st;
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      pid_ = -1;
      return false;
    }
    return true;
  }
  // Waits for the program to end (bounded); its exit status (128 + signal when killed), or -1
  // when it did not end.
  int wait_exit(int looks = 6000) {
    for (int i = 0; i < looks && running(); ++i) usleep(50000);
    return pid_ > 0 ? -1 : status_;
  }
  // The program's process id while it runs, else -1.
  pid_t pid() { return running() ? pid_ : -1; }
  // Sends a signal to the program (SIGKILL as a crash, SIGTERM as a logout); nothing when it
  // does not run.
  void send_signal(int sig) {
    if (running()) kill(pid_, sig);
  }
  // What the program wrote to stdout and stderr.
  std::string output() const { return read_file(out_); }

  // ---- The log --------------------------------------------------------------------------------

  std::string log_path() const { return home_ + "Vantrel Installer Log.txt"; }
  std::string log() const { return read_file(log_path()); }

  // Waits until the log holds needle after the read mark and moves the mark just past it, so a
  // following wait may find its text later in the same line. A program that ended gets one more
  // look. False when it never came.
  bool wait_log(const std::string& needle, int looks = 1200) {
    return wait_needle(needle, looks, false) != std::string::npos;
  }
  // As wait_log, but returns the whole line that holds needle ("" when it never came) and moves
  // the mark to the line's end, so the next wait looks at later lines only.
  std::string wait_line(const std::string& needle, int looks = 6000) {
    size_t b = wait_needle(needle, looks, true);
    if (b == std::string::npos) return "";
    return log().substr(b, mark_ - b);
  }
  // Where the next wait starts: the end of what the log holds now.
  void skip_log() { mark_ = log().size(); }
  // The log from the read mark on, at most max bytes (for failure reports).
  std::string log_after_mark(size_t max = 4000) const {
    std::string l = log();
    return mark_ < l.size() ? l.substr(mark_, max) : std::string();
  }

  // The last disk-space text of the log as its one line, and its needed size ("56 KB"; the free
  // space beside it moves with whatever else the machine writes, so only the need is compared).
  std::string disk_line() const {
    std::string l = log();
    size_t p = l.rfind("\nDisk space: ");
    if (p == std::string::npos) return "";
    return l.substr(p + 1, l.find('\n', p + 1) - p - 1);
  }
  // The needed size: the value of the block's third row, whatever the language.
  std::string disk_need() const {
    std::string l = disk_line();
    size_t p = l.find(": ");
    for (int row = 0; row < 2 && p != std::string::npos; ++row)
      if ((p = l.find("\\n", p)) != std::string::npos) p += 2;
    if (p == std::string::npos) return "";
    const std::string third = l.substr(p, l.find("\\n", p) - p);
    const size_t colon = third.rfind(": ");
    return colon == std::string::npos ? "" : third.substr(colon + 2);
  }

  // ---- Mouse and keyboard ---------------------------------------------------------------------

  // A press and release at a point of the wizard's design area (UI units, y up from the window's
  // bottom). A frame passes between the events, as a hand would leave them: widgets act on the
  // press of a frame, and two presses in one frame would count as one.
  void click(float ux, float uy) {
    move(ux, uy);
    click_here();
  }
  // A press and release where the pointer stands, without moving it (as the second click of a
  // double-click).
  void click_here() {
    XTestFakeButtonEvent(d_, 1, True, 0);
    XSync(d_, False);
    usleep(120000);
    XTestFakeButtonEvent(d_, 1, False, 0);
    XSync(d_, False);
    usleep(100000);
  }
  void move(float ux, float uy) {
    XTestFakeMotionEvent(d_, DefaultScreen(d_), wx_ + (int)ux, wy_ + 600 - (int)uy, 0);
    XSync(d_, False);
    usleep(60000);
  }
  // Wheel steps with the pointer at a point: towards a list's start for steps > 0 (button 4),
  // towards its end for steps < 0 (button 5).
  void wheel(float ux, float uy, int steps) {
    move(ux, uy);
    const unsigned button = steps > 0 ? 4 : 5;
    for (int i = 0; i < (steps > 0 ? steps : -steps); ++i) {
      XTestFakeButtonEvent(d_, button, True, 0);
      XSync(d_, False);
      usleep(30000);
      XTestFakeButtonEvent(d_, button, False, 0);
      XSync(d_, False);
      usleep(60000);
    }
  }
  // A click at a point of a dialog of w x h units, which stands centred in the window.
  void click_in_box(float w, float h, float x, float y) {
    click(std::round((800 - w) / 2) + x, std::round((600 - h) / 2) + y);
  }
  // A click at a point of a sub-window: the main screen (0) or one of the system's dialogs.
  void click_in(int sub_window, float x, float y) {
    float w = 800, h = 600;
    if (sub_window) wins_dialog_size(sub_window, &w, &h, nullptr);
    click_in_box(w, h, x, y);
  }

  // The wizard's picture buttons, drawn at the bottom in the interface language.
  void click_picture(float x, float y, int picture, int align) {
    picture_box b = interface_rect_box(x, y, picture, align, lang_);
    click((b.left + b.right) / 2, (b.bottom + b.top) / 2);
  }
  void click_continue() { click_picture(770, 12, pic_continue, -1); }
  void click_go_back() {
    picture_box c = interface_rect_box(770, 12, pic_continue, -1, lang_);
    click_picture(760.0f - c.bg_width, 12, pic_go_back, -1);
  }
  // QUIT on the left, and QUIT where CONTINUE stands (the finish pages).
  void click_quit() { click_picture(30, 12, pic_quit, 1); }
  void click_quit_right() { click_picture(770, 12, pic_quit, -1); }
  // The wizard's choice button i (the main menu's rows from the top).
  void click_choice(int i) { click(500, 350 - 25.0f * i); }
  // The world map: its two buttons, and a cell (column from 180 W, row from 90 S; 10 degrees).
  void click_select_none() { click_picture(770, 122, pic_select_none, -1); }
  void click_select_all() {
    picture_box n = interface_rect_box(770, 122, pic_select_none, -1, lang_);
    click_picture(765.0f - n.bg_width, 122, pic_select_all, -1);
  }
  void click_tile(int column, int row) {
    click(kMapLeft + kMapCell * (column + 0.5f), kMapBottom + kMapCell * (row + 0.5f));
  }

  void key(KeySym sym, bool shift = false) {
    KeyCode shift_code = XKeysymToKeycode(d_, XK_Shift_L);
    if (shift) XTestFakeKeyEvent(d_, shift_code, True, 0);
    XTestFakeKeyEvent(d_, XKeysymToKeycode(d_, sym), True, 0);
    XSync(d_, False);
    usleep(30000);
    XTestFakeKeyEvent(d_, XKeysymToKeycode(d_, sym), False, 0);
    if (shift) XTestFakeKeyEvent(d_, shift_code, False, 0);
    XSync(d_, False);
    usleep(60000);
  }
  // Letters, digits, blanks, "." and "_" (on the US layout of Xvfb) as key presses into the
  // window under the pointer.
  void type(const std::string& text) {
    for (char c : text) {
      if (c == ' ') key(XK_space);
      else if (c == '.') key(XK_period);
      else if (c == '_') key(XK_minus, true);
      else if (c >= 'A' && c <= 'Z')
        key(XStringToKeysym(std::string(1, (char)(c - 'A' + 'a')).c_str()), true);
      else key(XStringToKeysym(std::string(1, c).c_str()));
    }
  }
  void backspace(int n) {
    for (int i = 0; i < n; ++i) key(XK_BackSpace);
  }

  // As the user closing the window.
  void close_window() {
    if (d_ && win_) send_close_request(d_, win_);
  }

  // ---- The screen -----------------------------------------------------------------------------

  // Saves the window as a PNG (xwd and convert), once the frame after the last change has
  // reached the screen.
  bool shot(const std::string& png) {
    usleep(200000);
    std::string xwd = png + ".xwd";
    return shell("xwd -root -silent -out '" + xwd + "' && convert '" + xwd + "' -crop 800x600+" +
                 std::to_string(wx_) + "+" + std::to_string(wy_) + " +repage '" + png +
                 "'; s=$?; rm -f '" + xwd + "'; exit $s") == 0;
  }
  // The window's pixels as the screen shows them, 800 x 600 RGB bytes from the top left ("" on
  // failure).
  std::string window_rgb() {
    char dir[] = "/tmp/vt_window.XXXXXX";
    if (!mkdtemp(dir)) return "";
    std::string d = dir, xwd = d + "/w.xwd", rgb = d + "/w.rgb";
    std::string b;
    if (shell("xwd -root -silent -out '" + xwd + "' && convert '" + xwd + "' -crop 800x600+" +
              std::to_string(wx_) + "+" + std::to_string(wy_) + " -depth 8 'rgb:" + rgb + "'") == 0)
      b = read_file(rgb);
    shell("rm -rf '" + d + "'");
    return b.size() == 800u * 600u * 3u ? b : std::string();
  }
  // The colour of the window's pixel at a point of the design area, as "r,g,b" ("" on failure).
  std::string pixel(float ux, float uy) {
    char dir[] = "/tmp/vt_pixel.XXXXXX";
    if (!mkdtemp(dir)) return "";
    std::string d = dir, xwd = d + "/p.xwd", rgb = d + "/p.rgb";
    int x = wx_ + (int)ux, y = wy_ + 600 - (int)uy;
    std::string b;
    if (shell("xwd -root -silent -out '" + xwd + "' && convert '" + xwd + "' -crop 1x1+" +
              std::to_string(x) + "+" + std::to_string(y) + " -depth 8 'rgb:" + rgb + "'") == 0)
      b = read_file(rgb);
    shell("rm -rf '" + d + "'");
    if (b.size() != 3) return "";
    return std::to_string((unsigned char)b[0]) + "," + std::to_string((unsigned char)b[1]) + "," +
           std::to_string((unsigned char)b[2]);
  }
  // Waits until the pixel at a point is no longer `was` (a dialog came up over it, a tile
  // changed); bounded.
  bool wait_pixel_change(float ux, float uy, const std::string& was, int looks = 400) {
    for (int i = 0; i < looks && running(); ++i) {
      std::string now = pixel(ux, uy);
      if (!now.empty() && now != was) return true;
      usleep(50000);
    }
    return false;
  }

  const std::string& home() const { return home_; }
  // The program's window (0 before start found it).
  Window window() const { return win_; }

 private:
  static std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  static int shell(const std::string& command) {
    int st = system(command.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128;
  }

  // This process's environment with HOME, the locale variables and the caller's entries applied.
  std::vector<std::string> environment(const std::vector<std::string>& extra) const {
    std::vector<std::string> changes = {"HOME=" + home_.substr(0, home_.size() - 1), "LANG=",
                                        "LC_ALL=", "LC_MESSAGES="};
    changes.insert(changes.end(), extra.begin(), extra.end());
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) vars.push_back(*e);
    for (const std::string& c : changes) {
      size_t eq = c.find('=');
      if (eq == std::string::npos) continue;
      std::string key = c.substr(0, eq + 1);
      for (size_t i = 0; i < vars.size();)
        if (vars[i].compare(0, key.size(), key) == 0) vars.erase(vars.begin() + i);
        else ++i;
      if (eq + 1 < c.size()) vars.push_back(c);
    }
    return vars;
  }

  // The position of needle's line (with_line) or of needle, npos when it never came; the mark
  // moves past the line or past the needle.
  size_t wait_needle(const std::string& needle, int looks, bool with_line) {
    for (int i = 0; i < looks; ++i) {
      bool ended = !running();
      std::string l = log();
      size_t p = l.find(needle, mark_);
      if (p != std::string::npos) {
        if (!with_line) {
          mark_ = p + needle.size();
          return p;
        }
        size_t b = l.rfind('\n', p);
        b = b == std::string::npos ? 0 : b + 1;
        size_t e = l.find('\n', p);
        mark_ = e == std::string::npos ? l.size() : e;
        return b;
      }
      if (ended) break;
      usleep(50000);
    }
    return std::string::npos;
  }

  std::string home_;
  int lang_;
  Display* d_ = nullptr;
  Window win_ = 0;
  int wx_ = 0, wy_ = 0;
  pid_t pid_ = -1;
  int status_ = -1;
  std::string out_, out_owned_;
  size_t mark_ = 0;
};

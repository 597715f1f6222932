// The whole key path under Xvfb, driven from outside by xdotool as a user's keyboard would be:
// X key events -> translation -> focus ring -> the focused receiver's queue, in the real frame
// pump. Two receivers stand where text fields would (same mask, same queue protocol): typed
// ASCII and non-ASCII text arrives as the right characters, Tab and Shift+Tab move the focus,
// Escape dismisses a notice alert without any key reaching a receiver, and Return with nothing
// focused is the frame's return_hit.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <string>
#include <vector>

#include "harness/test_env.h"
#include "butn_focus.h"
#include "cons.h"
#include "hl_alert.h"
#include "hl_event.h"
#include "hl_init.h"
#include "hl_types.h"
#include "keys.h"
#include "wins.h"
#include "x_test_helpers.h"

extern char** environ;

namespace {

void append_utf8(std::string& s, int cp) {
  if (cp < 0x80) {
    s += (char)cp;
  } else if (cp < 0x800) {
    s += (char)(0xC0 | (cp >> 6));
    s += (char)(0x80 | (cp & 0x3F));
  } else {
    s += (char)(0xE0 | (cp >> 12));
    s += (char)(0x80 | ((cp >> 6) & 0x3F));
    s += (char)(0x80 | (cp & 0x3F));
  }
}

// The queue of the receivers' kind, shared by both as a widget kind's queue is.
int q_ch[focus_queue_size], q_vk[focus_queue_size], q_fl[focus_queue_size], q_id[focus_queue_size];
int q_count = 0;

struct receiver {
  float x, y;
  std::string text;   // characters of the presses that reached it, as UTF-8
  int id() const { return (int)y + 8192 * (int)x; }
  void draw() {
    BTN_register_focus(id(), q_ch, q_vk, q_fl, q_id, &q_count, focus_queue_size,
                       focus_mask_text_field, 0);
    for (int i = 0; i < q_count; ++i) {
      if (q_id[i] != id()) continue;
      if (q_fl[i] & zorb_DownFlag) append_utf8(text, q_ch[i]);
      q_id[i] = 0;
    }
  }
};

receiver first{120, 400, ""}, second{120, 300, ""};
int frames_with_return = 0;
bool draw_receivers = true;

}  // namespace

void APP_update() {
  if (return_hit) ++frames_with_return;
  if (!draw_receivers) return;
  first.draw();
  second.draw();
  // Both have used their entries: the kind's queue is empty again.
  bool left = false;
  for (int i = 0; i < q_count; ++i) left = left || q_id[i] != 0;
  if (!left) q_count = 0;
}

namespace {

vt_temp_dir* g_home = nullptr;

class KeysWindowEnv : public ::testing::Environment {
 public:
  void SetUp() override {
    g_home = new vt_temp_dir("home");
    vt_set_home(g_home->path);
    const char* argv[] = {"test_keys_window", "--lang=en"};
    MACIBM_init(2, argv);
    ASSERT_NE(cons.windows[0], 0u);
    MACIBM_event_proc();
    XSetInputFocus(cons.display, cons.windows[0], RevertToParent, CurrentTime);
    XSync(cons.display, False);
  }
};
const auto* env = ::testing::AddGlobalTestEnvironment(new KeysWindowEnv);

pid_t start_xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> all = {"xdotool"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

// Runs xdotool while the program keeps drawing frames (it must, to take the keys), then a few
// frames more for the events still queued. False when xdotool failed or did not end in time.
bool xdotool(const std::vector<std::string>& args) {
  pid_t pid = start_xdotool(args);
  if (pid < 0) return false;
  int status = -1;
  bool ended = false;
  for (int i = 0; i < 3000 && !ended; ++i) {
    MACIBM_event_proc();
    ended = waitpid(pid, &status, WNOHANG) == pid;
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
  }
  XSync(cons.display, False);
  for (int i = 0; i < 10; ++i) MACIBM_event_proc();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(KeysWindow, TypedTextReachesTheFocusedReceiver) {
  add_letters(cons.display, {{XK_udiaeresis, XK_Udiaeresis},
                             {XK_idiaeresis, XK_Idiaeresis},
                             {XK_oslash, XK_Oslash},
                             {XK_eacute, XK_Eacute},
                             {XK_EuroSign, XK_EuroSign},
                             {XK_Cyrillic_zhe, XK_Cyrillic_ZHE},
                             {XK_Cyrillic_u, XK_Cyrillic_U},
                             {XK_Cyrillic_ka, XK_Cyrillic_KA},
                             {XK_Cyrillic_es, XK_Cyrillic_ES},
                             {XK_Cyrillic_hardsign, XK_Cyrillic_HARDSIGN},
                             {XK_Cyrillic_ie, XK_Cyrillic_IE},
                             {XK_Cyrillic_el, XK_Cyrillic_EL},
                             {XK_Cyrillic_io, XK_Cyrillic_IO},
                             {XK_Cyrillic_i, XK_Cyrillic_I},
                             {XK_Cyrillic_a, XK_Cyrillic_A}});

  ASSERT_TRUE(xdotool({"key", "Tab"}));
  EXPECT_EQ(focus_id, first.id()) << "Tab with nothing focused: the first of the ring";

  ASSERT_TRUE(xdotool({"type", "--delay", "20", "Hello, World 42!"}));
  EXPECT_EQ(first.text, "Hello, World 42!");
  EXPECT_EQ(second.text, "");

  first.text.clear();
  ASSERT_TRUE(xdotool({"type", "--delay", "20", "Ünïcødé € ÜNÏCØDÉ"}));
  EXPECT_EQ(first.text, "Ünïcødé € ÜNÏCØDÉ");

  ASSERT_TRUE(xdotool({"key", "Tab"}));
  EXPECT_EQ(focus_id, second.id());
  ASSERT_TRUE(xdotool({"type", "--delay", "20", "Жук съел ёжика"}));
  EXPECT_EQ(second.text, "Жук съел ёжика");

  ASSERT_TRUE(xdotool({"key", "shift+Tab"}));
  EXPECT_EQ(focus_id, first.id());
  first.text.clear();
  // Keypad digits type digits whether Num Lock is on or not.
  ASSERT_TRUE(xdotool({"key", "KP_5", "KP_Home", "x"}));
  EXPECT_EQ(first.text, "57x");
  EXPECT_EQ(q_count, 0);
}

TEST(KeysWindow, ReturnWithNothingFocusedIsTheFramesHit) {
  BTN_unfocus_any();
  frames_with_return = 0;
  ASSERT_TRUE(xdotool({"key", "Return"}));
  EXPECT_EQ(frames_with_return, 1) << "one frame sees the hit, then the pump clears it";
  // With a receiver focused, Return still reaches the frame; the receiver gets nothing.
  ASSERT_TRUE(xdotool({"key", "Tab"}));
  first.text.clear();
  ASSERT_TRUE(xdotool({"key", "Return", "KP_Enter"}));
  EXPECT_EQ(frames_with_return, 2) << "keypad Enter sets no hit";
  EXPECT_EQ(first.text, "");
  EXPECT_EQ(keys.last_key, ZORB_VK_NUMPAD_ENT);
}

TEST(KeysWindow, EscapeDismissesANoticeAndNoReceiverGetsKeysMeanwhile) {
  ASSERT_TRUE(xdotool({"key", "Tab"}));
  ASSERT_NE(focus_id, 0);
  first.text.clear();
  second.text.clear();
  // Keys typed while the alert box runs its own frames reach no receiver.
  pid_t pid = start_xdotool({"sleep", "0.3", "type", "--delay", "20", "ab"});
  ASSERT_GT(pid, 0);
  pid_t esc = start_xdotool({"sleep", "0.8", "key", "Escape"});
  ASSERT_GT(esc, 0);
  // A box that never goes away fails the test instead of hanging it.
  alarm(60);
  MACIBM_alert(0, "A notice", "dismissed by Escape", "-", "-", t_notice);
  alarm(0);
  int status;
  waitpid(pid, &status, 0);
  waitpid(esc, &status, 0);
  EXPECT_EQ(wins.cur_win, 0);
  for (int i = 0; i < 10; ++i) MACIBM_event_proc();
  EXPECT_EQ(first.text, "");
  EXPECT_EQ(second.text, "");
  EXPECT_EQ(q_count, 0);
}

}  // namespace

namespace {

TEST(KeysWindow, PressAndSubWindowRules) {
  // A mouse press anywhere clears the focus before the frame's widgets run; a receiver that does
  // not take the press is left unfocused.
  ASSERT_TRUE(xdotool({"key", "Tab"}));
  ASSERT_EQ(focus_id, first.id());
  const std::string win = std::to_string(cons.windows[0]);
  ASSERT_TRUE(xdotool({"mousemove", "--window", win, "700", "50", "click", "1"}));
  EXPECT_EQ(focus_id, 0);

  // In an ordinary sub-window an Escape that no widget takes closes it, and goes no further.
  wins.start_win(5);
  MACIBM_event_proc();
  // (Its release then arrives on the main screen, as any release does.)
  mnw.last_char = 0;
  ASSERT_TRUE(xdotool({"key", "Escape"}));
  EXPECT_EQ(wins.cur_win, 0);
  EXPECT_EQ(mnw.last_char, 0) << "the press stopped at the sub-window";
  ASSERT_TRUE(xdotool({"key", "Escape"}));
  EXPECT_EQ(mnw.last_char, 27) << "on the main screen the press goes on";
  EXPECT_EQ(keys.last_key, ZORB_VK_ESCAPE);
}

}  // namespace

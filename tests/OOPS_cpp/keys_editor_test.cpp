// The key-binding editor without a window, drawn into a 1024 x 768 sub-window as its own window
// shows it: presses on the list's rows select bindings, a key of the frame is assigned (and taken
// from any other binding), the group and command radio buttons choose the command, bindings are
// added, deleted and scrolled.
#include <algorithm>

#include "OOPS_cpp/widget_fixture.h"
#include "butn_focus.h"
#include "OGL_extensions.h"
#include "cmnd.h"
#include "keys.h"

#include <X11/keysym.h>

namespace {

struct KeysEditor : widget_test {
  void SetUp() override {
    widget_test::SetUp();
    wins.swin_dx = 1024;
    wins.swin_dy = 768;
    keys.bindings.clear();
    keys.keys_io(0);
    key_edit = -1;
    k_cen = 0;
    wx1 = 385;
    focus_id = 0;
    // The path field draws its text itself: its glyph textures need a size limit (no GL runs).
    glExt.max_tex_size = 4096;
  }
  // One frame of the editor; a key pressed in it is (vkey, flags).
  void frame(int vkey = 0, int flags = 0) {
    mnw.key_hit_now = vkey != 0;
    if (vkey) {
      // The press, then its release after Shift was let go, in the same frame.
      keys.route_key(vkey, flags | 8, 0);
      keys.route_key(vkey, 16, 0);
    }
    BTN_begin_focus_ring();
    keys.keys_wind(0);
    next_frame();
    mnw.key_hit_now = 0;
  }
  void click(float x, float y) {
    press(x, y);
    frame();
  }
  // The press point of the list row showing binding i.
  void click_row(int i) { click(78, 689.0f - 20 * (i - k_cen)); }
  // The texts of the last frame drawn (kept by drawing one more without input).
  std::vector<std::string> shown() {
    BTN_begin_focus_ring();
    keys.keys_wind(0);
    std::vector<std::string> t = texts();
    ops.clear();
    return t;
  }
  static bool has(const std::vector<std::string>& t, const std::string& s) {
    return std::find(t.begin(), t.end(), s) != t.end();
  }
  int bound(const char* path) { return cmnd.get_cmnd_by_name(path); }
  int index_of(const char* path) {
    for (size_t i = 0; i < keys.bindings.size(); ++i)
      if (keys.bindings[i].cmnd == bound(path)) return (int)i;
    return -1;
  }
};

TEST_F(KeysEditor, AssigningMovesACombinationFromAnotherBinding) {
  std::vector<std::string> t = shown();
  EXPECT_TRUE(has(t, "SHIFT R")) << "rot_up_fast starts on Shift+R";
  EXPECT_TRUE(has(t, "general/rot_up_fast"));
  // Select rot_right (E) and press Shift+R.
  const int e = index_of("sim/general/rot_right");
  ASSERT_GE(e, 0);
  click_row(e);
  EXPECT_EQ(key_edit, e);
  frame(ZORB_VK_R, 1);
  EXPECT_EQ(keys.bindings[e].vkey, ZORB_VK_R);
  EXPECT_EQ(keys.bindings[e].flags, 1);
  EXPECT_EQ(keys.key_bound_to(ZORB_VK_R, 1), bound("sim/general/rot_right"));
  // rot_up_fast lost it and shows "<NONE>"; nothing else holds Shift+R.
  const key_binding& fast = keys.bindings[index_of("sim/general/rot_up_fast")];
  EXPECT_EQ(fast.vkey, 0);
  EXPECT_EQ(fast.flags, 0);
  t = shown();
  EXPECT_TRUE(has(t, "<NONE>"));
  EXPECT_EQ(std::count(t.begin(), t.end(), "SHIFT R"), 1);
  // A second click on the selected row clears the selection; a key then assigns nothing.
  click_row(e);
  EXPECT_EQ(key_edit, -1);
  frame(ZORB_VK_Q, 4);
  EXPECT_EQ(keys.key_bound_to(ZORB_VK_Q, 4), 0);
  // While a text field has the keyboard, a key pressed in the frame is its typing: nothing is
  // assigned.
  click_row(3);
  const key_binding before = keys.bindings[3];
  focus_id = 12345;
  mnw.key_hit_now = 1;
  BTN_begin_focus_ring();
  keys.keys_wind(0);
  EXPECT_EQ(keys.bindings[3].vkey, before.vkey);
  EXPECT_EQ(keys.bindings[3].flags, before.flags);
}

// Caps Lock, Num Lock and Scroll Lock mark the frame's key press, but the key layer drops them:
// they assign nothing, neither the key pressed before them nor "no key", and take no key away.
TEST_F(KeysEditor, LockKeysAssignNothing) {
  const int e = index_of("sim/general/rot_right");
  const int fast = index_of("sim/general/rot_up_fast");
  ASSERT_GE(e, 0);
  ASSERT_GE(fast, 0);
  const std::vector<key_binding> seeded = keys.bindings;
  auto lock_frame = [&](KeySym sym) {
    raw_key_event ev{66, sym, sym, 0, 1, 0, 0, 0};
    int v, f, c;
    EXPECT_EQ(keys.translate_key(ev, v, f, c), 0) << "a lock key is no key event";
    mnw.key_hit_now = 1;  // the event pump marks every press that is not Shift, Control or Alt
    BTN_begin_focus_ring();
    keys.keys_wind(0);
    next_frame();
    mnw.key_hit_now = 0;
  };
  // Before any key was pressed in the editor.
  click_row(e);
  ASSERT_EQ(key_edit, e);
  for (KeySym s : {XK_Caps_Lock, XK_Num_Lock, XK_Scroll_Lock}) lock_frame(s);
  EXPECT_EQ(keys.bindings[e].vkey, seeded[e].vkey);
  EXPECT_EQ(keys.bindings[e].flags, seeded[e].flags);
  // After Shift+R went to this binding, a lock key leaves it there and gives nothing back.
  frame(ZORB_VK_R, 1);
  ASSERT_EQ(keys.bindings[e].vkey, ZORB_VK_R);
  const int other = index_of("sim/general/left");
  ASSERT_GE(other, 0);
  click_row(other);
  ASSERT_EQ(key_edit, other);
  for (KeySym s : {XK_Caps_Lock, XK_Num_Lock, XK_Scroll_Lock}) lock_frame(s);
  EXPECT_EQ(keys.bindings[other].vkey, seeded[other].vkey);
  EXPECT_EQ(keys.bindings[other].flags, seeded[other].flags);
  EXPECT_EQ(keys.bindings[e].vkey, ZORB_VK_R) << "the owner keeps its key";
  EXPECT_EQ(keys.bindings[e].flags, 1);
  EXPECT_EQ(keys.bindings[fast].vkey, 0);
}

TEST_F(KeysEditor, GroupAndCommandChoice) {
  click_row(0);  // Control+"." for sim/operation/screenshot
  std::vector<std::string> t = shown();
  EXPECT_TRUE(has(t, "sim/operation/screenshot"));
  EXPECT_TRUE(has(t, "Take a screenshot."));
  EXPECT_TRUE(has(t, "operation/") && has(t, "general/") && has(t, "none/"));
  // The group radio buttons stand at (wx1 + 18, 688 - 15 j): none/, operation/, general/.
  // Choosing general/ picks its first command at once.
  click(403, 688 - 15 * 2 + 3);
  EXPECT_EQ(keys.bindings[0].cmnd, bound("sim/general/left"));
  // The command radio buttons of the group go down from (wx2 + 18, 685), 15 apart.
  click(597, 685 - 15 * 3 + 3);
  EXPECT_EQ(keys.bindings[0].cmnd, bound("sim/general/down"));
  t = shown();
  EXPECT_TRUE(has(t, "General command: down."));
}

TEST_F(KeysEditor, TypingACommandPathInTheField) {
  click_row(0);  // sim/operation/screenshot
  // A press at the right end of the path field (590, 730; 280 wide) puts the caret at the end.
  click(869, 733);
  ASSERT_EQ(focus_id, 590 * 8192 + 730);
  auto type = [&](std::vector<int> chars) {
    for (int c : chars) {
      BTN_dispatch_to_focus(c, c == 8 ? 8 : 0, 8);
      BTN_dispatch_to_focus(c, c == 8 ? 8 : 0, 16);
    }
    frame();
  };
  type(std::vector<int>(10, 8));  // "screenshot" erased: a partial path names no command
  EXPECT_EQ(keys.bindings[0].cmnd, bound("sim/operation/screenshot"));
  type({'q', 'u'});
  type({'i', 't'});  // the typed text lasts from frame to frame
  EXPECT_EQ(keys.bindings[0].cmnd, bound("sim/operation/quit"));
}

TEST_F(KeysEditor, DeletingAndAdding) {
  int n = (int)keys.bindings.size();
  ASSERT_EQ(n, 26);
  click_row(n - 1);
  std::vector<std::string> t = shown();
  EXPECT_TRUE(has(t, "Delete Selected Key Assignment"));
  // The delete button stands at (x0 + 92, 45).
  click(477, 45);
  EXPECT_EQ((int)keys.bindings.size(), n - 1);
  EXPECT_EQ(key_edit, n - 1) << "the selection keeps its number";
  t = shown();
  EXPECT_FALSE(has(t, "Delete Selected Key Assignment"));
  EXPECT_FALSE(has(t, "operation/")) << "no command panels without a selection";
  // The binding added next is the selected one: no key, the do-nothing command.
  click(477, 25);
  ASSERT_EQ((int)keys.bindings.size(), n);
  EXPECT_EQ(keys.bindings[n - 1].vkey, 0);
  EXPECT_EQ(keys.bindings[n - 1].cmnd, 0);
  t = shown();
  EXPECT_TRUE(has(t, "Delete Selected Key Assignment"));
  EXPECT_TRUE(has(t, "sim/none/none"));
}

TEST_F(KeysEditor, Scrolling) {
  // Adding the 35th binding scrolls so that the new row is the last one shown.
  while (keys.bindings.size() < 34) click(477, 25);
  EXPECT_EQ(k_cen, 0);
  click(477, 25);
  EXPECT_EQ(k_cen, 1);
  click(477, 25);
  EXPECT_EQ(k_cen, 2);
  std::vector<std::string> t = shown();
  int rows = 0;
  for (const std::string& s : t) rows += s == "<NONE>";
  EXPECT_EQ(rows, 10) << "rows 2..35 shown: the ten added bindings";
  // The slider's down arrow (x wx1 - 15, below 30) scrolls by one, and no further than the end.
  click(370, 20);
  EXPECT_EQ(k_cen, 2);
  click(370, 690);  // the up arrow
  EXPECT_EQ(k_cen, 1);
  // Deleting back to 34 or fewer leaves nothing to scroll: the first rows come back in view.
  k_cen = 2;
  key_edit = 0;
  click(477, 45);
  click(477, 45);
  click(477, 45);
  EXPECT_EQ((int)keys.bindings.size(), 33);
  EXPECT_EQ(k_cen, 0);
}

}  // namespace

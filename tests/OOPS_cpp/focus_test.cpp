// The focus ring: the accepted-key table for the toolkit's widget masks, Tab and Shift+Tab
// around the ring, taking and losing the focus, the alert box, a full queue, and queues that a
// vanished widget must not block.
#include <gtest/gtest.h>

#include <string>

#include "butn_focus.h"
#include "wins.h"

namespace {

// The key queue of one widget kind, with a guard word behind each array to catch a write past
// its capacity.
struct kind_queue {
  int ch[focus_queue_size + 1], vk[focus_queue_size + 1], fl[focus_queue_size + 1],
      ids[focus_queue_size + 1];
  int count = 0;
  kind_queue() {
    for (int i = 0; i <= focus_queue_size; ++i) ch[i] = vk[i] = fl[i] = ids[i] = 0;
    ch[focus_queue_size] = vk[focus_queue_size] = fl[focus_queue_size] =
        ids[focus_queue_size] = 0x5A5A;
  }
  bool guards_intact() const {
    return ch[focus_queue_size] == 0x5A5A && vk[focus_queue_size] == 0x5A5A &&
           fl[focus_queue_size] == 0x5A5A && ids[focus_queue_size] == 0x5A5A;
  }
  int reg(int id, int mask, int take = 0) {
    return BTN_register_focus(id, ch, vk, fl, ids, &count, focus_queue_size, mask, take);
  }
  // What a widget of this kind does when drawn: uses and zeroes its own entries, and empties
  // the queue only when nothing else is left in it (the strictest rule a widget may follow).
  std::string consume(int id) {
    std::string got;
    bool others = false;
    for (int i = 0; i < count; ++i) {
      if (ids[i] == id) {
        got += (char)ch[i];
        ch[i] = vk[i] = fl[i] = ids[i] = 0;
      } else if (ids[i] != 0) {
        others = true;
      }
    }
    if (!others) count = 0;
    return got;
  }
};

int type(const char* text) {
  int taken = 0;
  for (const char* p = text; *p; ++p) {
    int vk = (*p >= 'a' && *p <= 'z') ? *p - 32 : *p;
    taken += BTN_dispatch_to_focus(*p, vk, 8);
    taken += BTN_dispatch_to_focus(*p, vk, 16);
  }
  return taken;
}

class FocusRing : public ::testing::Test {
 protected:
  void SetUp() override {
    wins.cur_win = 0;
    BTN_begin_focus_ring();
    BTN_unfocus_any();
  }
  void TearDown() override {
    BTN_begin_focus_ring();
    BTN_unfocus_any();
  }
  // Ends a frame: the next frame's ring starts.
  void next_frame() { BTN_begin_focus_ring(); }

  // The queues the tests register. The ring keeps pointers into them and the tear-down's new
  // ring still walks them, so they live as long as the fixture, never in a test body's frame.
  kind_queue q, text, num;
};

TEST(FocusAccepts, WidgetMasksByKey) {
  const int T = focus_mask_text_field, L = focus_mask_list, N = focus_mask_number_field;
  const struct {
    const char* key;
    int ch, vk, fl;
    int text, list, number;
  } cases[] = {
      {"a", 'a', 65, 8, 1, 1, 0},         {"Shift+A", 'A', 65, 9, 1, 1, 0},
      {"5", '5', 53, 8, 1, 1, 1},         {"-", '-', 177, 8, 1, 1, 1},
      {"+", '+', 176, 9, 1, 1, 1},        {"e", 'e', 69, 8, 1, 1, 0},
      {"space", ' ', 32, 8, 1, 1, 0},     {"F1", 62, 112, 8, 1, 1, 0},
      {"Cyrillic", 0x416, 86, 8, 1, 1, 0}, {"U umlaut", 0xDC, 182, 8, 1, 1, 0},
      {"Left", 28, 37, 8, 1, 1, 1},       {"Page Up", 'U', 33, 8, 1, 1, 1},
      {"Home", 'P', 36, 8, 1, 1, 1},      {"Down up", 31, 40, 16, 1, 1, 1},
      {"Backspace", 8, 8, 8, 1, 0, 0},    {"Delete", 127, 46, 8, 1, 0, 0},
      {"Ctrl+C", 3, 67, 12, 1, 0, 0},     {"Ctrl+V", 22, 86, 12, 1, 0, 0},
      {"Ctrl+X", 24, 88, 12, 1, 0, 0},    {"Ctrl+A", 1, 65, 12, 0, 0, 0},
      {"Return", 13, 13, 8, 0, 0, 0},     {"Enter", 13, 187, 8, 0, 0, 0},
      {"KP Enter", 13, 188, 8, 0, 0, 0},  {"Escape", 27, 27, 8, 0, 0, 0},
      {"Tab", 9, 9, 8, 0, 0, 0},          {"KP 5", '5', 101, 8, 1, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(BTN_focus_accepts(T, c.ch, c.vk, c.fl), c.text);
    EXPECT_EQ(BTN_focus_accepts(L, c.ch, c.vk, c.fl), c.list);
    EXPECT_EQ(BTN_focus_accepts(N, c.ch, c.vk, c.fl), c.number);
  }
  // The rows that no toolkit widget uses.
  EXPECT_EQ(BTN_focus_accepts(focus_accept_tab, 9, 9, 8), 1);
  EXPECT_EQ(BTN_focus_accepts(focus_accept_return, 13, 187, 8), 1);
  EXPECT_EQ(BTN_focus_accepts(focus_accept_escape, 27, 27, 8), 1);
  EXPECT_EQ(BTN_focus_accepts(focus_accept_other, 13, 188, 8), 1);
  EXPECT_EQ(BTN_focus_accepts(focus_accept_other, 1, 65, 12), 1);
}

TEST_F(FocusRing, TabAndShiftTabWrapAroundTheRing) {
  const int ids[3] = {100, 200, 300};
  auto draw = [&] {
    next_frame();
    for (int id : ids) q.reg(id, focus_mask_text_field);
  };
  draw();
  EXPECT_EQ(BTN_dispatch_to_focus(9, 9, 16), 0) << "a Tab release with nothing focused";
  EXPECT_EQ(focus_id, 0);
  EXPECT_EQ(BTN_dispatch_to_focus('a', 65, 8), 0) << "no focus: the key is the caller's";
  const struct {
    int flags, focused;
  } steps[] = {{8, 100}, {8, 200}, {8, 300}, {8, 100}, {9, 300}, {9, 200}, {9, 100}, {9, 300}};
  for (const auto& s : steps) {
    EXPECT_EQ(BTN_dispatch_to_focus(9, 9, s.flags), 1);
    EXPECT_EQ(focus_id, s.focused);
    EXPECT_EQ(BTN_dispatch_to_focus(9, 9, s.flags + 8), 0) << "the release is nobody's";
    draw();
  }
  EXPECT_EQ(q.count, 0) << "Tab is never queued";
  // A widget that takes Tab itself gets it queued instead.
  next_frame();
  q.reg(100, focus_mask_text_field | focus_accept_tab, 1);
  q.reg(200, focus_mask_text_field);
  EXPECT_EQ(BTN_dispatch_to_focus(9, 9, 8), 1);
  EXPECT_EQ(focus_id, 100);
  EXPECT_EQ(q.count, 1);
  EXPECT_EQ(q.vk[0], 9);
}

TEST_F(FocusRing, TakingLosingAndIdZero) {
  EXPECT_EQ(BTN_no_focus_yet(), 1);
  EXPECT_EQ(q.reg(100, focus_mask_text_field), 0);
  EXPECT_EQ(q.reg(200, focus_mask_text_field, 1), 1);
  EXPECT_EQ(q.reg(300, focus_mask_text_field, 1), 1) << "a later take wins";
  EXPECT_EQ(focus_id, 300);
  EXPECT_EQ(BTN_no_focus_yet(), 0);
  // A widget at the origin has id 0, which means nothing is focused.
  EXPECT_EQ(q.reg(0, focus_mask_text_field, 1), 0);
  EXPECT_EQ(focus_id, 0);
  EXPECT_EQ(q.reg(0, focus_mask_text_field), 0);
  BTN_focus_any();
  EXPECT_EQ(focus_id, 100);
  BTN_window_has_focus();
  BTN_unfocus_any();
  EXPECT_EQ(BTN_no_focus_yet(), 0) << "the window claimed the keyboard";
  next_frame();
  EXPECT_EQ(BTN_no_focus_yet(), 1);
  BTN_focus_any();
  EXPECT_EQ(focus_id, 0) << "empty ring";

  // The focused widget is not drawn: the next key clears the focus and is the caller's; a Tab
  // then starts again at the ring's first entry.
  q.reg(100, focus_mask_text_field, 1);
  next_frame();
  q.reg(200, focus_mask_text_field);
  q.reg(300, focus_mask_text_field);
  EXPECT_EQ(BTN_dispatch_to_focus('a', 65, 8), 0);
  EXPECT_EQ(focus_id, 0);
  EXPECT_EQ(q.count, 0);
  q.reg(100, focus_mask_text_field, 1);
  next_frame();
  q.reg(200, focus_mask_text_field);
  EXPECT_EQ(BTN_dispatch_to_focus(9, 9, 8), 1);
  EXPECT_EQ(focus_id, 200);
}

TEST_F(FocusRing, KeysQueueForTheFocusedIdOnly) {
  next_frame();
  text.reg(100, focus_mask_text_field, 1);
  num.reg(200, focus_mask_number_field);
  EXPECT_EQ(type("ab"), 4);
  EXPECT_EQ(BTN_dispatch_to_focus(1, 65, 12), 0) << "Control+A";
  EXPECT_EQ(BTN_dispatch_to_focus(13, 13, 8), 0) << "Return";
  EXPECT_EQ(BTN_dispatch_to_focus(3, 67, 12), 1) << "Control+C";
  ASSERT_EQ(text.count, 5);
  EXPECT_EQ(text.ch[0], 'a');
  EXPECT_EQ(text.vk[0], 65);
  EXPECT_EQ(text.fl[0], 8);
  EXPECT_EQ(text.fl[1], 16);
  EXPECT_EQ(text.ids[4], 100);
  EXPECT_EQ(BTN_dispatch_to_focus(9, 9, 8), 1);
  EXPECT_EQ(focus_id, 200);
  EXPECT_EQ(type("5e-"), 4) << "the number field takes 5 and - (press and release), not e";
  EXPECT_EQ(BTN_dispatch_to_focus(28, 37, 8), 1) << "Left by its virtual key";
  EXPECT_EQ(num.count, 5);
  EXPECT_EQ(text.count, 5);
  // Both widgets are drawn again: the keys typed before the Tab still reach the text field.
  next_frame();
  EXPECT_EQ(text.consume(100), std::string("aabb") + '\3');
  EXPECT_EQ(num.consume(200), "55--\x1c");
}

TEST_F(FocusRing, NoWidgetGetsKeysUnderTheAlertBox) {
  q.reg(100, focus_mask_text_field, 1);
  wins.cur_win = 994;
  EXPECT_EQ(BTN_dispatch_to_focus('a', 65, 8), 0);
  EXPECT_EQ(BTN_dispatch_to_focus(9, 9, 8), 0);
  EXPECT_EQ(focus_id, 100);
  wins.cur_win = 998;
  EXPECT_EQ(BTN_dispatch_to_focus('a', 65, 8), 1) << "the file dialogs' fields take keys";
  wins.cur_win = 0;
}

TEST_F(FocusRing, AFullQueueDropsTheKey) {
  q.reg(100, focus_mask_text_field, 1);
  for (int i = 0; i < focus_queue_size; ++i) ASSERT_EQ(BTN_dispatch_to_focus('x', 88, 8), 1);
  int dropped = BTN_focus_dropped_keys();
  // Taken but dropped: Backspace must not fall through to the frame's Delete handling either.
  EXPECT_EQ(BTN_dispatch_to_focus('y', 89, 8), 1);
  EXPECT_EQ(BTN_dispatch_to_focus(8, 8, 8), 1);
  EXPECT_EQ(BTN_focus_dropped_keys(), dropped + 2);
  EXPECT_EQ(q.count, focus_queue_size);
  EXPECT_TRUE(q.guards_intact());
  EXPECT_EQ(q.ch[focus_queue_size - 1], 'x');
  next_frame();
  q.reg(100, focus_mask_text_field);
  EXPECT_EQ(q.consume(100), std::string(focus_queue_size, 'x'));
  EXPECT_EQ(q.count, 0);
}

// Two text fields share their kind's queue. The focused one vanishes (its step ended) with keys
// still queued for it; the other field must take keys from then on.
TEST_F(FocusRing, AVanishedWidgetNeverBlocksItsKind) {
  // Frame 1: both fields drawn, A focused.
  q.reg(100, focus_mask_text_field, 1);
  q.reg(200, focus_mask_text_field);
  // Frame 2: keys for A arrive; then only B is drawn, and B leaves A's entries alone.
  EXPECT_EQ(type("hi"), 4);
  next_frame();
  q.reg(200, focus_mask_text_field);
  EXPECT_EQ(q.consume(200), "");
  EXPECT_EQ(q.count, 4);
  // Frame 3: the user clicks B. Its keys reach it, and A's are gone.
  next_frame();
  EXPECT_EQ(q.count, 0) << "A was not drawn in frame 2";
  q.reg(200, focus_mask_text_field, 1);
  EXPECT_EQ(type("ok"), 4);
  next_frame();
  q.reg(200, focus_mask_text_field);
  EXPECT_EQ(q.consume(200), "ookk");
  EXPECT_EQ(q.count, 0);

  // The same with A's keys filling the whole queue, and B focused by Tab in the same frame as
  // A vanished: the first key for B finds the queue full of A's keys and must still be queued.
  next_frame();
  q.reg(100, focus_mask_text_field, 1);
  q.reg(200, focus_mask_text_field);
  for (int i = 0; i < focus_queue_size; ++i) BTN_dispatch_to_focus('z', 90, 8);
  ASSERT_EQ(q.count, focus_queue_size);
  next_frame();
  q.reg(200, focus_mask_text_field, 1);  // A is gone; B takes the focus
  EXPECT_EQ(q.consume(200), "");
  int dropped = BTN_focus_dropped_keys();
  EXPECT_EQ(BTN_dispatch_to_focus('b', 66, 8), 1);
  EXPECT_EQ(BTN_focus_dropped_keys(), dropped);
  next_frame();
  q.reg(200, focus_mask_text_field);
  EXPECT_EQ(q.consume(200), "b");
  EXPECT_TRUE(q.guards_intact());
}

TEST_F(FocusRing, ClipboardAndUndoHooksAreEmpty) {
  std::string s = "kept";
  BTN_text_to_clipboard("x");
  EXPECT_EQ(BTN_is_text_on_clipboard(), 0);
  EXPECT_EQ(BTN_text_from_clipboard(s), 0);
  EXPECT_EQ(s, "kept");
  UNDO_BeginCommand("typing");
}

}  // namespace

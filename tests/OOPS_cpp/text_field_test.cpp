// The text field without a window, its drawing recorded: what it shows when the string bound at
// its place changes (the DVD and demo destination pages share one field), and a text longer than
// the field's width plus the engine's spare 1024 units. Keys come through the real focus ring as
// the key layer hands them over. Built with AddressSanitizer: a layout left over from another
// string reads past the end of the one now bound.
#include <algorithm>
#include <string>

#include "OOPS_cpp/widget_fixture.h"
#include "OGL_extensions.h"
#include "OGL_font.h"
#include "butn_focus.h"
#include "butn_text.h"
#include "hl_event.h"
#include "keys.h"
#include "xtim.h"

namespace {

const float kX = 100, kY = 100, kW = 300;

struct TextField : widget_test {
  void SetUp() override {
    widget_test::SetUp();
    // The field measures its text with the regular font (no GL runs).
    glExt.max_tex_size = 4096;
    focus_id = 0;
    BTN_begin_focus_ring();
  }
  // One frame of the field bound to text; returns what it reported.
  int frame(std::string* text) {
    BTN_begin_focus_ring();
    return BTN_enterstring(kX, kY, text, 256, "", kW, 0);
  }
  // A press into the field at x, in a frame of its own, then a frame without it.
  void click_at(std::string* text, float x) {
    next_frame();
    press(x, kY + 3);
    frame(text);
    next_frame();
    hover(x, kY + 3);
    mnw.mouse_held = 0;
  }
  // A key press and release as the key layer hands them to the ring.
  void key(int ch, int vkey) {
    BTN_dispatch_to_focus(ch, vkey, 8);
    BTN_dispatch_to_focus(ch, vkey, 16);
  }
  // The texts the field drew in the last frame (the frame of the field draws no label).
  std::vector<BTN_draw_op> drawn_texts() const { return of_kind('t'); }
};

// A long text laid out while focused, then a shorter string bound at the same place (another
// page's string): the field shows the new string whole and reads nothing beyond it; the same
// when the program shortens the bound string itself (its spare capacity keeps the old bytes).
TEST_F(TextField, AnotherOrChangedStringIsLaidOutAgain) {
  // Words wider together than the field plus 1024 units: two lines in a layout that wraps.
  std::string long_text;
  for (int i = 0; i < 25; ++i) long_text += "destinatio ";
  ASSERT_GT(OGL_measure_string(long_text), kW + 1024);
  std::string other = "a shorter destination name";  // on the heap, past the inline buffer
  click_at(&long_text, kX + 5);
  ASSERT_EQ(focus_id, BTN_text_field_id(kX, kY));
  frame(&long_text);

  next_frame();
  frame(&other);
  std::vector<BTN_draw_op> t = drawn_texts();
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].text, other);

  // Back to the long string, then the program sets it to a short text in place.
  next_frame();
  frame(&long_text);
  long_text = "short";
  next_frame();
  frame(&long_text);
  t = drawn_texts();
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].text, "short");
  // Typing goes on at the caret inside the new text.
  key('!', 0);
  EXPECT_EQ(frame(&long_text), 1);
  EXPECT_NE(long_text.find('!'), std::string::npos);
  EXPECT_EQ(long_text.size(), 6u);
}

// The scroll of one string is not kept for another bound at the same place: after the long one
// was scrolled to its end, the other string starts at the field's left edge and stays in view
// when the field is clicked.
TEST_F(TextField, AnotherStringStartsUnscrolled) {
  std::string long_text(60, 'W');
  std::string other = "another page's name";
  click_at(&long_text, kX + 5);
  key(0, ZORB_VK_END);
  frame(&long_text);
  next_frame();
  frame(&long_text);
  std::vector<BTN_draw_op> t = drawn_texts();
  ASSERT_EQ(t.size(), 1u);
  ASSERT_LT(t[0].x0, kX) << "the long text scrolled to show its end";

  next_frame();
  frame(&other);
  click_at(&other, kX + kW - 5);
  frame(&other);
  t = drawn_texts();
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].text, other);
  EXPECT_EQ(t[0].x0, kX) << "the other string shows from the field's left edge";
  // The caret stands after the text, inside the field.
  std::vector<BTN_draw_op> lines = of_kind('l');
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NEAR(lines[0].x0, kX + OGL_measure_string(other), 0.5);
}

// A text of any length stays on one line and scrolls sideways to the caret: 200 "W" (far wider
// than the field plus 1024) and a Cyrillic name at the install name's byte limit.
TEST_F(TextField, LongTextStaysOnOneLineAndFollowsTheCaret) {
  const std::string cyrillic_letter = "\xD0\x96";  // ZHE, two bytes
  std::string zhe;
  for (int i = 0; i < 128; ++i) zhe += cyrillic_letter;
  for (std::string text : {std::string(200, 'W'), zhe}) {
    SCOPED_TRACE(text.substr(0, 8));
    const std::string whole = text;
    focus_id = 0;
    click_at(&text, kX + 5);
    key(0, ZORB_VK_END);
    frame(&text);
    next_frame();
    frame(&text);
    std::vector<BTN_draw_op> t = drawn_texts();
    ASSERT_EQ(t.size(), 1u) << "one line";
    EXPECT_EQ(t[0].text, whole);
    // Scrolled so that the text's end, and the caret after it, stand at the field's right edge.
    const float width = OGL_measure_string(whole);
    ASSERT_GT(width, kW + 1024);
    EXPECT_NEAR(t[0].x0 + width, kX + kW, 0.5);
    std::vector<BTN_draw_op> lines = of_kind('l');
    ASSERT_EQ(lines.size(), 1u) << "the caret";
    EXPECT_NEAR(lines[0].x0, kX + kW, 0.5);
    // Home brings the start back to the left edge.
    key(0, ZORB_VK_HOME);
    next_frame();
    frame(&text);
    t = drawn_texts();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].x0, kX);
  }
}

// The caret pulses in steps: on a still page a focused field asks for its next frame when the
// caret's next step begins, not at once, and frames within one step draw the same caret. With a
// selection there is no caret, and a field without the focus draws none: neither asks for a
// frame, and the page waits its full still wait. The frame clock is the test's.
uint64_t g_clock_us = 0;
uint64_t test_clock() { return g_clock_us; }

TEST_F(TextField, CaretAsksForAFrameWhenItsStepBegins) {
  g_clock_us = 5000000000ull;
  xtim_class::set_time_source(test_clock);
  xtim_class::reset_for_test();
  xtim.xtim_update();  // the clock's second 0
  std::string text = "Vantrel 10";
  click_at(&text, kX + 5);
  ASSERT_EQ(focus_id, BTN_text_field_id(kX, kY));
  // One frame at clock time t of a page that says it is still; the wait the pump then takes.
  auto still_frame = [&](double t) {
    frame_wait_us(xtim_class::microsecs());  // what earlier frames asked for is taken
    g_clock_us = 5000000000ull + (uint64_t)(t * 1e6 + 0.5);
    xtim.xtim_update();
    next_frame();
    frame_page_still = 1;
    frame(&text);
    return frame_wait_us(xtim_class::microsecs()) / 1000.0;
  };
  // Steps of a quarter period (2 pi / 60 s) from second 0: the ninth ends at 1.0472 s.
  struct row {
    double t;
    float alpha;      // of the caret
    double wait_ms;   // until the next step, 16 ms at least
  } rows[] = {{1.00, 1.0f, 47.2}, {1.03, 1.0f, 17.2}, {1.04, 1.0f, 16.0},
              {1.05, 0.8f, 101.9}, {1.16, 0.6f, 96.6}, {1.26, 0.8f, 101.4}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.t);
    double wait = still_frame(r.t);
    std::vector<BTN_draw_op> lines = of_kind('l');
    ASSERT_EQ(lines.size(), 1u) << "the caret";
    EXPECT_NEAR(lines[0].alpha, r.alpha, 0.001);
    EXPECT_NEAR(wait, r.wait_ms, 0.2);
  }
  // Shift+End selects the text after the caret (at the start): no caret, no frame asked for.
  BTN_dispatch_to_focus(0, ZORB_VK_END, zorb_DownFlag | zorb_ShiftFlag);
  BTN_dispatch_to_focus(0, ZORB_VK_END, zorb_UpFlag | zorb_ShiftFlag);
  EXPECT_EQ(still_frame(1.5), still_page_wait_us / 1000.0);
  EXPECT_EQ(count('l'), 0);
  focus_id = 0;
  EXPECT_EQ(still_frame(2.0), still_page_wait_us / 1000.0);
  EXPECT_EQ(count('l'), 0);
  xtim_class::set_time_source(nullptr);
  xtim_class::reset_for_test();
}

}  // namespace

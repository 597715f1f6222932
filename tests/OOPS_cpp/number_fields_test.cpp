// Number and character fields without a window: the cell rules as tables, then the widgets fed
// through the real focus ring (a press takes the focus, keys are dispatched as the key layer
// does, the next frame's call consumes them) and by presses on the cell arrows.
#include <algorithm>
#include <functional>

#include "OOPS_cpp/widget_fixture.h"
#include "butn_focus.h"
#include "butn_number.h"
#include "keys.h"

namespace {

const int kUp[2] = {30, ZORB_VK_UP}, kDown[2] = {31, ZORB_VK_DOWN}, kLeft[2] = {28, ZORB_VK_LEFT},
          kRight[2] = {29, ZORB_VK_RIGHT};

// ---- rules ----------------------------------------------------------------------------------

TEST(NumberRules, Cap) {
  EXPECT_DOUBLE_EQ(BTN_number_cap(3, 0), 999);
  EXPECT_DOUBLE_EQ(BTN_number_cap(3, 1), 99.9);
  EXPECT_DOUBLE_EQ(BTN_number_cap(1, 0), 9);
  EXPECT_DOUBLE_EQ(BTN_number_cap(0, 0), 0.09);
  EXPECT_DOUBLE_EQ(BTN_number_cap(10, 0), 9999999999.0);  // beyond 32 bits
  EXPECT_LT(BTN_number_cap(11, 0), 0);
  EXPECT_LT(BTN_number_cap(-1, 0), 0);
}

// A key sequence on a value: the value and hot cell after it, and whether it was marked changed.
TEST(NumberRules, Keys) {
  struct row {
    const char* what;
    double value;
    int digits, decimals;
    double min, max;
    int hot;
    std::vector<std::pair<int, int>> keys;  // character, virtual key
    double want;
    int want_hot;
    int want_changed;
  } rows[] = {
      {"Up on cell 2 of 12.5", 12.5, 4, 1, -1000, 1000, 2, {{30, 38}}, 13.5, 2, 1},
      {"then 7 on cell 2", 13.5, 4, 1, -1000, 1000, 2, {{'7', 55}}, 17.5, 3, 1},
      {"Up on cell 1 adds 10", 12.5, 4, 1, -1000, 1000, 1, {{30, 38}}, 22.5, 1, 1},
      {"Down on the last cell", 12.5, 4, 1, -1000, 1000, 3, {{31, 40}}, 12.4, 3, 1},
      {"Left on the first cell wraps", 5, 3, 0, 0, 999, 0, {{28, 37}}, 5, 2, 0},
      {"Right on the last cell wraps", 5, 3, 0, 0, 999, 2, {{29, 39}}, 5, 0, 0},
      {"a digit in the last cell goes back to 0", 120, 3, 0, 0, 999, 2, {{'4', 52}}, 124, 0, 1},
      {"a digit keeps the sign", -12.5, 4, 1, -1000, 1000, 3, {{'9', 57}}, -12.9, 0, 1},
      {"digits in sequence", 0, 3, 0, 0, 999, 0, {{'4', 52}, {'0', 48}, {'2', 50}}, 402, 0, 1},
      {"minus where max >= 0", 5, 3, 0, -999, 999, 0, {{'-', 177}}, -5, 0, 1},
      {"minus with min 0 (the clamp makes it 0)", 5, 3, 0, 0, 999, 0, {{'-', 177}}, -5, 0, 1},
      {"minus where max < 0 does nothing", -5, 3, 0, -999, -1, 0, {{'-', 177}}, -5, 0, 0},
      {"plus where min < 0", -5, 3, 0, -999, 999, 0, {{'+', 61}}, 5, 0, 1},
      {"plus with min 0 does nothing", 5, 3, 0, 0, 999, 0, {{'+', 61}}, 5, 0, 0},
      // Ten digits: the cell arithmetic needs 64 bits (9 000 000 000 overflows 32).
      {"a digit in the first of ten cells", 0, 10, 0, 0, 1e10, 0, {{'9', 57}}, 9e9, 1, 1},
      {"Up on the first of ten cells", 1234567890, 10, 0, 0, 1e10, 0, {{30, 38}}, 2234567890,
       0, 1},
      // Keys without text carry a stand-in character; the cells never take it as typing.
      // A caller's value far beyond the cells: the digit arithmetic stays defined, the clamp
      // of the call brings it back.
      {"a digit on a huge value", 1e30, 3, 0, 0, 999, 0, {{'1', 49}}, 9e18, 1, 1},
      {"Home's stand-in is not typing", 5, 3, 0, 0, 999, 0, {{'P', ZORB_VK_HOME}}, 5, 0, 0},
      {"F5's stand-in is not typing", 5, 3, 0, 0, 999, 0, {{'2', ZORB_VK_F1 + 4}}, 5, 0, 0},
  };
  for (const row& r : rows) {
    double v = r.value;
    int hot = r.hot, changed = 0;
    for (auto k : r.keys)
      changed |= BTN_number_key(&v, &hot, r.digits, r.decimals, r.min, r.max, k.first, k.second);
    EXPECT_NEAR(v, r.want, 1e-9) << r.what;
    EXPECT_EQ(hot, r.want_hot) << r.what;
    EXPECT_EQ(changed, r.want_changed) << r.what;
  }
}

TEST(NumberRules, Clamp) {
  struct row {
    double v;
    int digits, decimals;
    double min, max, want;
  } rows[] = {
      {1500, 3, 0, -1e9, 1e9, 999},     // what three cells show
      {-1500, 3, 0, -1e9, 1e9, -999},
      {-5, 3, 0, 0, 999, 0},            // the range
      {12.34, 4, 1, 0, 999, 12.3},
      {12.35, 4, 1, 0, 999, 12.4},      // halves away from zero
      {-12.35, 4, 1, -999, 999, -12.4},
      {50, 2, 0, 0, 40, 40},
  };
  for (const row& r : rows)
    EXPECT_NEAR(BTN_number_clamp(r.v, r.digits, r.decimals, r.min, r.max), r.want, 1e-9) << r.v;
}

TEST(CharRules, Alphabet) {
  EXPECT_EQ(BTN_chars_index(' '), 0);
  EXPECT_EQ(BTN_chars_index('0'), 1);
  EXPECT_EQ(BTN_chars_index('A'), 11);
  EXPECT_EQ(BTN_chars_index('z'), 36);
  EXPECT_EQ(BTN_chars_index('-'), 37);
  EXPECT_EQ(BTN_chars_index('#'), 1);  // outside the alphabet: the digit 0
  EXPECT_EQ(BTN_chars_symbol(-1), '-');
  EXPECT_EQ(BTN_chars_symbol(38), ' ');
}

TEST(CharRules, Keys) {
  struct row {
    const char* what;
    const char* cells;
    int hot;
    int ch, vk;
    const char* want;
    int want_hot;
    int want_changed;
  } rows[] = {
      {"Up on A gives 9", "A", 0, 30, 38, "9", 0, 1},
      {"Up on a blank gives -", " ", 0, 30, 38, "-", 0, 1},
      {"Down on - gives a blank", "-", 0, 31, 40, " ", 0, 1},
      {"Down on Z gives -", "Z", 0, 31, 40, "-", 0, 1},
      {"a lower-case letter is stored upper-case", "AB", 0, 'q', 81, "QB", 1, 1},
      {"typing the cell's own symbol changes nothing", "AB", 1, 'b', 66, "AB", 0, 0},
      {"a digit moves right and wraps", "AB", 1, '7', 55, "A7", 0, 1},
      {"other characters are ignored", "AB", 0, '#', 51, "AB", 0, 0},
      {"Left wraps to the last cell", "ABC", 0, 28, 37, "ABC", 2, 0},
      {"Right wraps to the first cell", "ABC", 2, 29, 39, "ABC", 0, 0},
      {"F4's stand-in A is not typing", "BB", 0, 'A', ZORB_VK_F1 + 3, "BB", 0, 0},
  };
  for (const row& r : rows) {
    std::string cells = r.cells;
    int hot = r.hot;
    int changed = BTN_chars_key(&cells[0], (int)cells.size(), &hot, r.ch, r.vk);
    EXPECT_EQ(cells, r.want) << r.what;
    EXPECT_EQ(hot, r.want_hot) << r.what;
    EXPECT_EQ(changed, r.want_changed) << r.what;
  }
}

TEST(LatLon, SplitAndJoin) {
  struct row {
    float angle, degrees, minutes, lower;
  } rows[] = {
      {-0.5f, 0, -30, -60},
      {0.25f, 0, 15, -60},
      {-120.5f, -120, 30, 0},
      {45.75f, 45, 45, 0},
  };
  for (const row& r : rows) {
    float g, m, lo;
    BTN_split_angle(r.angle, &g, &m, &lo);
    EXPECT_EQ(g, r.degrees) << r.angle;
    EXPECT_NEAR(m, r.minutes, 1e-4) << r.angle;
    EXPECT_EQ(lo, r.lower) << r.angle;
    EXPECT_NEAR(BTN_join_angle(g, m), r.angle, 1e-5) << r.angle;
  }
}

TEST(XyzLabel, AxisSentence) {
  EXPECT_EQ(BTN_xyz_label("Wing|ft{the wing tip", '-'), "Wing|ft{the wing tip");
  std::string t, e, h;
  BTN_expand_label(BTN_xyz_label("Wing|ft{the wing tip", 'y'), t, e, h);
  EXPECT_EQ(t, "Wing");
  EXPECT_EQ(e, "ft");
  EXPECT_EQ(h.rfind("This is how far above the reference point the the wing tip is. The "
                    "reference point may be any point on the aircraft",
                    0),
            0u)
      << h;
}

// ---- widgets --------------------------------------------------------------------------------

struct CellFields : widget_test {
  void SetUp() override {
    widget_test::SetUp();
    focus_id = 0;
    BTN_begin_focus_ring();
  }
  // One frame of drawing; keys dispatched before it were routed against the previous frame.
  int frame(const std::function<int()>& draw) {
    BTN_begin_focus_ring();
    int r = draw();
    return r;
  }
  // A press and its release, as the key layer hands them to the ring.
  void key(int ch, int vk) {
    BTN_dispatch_to_focus(ch, vk, 8);
    BTN_dispatch_to_focus(ch, vk, 16);
  }
};

TEST_F(CellFields, NumberFieldTakesFocusDigitsArrowsAndSign) {
  float v = 12.5f;
  auto field = [&] { return BTN_flt_range(100, 200, &v, 4, 1, -999, 999, "Alt|ft{Altitude", 0); };
  // A press on cell 2 (x 120..130) takes the focus and makes it hot; the highlight shows it.
  press(124, 203);
  EXPECT_EQ(frame(field), 0);
  EXPECT_EQ(focus_id, 100 * 8192 + 200);
  EXPECT_EQ(BTN_number_hot_digit, 2);
  auto fills = of_kind('f');
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].x0, 122);
  EXPECT_EQ(fills[0].colour, 62);
  EXPECT_EQ(help.tip_text, "Altitude");
  EXPECT_EQ(texts().back(), "12.5");
  next_frame();

  key(kUp[0], kUp[1]);
  EXPECT_EQ(frame(field), 1);
  EXPECT_FLOAT_EQ(v, 13.5f);
  key('7', 55);
  EXPECT_EQ(frame(field), 1);
  EXPECT_FLOAT_EQ(v, 17.5f);
  EXPECT_EQ(BTN_number_hot_digit, 3);
  key('-', 177);
  EXPECT_EQ(frame(field), 1);
  EXPECT_FLOAT_EQ(v, -17.5f);
  // A letter is not the field's: the ring leaves it to the caller.
  EXPECT_EQ(BTN_dispatch_to_focus('e', 69, 8), 0);
  EXPECT_EQ(frame(field), 0);
  EXPECT_FLOAT_EQ(v, -17.5f);

  // Clicking the upper arrow over the first cell adds 100, the lower one under the last cell
  // takes 0.1; the cursor shows which arrow is under the mouse.
  next_frame();
  press(105, 215);
  EXPECT_EQ(frame(field), 1);
  EXPECT_FLOAT_EQ(v, 82.5f);
  EXPECT_EQ(mnw.cursor_kind, 20);
  next_frame();
  press(135, 190);
  EXPECT_EQ(frame(field), 1);
  EXPECT_FLOAT_EQ(v, 82.4f);
  EXPECT_EQ(mnw.cursor_kind, 21);
  next_frame();
  hover(135, 190);
  EXPECT_EQ(frame(field), 0);
  EXPECT_FLOAT_EQ(v, 82.4f);
}

TEST_F(CellFields, ArrowPressesAndClampsWithoutFocus) {
  // Upper arrow above the second cell of a 3-digit integer field adds 10.
  float v = 5;
  press(115, 215);
  EXPECT_EQ(frame([&] { return BTN_flt_range(100, 200, &v, 3, 0, 0, 999, "", 0); }), 1);
  EXPECT_FLOAT_EQ(v, 15);
  // Exactly on the boundary of two cells both step.
  next_frame();
  press(110, 215);
  EXPECT_EQ(frame([&] { return BTN_flt_range(100, 200, &v, 3, 0, 0, 999, "", 0); }), 1);
  EXPECT_FLOAT_EQ(v, 125);
  // The int wrapper leaves a value beyond its cells alone until an edit; then the clamp holds.
  next_frame();
  int i = 1500;
  EXPECT_EQ(frame([&] { return BTN_int_range(300, 200, &i, 3, -5000, 5000, ""); }), 0);
  EXPECT_EQ(i, 1500);
  press(305, 215);
  EXPECT_EQ(frame([&] { return BTN_int_range(300, 200, &i, 3, -5000, 5000, ""); }), 1);
  EXPECT_EQ(i, 999);
  next_frame();
  // The double wrapper of a range leaves the caller's value alone until an edit.
  double d = 1500;
  EXPECT_EQ(frame([&] { return BTN_dob_range(300, 100, &d, 3, 0, 0, 5000, ""); }), 0);
  EXPECT_EQ(d, 1500);
  // While a menu is open the arrows do nothing.
  mbar.open_menu = 0;
  press(115, 215);
  EXPECT_EQ(frame([&] { return BTN_flt_range(100, 200, &v, 3, 0, 0, 999, "", 0); }), 0);
  EXPECT_FLOAT_EQ(v, 125);
  mbar.open_menu = -1;
}

// The int and double fields give the caller's value back untouched while nobody edits it, and
// exactly as the cells show it after an edit, for every digit count up to ten (a float copy
// turned 123456789 into 123456792 and lost the last of ten digits).
TEST_F(CellFields, IntAndDoubleFieldsRoundTripExactly) {
  struct row {
    const char* what;
    double value;
    int digits, decimals;
    int hot;        // the cell typed into, or -1 for no key
    int digit;      // the digit typed there
    double want;    // the caller's value after the frame
    const char* shown;  // what the cells show
  } rows[] = {
      {"9-digit int, idle", 123456789, 9, 0, -1, 0, 123456789, "123456789"},
      {"9-digit int, last cell", 123456789, 9, 0, 8, 4, 123456784, "123456784"},
      {"9-digit int, first cell", 123456789, 9, 0, 0, 9, 923456789, "923456789"},
      {"10-digit int, idle", 2147483647, 10, 0, -1, 0, 2147483647, "2147483647"},
      {"10-digit int, last cell", 2000000000, 10, 0, 9, 5, 2000000005, "2000000005"},
      {"10-digit int, to the int's bound", 2000000000, 10, 0, 0, 9, 2147483647, "2147483647"},
      {"negative 8-digit int, last cell", -87654321, 8, 0, 7, 9, -87654329, "-87654329"},
      {"1-digit int", 3, 1, 0, 0, 7, 7, "7"},
      {"int beyond its cells, idle", 1500, 3, 0, -1, 0, 1500, "999"},
      {"double 8.3, idle", 12345.678, 8, 3, -1, 0, 12345.678, "12345.678"},
      {"double 8.3, last cell", 12345.678, 8, 3, 7, 9, 12345.679, "12345.679"},
      {"double 10.4, a middle cell", 123456.7891, 10, 4, 5, 0, 123450.7891, "123450.7891"},
      {"double 10.2, idle", 12345678.91, 10, 2, -1, 0, 12345678.91, "12345678.91"},
      {"double 10.2, last cell", 12345678.91, 10, 2, 9, 5, 12345678.95, "12345678.95"},
      {"double with more decimals than its cells, idle", 0.123456789, 4, 2, -1, 0, 0.123456789,
       "0.12"},
  };
  float x = 100;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Each row gets a field of its own place, so the focus ring sees a new widget.
    x += 1;
    const float y = 200;
    if (r.hot >= 0) {
      next_frame();
      press(x + 10 * r.hot + 4, y + 3);
    }
    // The field's frames: one that takes the press, the typed digit, then an idle frame.
    auto run = [&](const std::function<int()>& field) {
      EXPECT_EQ(frame(field), 0);
      if (r.hot >= 0) {
        next_frame();
        key('0' + r.digit, '0' + r.digit);
        EXPECT_EQ(frame(field), 1);
      }
      EXPECT_EQ(frame(field), 0) << "an idle frame";
      EXPECT_EQ(texts().back(), r.shown);
    };
    if (r.decimals == 0) {
      int v = (int)r.value;
      run([&] { return BTN_int(x, y, &v, r.digits, r.value < 0, ""); });
      EXPECT_EQ(v, (int)r.want);
    } else {
      double v = r.value;
      run([&] { return BTN_dob(x, y, &v, r.digits, r.decimals, 0, ""); });
      EXPECT_EQ(v, r.want);
    }
    next_frame();
    hover(0, 0);
  }
}

TEST_F(CellFields, DigitCountsOutsideTheCellsAreRefused) {
  float v = 3;
  for (int digits : {-1, 11, 40}) {
    ops.clear();
    press(105, 215);
    EXPECT_EQ(BTN_flt_range(100, 200, &v, digits, 0, -1e9, 1e9, "", 0), 0);
    EXPECT_FLOAT_EQ(v, 3);
    EXPECT_TRUE(ops.empty());
  }
  EXPECT_EQ(BTN_flt_range(100, 200, &v, 3, 11, -1e9, 1e9, "", 0), 0);
  EXPECT_FLOAT_EQ(v, 3);
  int i = 7;
  EXPECT_EQ(BTN_int(100, 200, &i, 0, 1, ""), 0);
  EXPECT_EQ(i, 7);
  // Ten digits of an int stop at the int's range instead of overflowing it.
  i = 2147483647;
  BTN_int(100, 200, &i, 10, 1, "");
  EXPECT_EQ(i, 2147483647);
}

TEST_F(CellFields, CharacterFieldCyclesTypesAndReports) {
  char cells[5] = "AB -";
  auto field = [&] { return BTN_chars(100, 300, cells, 4, "Code"); };
  press(112, 303);  // cell 1
  EXPECT_EQ(frame(field), 0);
  EXPECT_EQ(BTN_chars_hot_digit, 1);
  next_frame();
  key(kUp[0], kUp[1]);  // B -> A
  EXPECT_EQ(frame(field), 1);
  EXPECT_STREQ(cells, "AA -");
  key('x', 88);  // stored upper-case, hot moves to cell 2
  key('y', 89);
  EXPECT_EQ(frame(field), 1);
  EXPECT_STREQ(cells, "AXY-");
  EXPECT_EQ(BTN_chars_hot_digit, 3);
  key(kRight[0], kRight[1]);  // wraps to cell 0
  EXPECT_EQ(frame(field), 0);
  EXPECT_EQ(BTN_chars_hot_digit, 0);
  key(kLeft[0], kLeft[1]);
  key(kDown[0], kDown[1]);  // "-" -> blank on the last cell
  EXPECT_EQ(frame(field), 1);
  EXPECT_STREQ(cells, "AXY ");
  EXPECT_EQ(texts().back(), "AXY ");
  // The lower arrow of cell 0 steps A to B; the upper arrow of cell 3 steps the blank to "-".
  next_frame();
  press(104, 290);
  EXPECT_EQ(frame(field), 1);
  EXPECT_STREQ(cells, "BXY ");
  next_frame();
  press(135, 320);
  EXPECT_EQ(frame(field), 1);
  EXPECT_STREQ(cells, "BXY-");
  EXPECT_EQ(cells[4], 0);
  next_frame();
  EXPECT_EQ(frame(field), 0);
}

TEST_F(CellFields, LatLonGivesBackAnUntouchedAngle) {
  float x = 100, y = 400, lon = -0.5f, lat = 47.25f;
  EXPECT_EQ(enter_lat_lon(&x, &y, &lon, &lat), 0);
  EXPECT_EQ(y, 300);
  EXPECT_FLOAT_EQ(lon, -0.5f);
  EXPECT_FLOAT_EQ(lat, 47.25f);
  std::vector<std::string> t = texts();
  // lon: 0 degrees, -30.000 minutes; lat: 47 degrees, 15.000 minutes.
  EXPECT_NE(std::find(t.begin(), t.end(), "-30.000"), t.end());
  EXPECT_NE(std::find(t.begin(), t.end(), "15.000"), t.end());
  EXPECT_NE(std::find(t.begin(), t.end(), "47"), t.end());
}

}  // namespace

// The widget toolkit without a window: the label rule, strip and panel geometry from the quads
// the skins emit, close boxes, tabs and the dial, the clickable widgets and the sliders.
#include <cmath>
#include <cstring>

#include "OGL_font.h"
#include "OOPS_cpp/widget_fixture.h"
#include "xtim.h"

namespace {

// ---- labels ---------------------------------------------------------------------------------

TEST(Label, Split) {
  struct row {
    const char* label;
    const char* text;
    const char* extra;
    const char* help;
  } rows[] = {
      {"Plain words", "Plain words", "", ""},
      {"|English", "", "English", ""},
      {"Left | Right { Tip", "Left", "Right", "Tip"},
      {"Two  |x", "Two ", "x", ""},            // two blanks before "|" lose only one
      {"a{tip|x", "a{tip", "", "tip|x"},       // the last "|" after the last "{"
      {"t|e{help}", "t", "e", "help}"},        // no closing brace is looked for
      {"Text {Tip", "Text", "", "Tip"},
      {"", "", "", ""},
      {" ", " ", "", ""},
  };
  for (const row& r : rows) {
    std::string t = "x", e = "x", h = "x";
    BTN_expand_label(r.label, t, e, h);
    EXPECT_EQ(t, r.text) << r.label;
    EXPECT_EQ(e, r.extra) << r.label;
    EXPECT_EQ(h, r.help) << r.label;
  }
}

using LabelDraw = widget_test;

TEST_F(LabelDraw, Lines) {
  struct row {
    const char* part;
    int just;
    const char* line1;
    const char* line2;  // "" when not split
  } rows[] = {
      // Split at the blank after "Or": the blank before "Scenery" is as near the middle but
      // comes later.
      {"Add Or Remove Scenery", 0, "Add Or", "Remove Scenery"},
      {"Add Or Remove Scenery", 2, "Add Or", "Remove Scenery"},
      {"Add Or Remove Scenery", 1, "Add Or Remove Scenery", ""},  // centred: never split
      {"-I agree! and a very long part", 2, "I agree! and a very long part", ""},
      {"Twelve bytes", 0, "Twelve bytes", ""},
      {"thirteenbytes/", 0, "thirteenbytes/", ""},      // only separator is the last byte
      {"/thirteenbytes", 0, "/thirteenbytes", ""},      // ... or the first
      {"Scenery/Global-Tiles", 2, "Scenery/", "Global-Tiles"},  // "/" stays on line 1
  };
  for (const row& r : rows) {
    ops.clear();
    BTN_util_draw_label(100, 50, r.just, r.part, 0);
    auto t = of_kind('t');
    bool split = *r.line2 != 0;
    ASSERT_EQ(t.size(), split ? 2u : 1u) << r.part;
    int align = r.just == 0 ? 2 : r.just == 2 ? 0 : 1;
    EXPECT_EQ(t[0].text, r.line1) << r.part;
    EXPECT_EQ(t[0].just, align) << r.part;
    EXPECT_EQ(t[0].x0, 100);
    EXPECT_EQ(t[0].y0, split ? 54 : 49) << r.part;
    EXPECT_EQ(t[0].colour, 48);
    if (split) {
      EXPECT_EQ(t[1].text, r.line2) << r.part;
      EXPECT_EQ(t[1].y0, 44) << r.part;
      EXPECT_EQ(t[1].just, align);
    }
  }
  ops.clear();
  BTN_util_draw_label(10, 10, 0, "Lit", 1);
  EXPECT_EQ(of_kind('t')[0].colour, 91);
  ops.clear();
  BTN_util_draw_label(10, 10, 3, "Nothing", 0);
  BTN_util_draw_label(10, 10, 0, "", 0);
  EXPECT_TRUE(ops.empty());
}

// ---- strips ---------------------------------------------------------------------------------

using Skin = widget_test;

float left_of(const std::vector<BTN_draw_op>& q) {
  float l = 1e9f;
  for (const auto& o : q) l = std::fmin(l, o.x0);
  return l;
}
float right_of(const std::vector<BTN_draw_op>& q) {
  float r = -1e9f;
  for (const auto& o : q) r = std::fmax(r, o.x1);
  return r;
}

TEST_F(Skin, StripExtentsAndCaps) {
  struct row {
    int style;
    float x, y, width;
    size_t quads;
    float left, right, bottom, top;
  } rows[] = {
      {2, 99.6f, 50, 100, 5, 50, 150, 37, 63},   // centre rounded to 100
      {2, 100, 50, 101, 5, 49, 151, 37, 63},     // 101 wide draws 102
      {0, 400, 591, 800, 12, 0, 800, 575, 601},  // menu bar: shifted down 3
      {9, 100, 50, 51, 4, 72, 128, 37, 63},     // field box: 52 + 4 extra
      {8, 3, 10, 6, 0, 0, 0, 0, 0},              // n = -4: nothing
      {8, 5, 10, 10, 1, 3, 10, 2, 18},           // n = -2: the right cap only, 3..10
      {8, 6, 10, 12, 2, 0, 12, 2, 18},           // n = -1: both caps, overlapping by 2
      {8, 7, 10, 14, 3, 0, 14, 2, 18},           // n = 0: caps and a tile of length 0
  };
  for (const row& r : rows) {
    ops.clear();
    BTN_frame1(r.style, r.x, r.y, r.width, 57);
    auto q = of_kind('q');
    ASSERT_EQ(q.size(), r.quads) << r.style << " " << r.width;
    if (q.empty()) continue;
    EXPECT_FLOAT_EQ(left_of(q), r.left) << r.style << " " << r.width;
    EXPECT_FLOAT_EQ(right_of(q), r.right) << r.style << " " << r.width;
    EXPECT_FLOAT_EQ(q[0].y0, r.bottom);
    EXPECT_FLOAT_EQ(q[0].y1, r.top);
  }
  // Style 8's caps: 7 wide, the right one from image column 298 (S + M) to 305 (S + B).
  ops.clear();
  BTN_frame1(8, 6, 10, 12, 81);
  auto q = of_kind('q');
  EXPECT_FLOAT_EQ(q[0].x1 - q[0].x0, 7);
  EXPECT_FLOAT_EQ(q[1].s0, 298);
  EXPECT_FLOAT_EQ(q[1].s1, 305);
  EXPECT_EQ(q[1].colour, 81);
  EXPECT_FLOAT_EQ(q[1].t0, 219);
  EXPECT_FLOAT_EQ(q[1].t1, 235);
}

TEST_F(Skin, StripTilesAndTheirCut) {
  // Style 2, 60 wide at 100: caps 10, tiles of 32 from 80; n = 1, the second tile cut at 120.
  BTN_frame1(2, 100, 50, 60, 57);
  auto q = of_kind('q');
  ASSERT_EQ(q.size(), 4u);
  EXPECT_FLOAT_EQ(q[0].x0, 70);
  EXPECT_FLOAT_EQ(q[0].s0, 304);
  EXPECT_FLOAT_EQ(q[0].s1, 314);
  EXPECT_FLOAT_EQ(q[1].x0, 80);
  EXPECT_FLOAT_EQ(q[1].x1, 112);
  EXPECT_FLOAT_EQ(q[1].s1, 346);
  EXPECT_FLOAT_EQ(q[2].x0, 112);
  EXPECT_FLOAT_EQ(q[2].x1, 120);
  EXPECT_FLOAT_EQ(q[2].s1, 314 + 8 * 32.0f / 42.0f);
  EXPECT_FLOAT_EQ(q[3].x0, 120);
  EXPECT_FLOAT_EQ(q[3].s0, 346);
  EXPECT_FLOAT_EQ(q[3].s1, 356);
  // Picture-button backgrounds come from the sheet.
  ops.clear();
  BTN_frame1(11, 100, 50, 80, 57);
  EXPECT_EQ(of_kind('q')[0].slot, 362);
}

TEST_F(Skin, VerticalStrip) {
  // The scroll bar's trough between 30 and 686: centred at 358 and 664 high.
  BTN_frame0(6, 10, 358, 656);
  auto q = of_kind('q');
  ASSERT_FALSE(q.empty());
  EXPECT_FLOAT_EQ(q.front().y0, 26);
  EXPECT_FLOAT_EQ(q.front().y1, 36);
  EXPECT_FLOAT_EQ(q.front().t0, 248);
  EXPECT_FLOAT_EQ(q.back().y1, 690);
  EXPECT_FLOAT_EQ(q.back().t0, 278);
  EXPECT_FLOAT_EQ(q.back().t1, 288);
  for (const auto& o : q) {
    EXPECT_FLOAT_EQ(o.x0, 0);
    EXPECT_FLOAT_EQ(o.x1, 20);
    EXPECT_FLOAT_EQ(o.s0, 102);
  }
  // n = 32 tiles of 20 from 36; tile 32 runs 676..696 and is cut at 680 (t 258 + 4 x 2/3).
  ASSERT_EQ(q.size(), 35u);
  EXPECT_FLOAT_EQ(q[33].y0, 676);
  EXPECT_FLOAT_EQ(q[33].y1, 680);
  EXPECT_FLOAT_EQ(q[33].t1, 258 + 4 * 2.0f / 3.0f);
}

TEST_F(Skin, Misuse) {
  EXPECT_CRASH_ALERT(BTN_frame1(6, 0, 0, 10, 57), "Bad BTN_frame1 call!");
  EXPECT_CRASH_ALERT(BTN_frame1(14, 0, 0, 10, 57), "Bad BTN_frame1 call!");
  EXPECT_CRASH_ALERT(BTN_frame1(-1, 0, 0, 10, 57), "Bad BTN_frame1 call!");
  EXPECT_CRASH_ALERT(BTN_frame0(5, 10, 10, 100), "Bad BTN_frame0 call!");
  EXPECT_CRASH_ALERT(BTN_frame0(6, 10.5f, 10, 100), "BTN_frame0 non-int x_center!");
  EXPECT_CRASH_ALERT(BTN_frame0(6, 10, 10.5f, 100), "BTN_frame0 non-int y_center!");
  EXPECT_CRASH_ALERT(BTN_frame2(13, 0, 0, 10, 10, "Panel title", 1), "Bad BTN_frame2 call!.*Panel title");
  EXPECT_CRASH_ALERT(BTN_frame2(24, 0, 0, 10, 10, "", 1), "Bad BTN_frame2 call!");
}

// ---- panels ---------------------------------------------------------------------------------

TEST_F(Skin, PanelCoversItsOutsetsRowByColumn) {
  // Style 16 around (10, 10, 400 x 222): outsets 9 left and right, 14 below, 4 above.
  BTN_frame2(16, 10, 10, 400, 222, "", 0.5f);
  auto q = of_kind('q');
  // Rows: cap, 5 middle rows (nr = 4), cap; columns: cap, 12 middle (nc = 11), cap.
  ASSERT_EQ(q.size(), 7u * 14u);
  EXPECT_FLOAT_EQ(left_of(q), 1);
  EXPECT_FLOAT_EQ(right_of(q), 419);
  EXPECT_FLOAT_EQ(q.front().y0, -4);
  EXPECT_FLOAT_EQ(q.back().y1, 236);
  EXPECT_FLOAT_EQ(q.front().alpha, 0.5f);
  // The last middle row runs 186..226 and is cut at 206, showing the first 20 rows of its source.
  const BTN_draw_op& cut = q[5 * 14];
  EXPECT_FLOAT_EQ(cut.y0, 186);
  EXPECT_FLOAT_EQ(cut.y1, 206);
  EXPECT_FLOAT_EQ(cut.t0, 388);
  EXPECT_FLOAT_EQ(cut.t1, 408);
  // The last middle column (i = 11) runs 366..396 and is cut at 384.
  const BTN_draw_op& col = q[12];
  EXPECT_FLOAT_EQ(col.x0, 366);
  EXPECT_FLOAT_EQ(col.x1, 384);
  EXPECT_FLOAT_EQ(col.s1, 238 + 18);
  // Every piece within its source square.
  for (const auto& o : q) {
    EXPECT_GE(o.s0, 203);
    EXPECT_LE(o.s1, 303);
    EXPECT_GE(o.t0, 358);
    EXPECT_LE(o.t1, 458);
  }
}

TEST_F(Skin, PanelTitles) {
  struct row {
    int style;
    int colour;
    float dy;
  } rows[] = {{15, 48, 16}, {14, 45, 13}, {18, 52, 16}};
  float w = OGL_measure_string("Title");
  for (const row& r : rows) {
    ops.clear();
    BTN_frame2(r.style, 10, 20, 300, 100, "Title", 1);
    auto t = of_kind('t');
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].colour, r.colour);
    EXPECT_FLOAT_EQ(t[0].x0, 160 - w / 2);
    EXPECT_FLOAT_EQ(t[0].y0, 120 - r.dy);
    EXPECT_EQ(t[0].just, 0);
  }
  ops.clear();
  BTN_frame2(23, 10, 20, 300, 100, "Wizard", 1);
  EXPECT_EQ(of_kind('q')[0].slot, 362);
  EXPECT_FLOAT_EQ(of_kind('t')[0].x0, 20);
  EXPECT_FLOAT_EQ(of_kind('t')[0].y0, 104);
}

TEST_F(Skin, SubwinDefaults) {
  wins.swin_dx = 420;
  wins.swin_dy = 260;
  float right = 0, top = 0;
  BTN_subwin(30, 16, -1, -1, -1, -1, "", &right, &top);
  auto q = of_kind('q');
  EXPECT_FLOAT_EQ(left_of(q), 10 - 9);
  EXPECT_FLOAT_EQ(right_of(q), 410 + 9);
  EXPECT_FLOAT_EQ(q.back().y1, 10 + 192 + 4);
  EXPECT_FLOAT_EQ(right, 420);
  EXPECT_FLOAT_EQ(top, 242 - 30);
}

TEST_F(Skin, CloseBoxes) {
  wins.cur_win = 5;
  wins.swin_dx = 420;
  wins.swin_dy = 260;
  // A press in the left box: 1 at once, the right box is not drawn.
  press(16, 250);
  EXPECT_EQ(BTN_zap_boxes(1), 1);
  EXPECT_EQ(count('q'), 1);
  EXPECT_EQ(sprites_at(120, 197), 1);
  EXPECT_FLOAT_EQ(of_kind('q')[0].x0, 7);
  next_frame();
  press(420 - 7, 260 - 1);  // the right box's corner
  EXPECT_EQ(BTN_zap_boxes(0), 1);
  EXPECT_EQ(sprites_at(120, 178), 2);
  next_frame();
  EXPECT_EQ(BTN_zap_boxes(0), 0);
  // The background with close boxes draws them itself outside the dialog sub-windows.
  ops.clear();
  BTN_fillwin(1, 24);
  EXPECT_EQ(sprites_at(120, 178), 2);
  ops.clear();
  wins.cur_win = 994;
  BTN_fillwin(1, 24);
  EXPECT_EQ(sprites_at(120, 178), 0);
}

TEST_F(Skin, TabsAndDial) {
  int sel = 0;
  float cx = 88 + 53, cy = 600 - 38;
  press(cx + 45, cy);  // inside the drawn tab, outside its press box
  EXPECT_EQ(BTN_tab(1, 0, &sel, 3, "Tab"), 0);
  EXPECT_EQ(sel, 0);
  EXPECT_EQ(sprites_at(204, 459), 1);
  next_frame();
  press(cx - 50, cy + 13);
  EXPECT_EQ(BTN_tab(1, 0, &sel, 3, "Tab"), 1);
  EXPECT_EQ(sel, 3);
  EXPECT_EQ(sprites_at(204, 486), 1);  // selected in the same frame
  EXPECT_EQ(of_kind('t')[0].colour, 46);

  struct row {
    float dx, dy, heading;
  } rows[] = {{20, 0, 90}, {0, -20, 180}, {-20, 0, 270}, {0, 20, 0}};
  for (const row& r : rows) {
    float h = 45;
    mnw.mouse_held = 1;
    mnw.mouse_x = 200 + r.dx;
    mnw.mouse_y = 200 + r.dy;
    plot_dir(200, 200, &h, 0);
    EXPECT_NEAR(h, r.heading, 1e-3) << r.dx << "," << r.dy;
  }
  float h = 45;
  mnw.mouse_held = 0;
  plot_dir(200, 200, &h, 0);
  EXPECT_EQ(h, 45);
}

// ---- clickable widgets ----------------------------------------------------------------------

using Click = widget_test;

TEST_F(Click, PushButtonBoxFeedbackAndBlocking) {
  float w = OGL_measure_string("OK") + 21;
  press(100 + w / 2, 60);  // the corner counts
  EXPECT_EQ(BTN_action(100, 50, 0, 0, 1, "OK", "-"), 1);
  EXPECT_EQ(count('s'), 1);               // the pressed look is swapped to the screen at once
  EXPECT_EQ(sprites_at(304, 459), 1);     // style 3 over the body
  EXPECT_EQ(ops.back().kind, 's');
  next_frame();
  press(100 + w / 2, 61);
  EXPECT_EQ(BTN_action(100, 50, 0, 0, 1, "OK", "-"), 0);
  // Lit: no extra swap; feedback 0: neither swap nor pressed look.
  next_frame();
  press(100, 50);
  EXPECT_EQ(BTN_action(100, 50, 0, 1, 1, "OK", "-"), 1);
  EXPECT_EQ(count('s'), 0);
  next_frame();
  press(100, 50);
  EXPECT_EQ(BTN_action(100, 50, 0, 0, 0, "OK", "-"), 1);
  EXPECT_EQ(count('s'), 0);
  EXPECT_EQ(sprites_at(304, 459), 0);
  // The tool-tip while hovered; none and no press while a menu or the pop-up is open.
  next_frame();
  hover(100, 50);
  EXPECT_EQ(BTN_action(100, 50, 80, 0, 1, "OK{Says yes", "hint"), 0);
  EXPECT_EQ(help.tip_text, "Says yes");
  EXPECT_EQ(texts().back(), "hint");
  help.tip_text = "unset";
  mbar.open_menu = mbar_class::popup_slot;
  press(100, 50);
  EXPECT_EQ(BTN_action(100, 50, 80, 0, 1, "OK{Says yes", "-"), 0);
  EXPECT_EQ(help.tip_text, "unset");
}

TEST_F(Click, CheckBoxes) {
  int v = 7;
  BTN_bool(100, 100, &v, "|-I agree! to everything written here", 0);
  EXPECT_EQ(sprites_at(139, 197), 1);  // non-zero shows the on mark
  auto t = of_kind('t');
  ASSERT_EQ(t.size(), 1u);  // nothing left of the box, one unsplit line right of it
  EXPECT_EQ(t[0].text, "I agree! to everything written here");
  EXPECT_FLOAT_EQ(t[0].x0, 112);
  EXPECT_EQ(t[0].just, 0);
  next_frame();
  press(108, 112);  // the box's corner
  EXPECT_EQ(BTN_bool(100, 100, &v, "Box", 0), 1);
  EXPECT_EQ(v, 0);
  next_frame();
  press(100, 96);
  EXPECT_EQ(BTN_bool(100, 100, &v, "Box", 0), 1);
  EXPECT_EQ(v, 1);
  next_frame();
  press(100, 95);
  EXPECT_EQ(BTN_bool(100, 100, &v, "Box", 0), 0);
  EXPECT_EQ(v, 1);

  // Byte boxes keep any value without a press and toggle to 0 or 1 on one.
  unsigned char b = 5;
  signed char c = -1;
  bool o = false;
  next_frame();
  EXPECT_EQ(BTN_xbyt(100, 100, &b, "b"), 0);
  EXPECT_EQ(BTN_xchr(100, 100, (char*)&c, "c"), 0);
  EXPECT_EQ(b, 5);
  EXPECT_EQ(c, -1);
  press(100, 100);
  EXPECT_EQ(BTN_xbyt(100, 100, &b, "b"), 1);
  EXPECT_EQ(BTN_xchr(100, 100, (char*)&c, "c"), 1);
  EXPECT_EQ(BTN_xbol(100, 100, &o, "o"), 1);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(c, 0);
  EXPECT_TRUE(o);
}

TEST_F(Click, RadioSetHoldsOneChoice) {
  int v = 0;
  auto draw_set = [&]() {
    int hit = 0;
    for (int i = 0; i < 3; ++i) hit += BTN_is_int(100, 100 - 20.0f * i, &v, i, "Choice");
    return hit;
  };
  press(100, 80);  // the second button
  EXPECT_EQ(draw_set(), 1);
  EXPECT_EQ(v, 1);
  // The first button was drawn before the press was taken: it still showed the old choice.
  EXPECT_EQ(sprites_at(83, 142), 1);
  next_frame();
  draw_set();
  EXPECT_EQ(sprites_at(83, 142), 1);
  EXPECT_FLOAT_EQ(of_kind('q')[2].y0, 80 + 3 - 9);  // the on mark is the second button's
  // Pressing the one that is on keeps the choice and still reports the press.
  next_frame();
  press(100, 80);
  EXPECT_EQ(draw_set(), 1);
  EXPECT_EQ(v, 1);
}

TEST_F(Click, PopupTexts) {
  struct row {
    const char* texts;
    size_t n;
  } rows[] = {{"", 1}, {"a", 1}, {"a,b,c,", 4}, {",,", 3}};
  for (const row& r : rows) EXPECT_EQ(BTN_split_texts(r.texts, ',').size(), r.n) << r.texts;
  EXPECT_EQ(BTN_split_texts("a,b,c,", ',')[3], "");

  int idx = 7;
  BTN_textlist(200, 100, &idx, "a,b,c,", "", ',');
  EXPECT_EQ(idx, 3);  // clamped to the empty last text, which draws nothing
  EXPECT_TRUE(texts().empty());
  idx = -4;
  BTN_textlist(200, 100, &idx, "a,b,c,", "", ',');
  EXPECT_EQ(idx, 0);

  std::string many;
  for (int i = 0; i < 300; ++i) many += "x,";  // 301 texts
  EXPECT_CRASH_ALERT(BTN_textlist(200, 100, &idx, many, "Label", ','), "BTN_text_list overflow!");
}

TEST_F(Click, PopupBoxByLanguage) {
  std::string list = "Short,A much longer entry";
  float m = std::trunc(OGL_measure_string("A much longer entry"));
  int idx = 0;
  struct row {
    int lang;
    float shown;
  } rows[] = {{0, m}, {1, 0.95f * m}, {2, 0.9f * m}, {5, 0.95f * m}};
  for (const row& r : rows) {
    ops.clear();
    mnw.lang = r.lang;
    BTN_textlist(200, 100, &idx, list, "", ',');
    auto q = of_kind('q');
    float F = r.shown + 28;
    float W = 2 * std::round(F / 2) + 4;
    EXPECT_FLOAT_EQ(right_of(q) - left_of(q), W) << r.lang;
  }
  // The press box keeps the full width m whatever the language shows.
  mnw.lang = 2;
  next_frame();
  press(210 + m / 2 + 15, 108);
  BTN_textlist(200, 100, &idx, list, "", ',');
  EXPECT_EQ(mbar.popup_id, (int)(200 + 1024 * 100));
}

TEST_F(Click, PopupOpensTakesThePressAndHandsBackARow) {
  int idx = 1;
  const int id = (int)(300 + 1024 * 100);
  press(310, 105);
  EXPECT_EQ(BTN_textlist(300, 100, &idx, "Red,Green,Blue", "Colour", ','), 0);
  EXPECT_EQ(mbar.popup_id, id);
  EXPECT_EQ(mbar.open_menu, mbar_class::popup_slot);
  EXPECT_EQ(mnw.mouse_down_now, 0);  // taken: a button below does not fire
  EXPECT_EQ(BTN_action(310, 105, 50, 0, 1, "Under", "-"), 0);
  EXPECT_FLOAT_EQ(mnw.menu_click_x, 310);
  // The rows: the current one straddles the button's line, the others 12 apart.
  const auto& rows = mbar.menus[mbar_class::popup_slot].items;
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].box.bottom, 97);
  EXPECT_EQ(rows[1].box.top, 109);
  EXPECT_EQ(rows[0].box.bottom, 109);
  EXPECT_EQ(rows[2].box.top, 97);
  EXPECT_EQ(rows[2].text, "Blue");

  // A press on "Blue" chooses it; the owner takes it over in its next call.
  next_frame();
  press(300, 90);
  mbar.mbar_select_an_item_click();
  mbar.popup_id = 0;
  EXPECT_EQ(mbar.popup_pick_id, id);
  EXPECT_EQ(mbar.open_menu, -1);
  next_frame();
  EXPECT_EQ(BTN_textlist(300, 100, &idx, "Red,Green,Blue", "Colour", ','), 1);
  EXPECT_EQ(idx, 2);
  EXPECT_EQ(mbar.popup_pick_id, 0);
  EXPECT_EQ(texts().back(), "Blue");
}

// ---- sliders --------------------------------------------------------------------------------

using Slider = widget_test;

TEST_F(Slider, ThumbAndTrough) {
  struct row {
    int value;
    float T;
  } rows[] = {{0, 676}, {100, 39}, {50, 357.5f}, {-5, 676}, {200, 39}};
  for (const row& r : rows) EXPECT_FLOAT_EQ(BTN_vert_thumb(30, 686, 0, 100, r.value), r.T);
  int v = 0;
  BTN_vert_slider(0, 10, 30, 686, 0, 100, &v);
  EXPECT_EQ(sprites_at(83, 240), 1);
  for (const auto& o : of_kind('q')) {
    if (o.s0 == 83 && o.t0 == 240) {
      EXPECT_FLOAT_EQ((o.y0 + o.y1) / 2, 676);
    }
  }
  // An empty range draws the trough only and leaves the value.
  ops.clear();
  v = 5;
  EXPECT_EQ(BTN_vert_slider(0, 10, 30, 686, 3, 3, &v), 0);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(sprites_at(83, 240), 0);
  EXPECT_CRASH_ALERT(BTN_vert_slider(4, 10, 30, 686, 0, 100, &v), "Too many sliders!");
  EXPECT_CRASH_ALERT(BTN_vert_slider(-1, 10, 30, 686, 0, 100, &v), "Too many sliders!");
}

TEST_F(Slider, ClicksPagesAndRepeat) {
  struct row {
    int start;
    float y;
    int after;
  } rows[] = {
      {0, 695, 0},     // up arrow at the minimum: -1 clamped back
      {5, 695, 4},     // up arrow
      {5, 20, 6},      // down arrow
      {100, 20, 100},  // down arrow at the maximum
      {0, 300, 10},    // trough below the thumb: a page down
      {50, 600, 40},   // trough above the thumb: a page up
  };
  for (const row& r : rows) {
    int v = r.start;
    slider_grabbed[0] = 0;
    press(10, r.y);
    BTN_vert_slider(0, 10, 30, 686, 0, 100, &v);
    EXPECT_EQ(v, r.after) << r.start << " at " << r.y;
    next_frame();
  }
  // Held on the down arrow: nothing until held over a quarter second, then a step on each
  // frame with the five-per-second flag.
  int v = 5;
  mnw.mouse_held = 1;
  mnw.mouse_x = 10;
  mnw.mouse_y = 20;
  xtim.act_ticks[5] = 1;
  BTN_vert_slider(0, 10, 30, 686, 0, 100, &v);
  EXPECT_EQ(v, 5);
  mnw.mouse_held_long = 1;
  xtim.act_ticks[5] = 0;
  BTN_vert_slider(0, 10, 30, 686, 0, 100, &v);
  EXPECT_EQ(v, 5);
  xtim.act_ticks[5] = 1;
  BTN_vert_slider(0, 10, 30, 686, 0, 100, &v);
  EXPECT_EQ(v, 6);
  xtim.act_ticks[5] = 0;
}

TEST_F(Slider, DragValues) {
  struct row {
    float y;
    int value;
  } rows[] = {{686 - 11, 0}, {30 + 11, 100}, {800, 0}, {-50, 100}, {500, 27}, {358, 50}};
  for (const row& r : rows) {
    int v = 0;  // thumb at 676: the mouse starts on it
    slider_grabbed[1] = 0;
    mnw.mouse_held = 1;
    mnw.mouse_x = 12;
    mnw.mouse_y = 680;
    EXPECT_EQ(BTN_vert_slider(1, 10, 30, 686, 0, 100, &v), 1);
    mnw.mouse_x = 40;  // the drag may leave the column
    mnw.mouse_y = r.y;
    EXPECT_EQ(BTN_vert_slider(1, 10, 30, 686, 0, 100, &v), 1);
    EXPECT_EQ(v, r.value) << r.y;
  }
  // The same index is one grab flag; the release ends the drag.
  int w = 0;
  EXPECT_EQ(BTN_vert_slider(1, 300, 30, 686, 0, 100, &w), 1);
  mnw.mouse_held = 0;
  EXPECT_EQ(BTN_vert_slider(1, 10, 30, 686, 0, 100, &w), 0);
  EXPECT_EQ(slider_grabbed[1], 0);
}

TEST_F(Slider, Horizontal) {
  float v = 0.5f;
  EXPECT_EQ(BTN_horz_slider(100, 50, 200, 52, 0, 1, &v, 1, "Volume", "Loud"), 0);
  auto fill = [&]() {
    std::vector<BTN_draw_op> f;
    for (const auto& o : of_kind('q'))
      if (o.t0 == 219) f.push_back(o);
    return f;
  };
  auto thumb_x = [&]() {
    for (const auto& o : of_kind('q'))
      if (o.s0 == 263) return (o.x0 + o.x1) / 2;
    return -1.0f;
  };
  EXPECT_FLOAT_EQ(right_of(fill()) - left_of(fill()), 100);
  EXPECT_FLOAT_EQ(left_of(fill()), 100);
  EXPECT_FLOAT_EQ(thumb_x(), 200);
  // Dragging at left + 50: the value and the thumb at once, the fill in the next frame.
  next_frame();
  mnw.mouse_held = 1;
  mnw.mouse_x = 150;
  mnw.mouse_y = 60;
  EXPECT_EQ(BTN_horz_slider(100, 50, 200, 52, 0, 1, &v, 1, "Volume", "Loud"), 1);
  EXPECT_FLOAT_EQ(v, 0.25f);
  EXPECT_FLOAT_EQ(right_of(fill()) - left_of(fill()), 100);
  EXPECT_FLOAT_EQ(thumb_x(), 150);
  // Not draggable: no thumb, no change. Fill colour 81: no fill.
  next_frame();
  EXPECT_EQ(BTN_horz_slider(100, 50, 200, 81, 0, 1, &v, 0, "Volume", "Loud"), 0);
  EXPECT_FLOAT_EQ(v, 0.25f);
  EXPECT_TRUE(fill().empty());
  EXPECT_FLOAT_EQ(thumb_x(), -1);
  // An empty range is widened: min 5.01; the thumb and dragging run from 5 to 5.01.
  next_frame();
  float e = 5;
  mnw.mouse_x = 100;
  EXPECT_EQ(BTN_horz_slider(100, 50, 200, 52, 5, 5, &e, 1, "", ""), 1);
  EXPECT_FLOAT_EQ(e, 5);
  EXPECT_FLOAT_EQ(thumb_x(), 100);
  mnw.mouse_x = 300;
  BTN_horz_slider(100, 50, 200, 52, 5, 5, &e, 1, "", "");
  EXPECT_FLOAT_EQ(e, 5.01f);
}

}  // namespace

// The list's rules without drawing: rows per height, the row under a press, keys with the
// type-ahead and its one-second reset, and the mouse part of a frame (wheel, clamps, clicks).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "butn_list.h"

namespace {

std::vector<std::string> g_names = {"Aircraft", "Airfoils", "Custom Scenery", "doc",
                                    "Documentation", "dome", "Earth nav data", "Output",
                                    "Resources", "\xC3\x9C" "bung", "\xC3\xA9t\xC3\xA9",
                                    "\xD0\x96\xD0\xB8\xD0\xB2"};

struct ListState {
  int centre = 0, selected = 0;
  int first = 0, last = (int)g_names.size() - 1;
  int R = 2;  // five rows shown
  void key(int ch, int vkey, float now) {
    BTN_list_key(ch, vkey, 8, &centre, &selected, first, last, R, now, BTN_name_from_vector,
                 &g_names);
  }
};

TEST(ListLogic, RowsAndRowUnderPress) {
  EXPECT_EQ(BTN_list_half_rows(0), 10) << "the default box shows 21 rows";
  EXPECT_EQ(BTN_list_half_rows(220), 10);
  EXPECT_EQ(BTN_list_half_rows(100), 4);
  EXPECT_EQ(BTN_list_half_rows(59), 1);
  const struct {
    float mouse_y;
    int want;
  } rows[] = {{180, 7}, {184.9f, 7}, {185, 6}, {175, 8}, {279, 7 - 10}, {81, 7 + 10}};
  for (const auto& r : rows) EXPECT_EQ(BTN_list_row_at(7, 180, r.mouse_y), r.want) << r.mouse_y;
}

TEST(ListLogic, UpDownPagesHomeEnd) {
  type_ahead.clear();
  ListState s;
  s.centre = 2, s.selected = 4;  // the bottom row
  s.key(31, 40, 0);              // Down past the bottom: the list follows
  EXPECT_EQ(s.selected, 5);
  EXPECT_EQ(s.centre, 3);
  s.key(30, 38, 0);
  s.key(30, 38, 0);
  s.key(30, 38, 0);  // Up to the top row (2), then past it
  s.key(30, 38, 0);
  EXPECT_EQ(s.selected, 1);
  EXPECT_EQ(s.centre, 3);
  s.key(30, 38, 0);  // 0: above the top row
  EXPECT_EQ(s.selected, 0);
  EXPECT_EQ(s.centre, 2);
  s.key('W', 35, 0);  // End (its stand-in letter is never typed)
  EXPECT_EQ(s.selected, 11);
  EXPECT_EQ(s.centre, 9);
  EXPECT_TRUE(type_ahead.empty());
  s.key('P', 36, 0);  // Home
  EXPECT_EQ(s.selected, 0);
  EXPECT_EQ(s.centre, 2);
  s.key('V', 34, 0);  // Page Down: a page of 2R rows, the selection keeps its row
  EXPECT_EQ(s.selected, 4);
  EXPECT_EQ(s.centre, 6);
  s.key('U', 33, 0);
  EXPECT_EQ(s.selected, 0);
  EXPECT_EQ(s.centre, 2);
  s.key('>', 112, 0);  // F1: no type-ahead
  s.key('c', 45, 0);   // Insert
  EXPECT_TRUE(type_ahead.empty());
  EXPECT_EQ(s.selected, 0);
}

TEST(ListLogic, TypeAhead) {
  const struct {
    const char* name;
    std::vector<std::pair<int, float>> keys;  // character, clock time
    int want;
    const char* want_text;
  } cases[] = {
      {"d then o within a second, either case", {{'D', 10}, {'o', 10.5f}}, 3, "Do"},
      {"a longer prefix", {{'d', 10}, {'o', 10.2f}, {'c', 10.4f}, {'U', 10.6f}}, 4, "docU"},
      {"d, a pause, then o starts again", {{'d', 10}, {'o', 12}}, 7, "o"},
      {"a pause of exactly one second keeps the text", {{'d', 10}, {'o', 11}}, 3, "do"},
      {"a prefix that matches nothing keeps the selection", {{'d', 10}, {'x', 10.1f}}, 3, "dx"},
      {"and further letters cannot match until the pause", {{'d', 10}, {'x', 10.1f},
                                                             {'o', 10.2f}}, 3, "dxo"},
      {"a non-ASCII letter matches its own bytes", {{0xDC, 10}}, 9, "\xC3\x9C"},
      {"its lower case does not", {{0xFC, 10}}, 0, "\xC3\xBC"},
      {"a two-letter non-ASCII prefix", {{0xE9, 10}, {'t', 10.1f}}, 10, "\xC3\xA9t"},
      {"Cyrillic", {{0x416, 10}, {0x438, 10.1f}}, 11, "\xD0\x96\xD0\xB8"},
      {"a blank is typed too", {{'c', 10}, {'u', 10.1f}, {'s', 10.1f}, {'t', 10.1f},
                                {'o', 10.1f}, {'m', 10.1f}, {' ', 10.1f}, {'s', 10.1f}}, 2,
       "custom s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    type_ahead.clear();
    last_type_ahead = -1;
    ListState s;
    for (const auto& k : c.keys) s.key(k.first, 0, k.second);
    EXPECT_EQ(s.selected, c.want);
    EXPECT_EQ(type_ahead, c.want_text);
  }
  // A match below the visible rows brings it to the bottom row; above them, to the top row.
  type_ahead.clear();
  ListState s;
  s.key('r', 0, 20);
  EXPECT_EQ(s.selected, 8);
  EXPECT_EQ(s.centre, 6);
  s.key('a', 0, 30);
  EXPECT_EQ(s.selected, 0);
  EXPECT_EQ(s.centre, 2);
  // An empty list keeps the typed text and selects nothing.
  ListState empty;
  empty.first = 0, empty.last = -1;
  empty.key('q', 0, 40);
  EXPECT_EQ(empty.selected, 0);
  EXPECT_EQ(type_ahead, "q");
}

TEST(ListLogic, MouseWheelClampsAndClicks) {
  // A box at x 10..530 and y 70..290.
  struct frame {
    const char* name;
    int centre, selected, first, last;
    float mx, my;
    int pressed, dbl, wheel;
    int want_centre, want_selected, want_result, want_wheel;
  } frames[] = {
      {"wheel up over the box scrolls up and is used", 10, 5, 0, 40, 100, 180, 0, 0, 3, 7, 5, 0,
       0},
      {"wheel outside the box stays for others", 10, 5, 0, 40, 600, 180, 0, 0, 3, 10, 5, 0, 3},
      {"wheel past the top clamps", 1, 1, 0, 40, 100, 180, 0, 0, 5, 0, 1, 0, 0},
      {"a single click selects the row", 10, 5, 0, 40, 100, 150, 1, 0, 0, 10, 13, 0, 0},
      {"the second press of a double-click reports", 10, 13, 0, 40, 100, 150, 1, 1, 0, 10, 13,
       1, 0},
      {"a click below the last item clamps to it", 3, 0, 0, 4, 100, 80, 1, 0, 0, 3, 4, 0, 0},
      {"a double-click outside reports nothing", 10, 5, 0, 40, 100, 300, 1, 1, 0, 10, 5, 0, 0},
      {"one item", 7, 9, 2, 2, 100, 180, 0, 0, 0, 2, 2, 0, 0},
      {"a selection past the end is clamped", 10, 99, 0, 40, 0, 0, 0, 0, 0, 10, 40, 0, 0},
  };
  for (auto f : frames) {
    SCOPED_TRACE(f.name);
    int r = BTN_list_mouse(&f.centre, &f.selected, f.first, f.last, 10, 180, 520, 220, f.mx, f.my,
                           f.pressed, f.dbl, &f.wheel);
    EXPECT_EQ(f.centre, f.want_centre);
    EXPECT_EQ(f.selected, f.want_selected);
    EXPECT_EQ(r, f.want_result);
    EXPECT_EQ(f.wheel, f.want_wheel);
  }
}

}  // namespace

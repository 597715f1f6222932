// The menu table without a window: layout of titles and rows, the press and release protocol as
// the frame pump drives it, the pop-up list's fitting, drawing, index checks, and menu
// definition files read from disk.
#include <cstring>

#include "OGL_font.h"
#include "OOPS_cpp/widget_fixture.h"
#include "harness/log_test.h"
#include "hl_event.h"
#include "xtim.h"

std::vector<int> g_chosen;
// The application's menu hook, recording what was chosen.
void APP_handlemenu(int value) { g_chosen.push_back(value); }

namespace {

using box = mbar_class::box_t;

void expect_box(const box& b, int l, int bo, int r, int t, const char* what) {
  EXPECT_EQ(b.left, l) << what;
  EXPECT_EQ(b.bottom, bo) << what;
  EXPECT_EQ(b.right, r) << what;
  EXPECT_EQ(b.top, t) << what;
}

struct Menus : widget_test {
  void SetUp() override {
    widget_test::SetUp();
    g_chosen.clear();
    xtim.run_time = 100;
  }
  // File (Open, -, Quit), Edit (Copy), Plugins, View.
  void make_bar() {
    mbar.mbar_create_menu(0, 0, "File");
    mbar.mbar_append_menu_item(0, 0, 11, "Open");
    mbar.mbar_append_menu_item(0, 1, 0, "-");
    mbar.mbar_append_menu_item(0, 2, 12, "Quit");
    mbar.mbar_create_menu(1, 0, "Edit");
    mbar.mbar_append_menu_item(1, 0, 21, "Copy");
    mbar.mbar_append_menu_item(1, 1, 22, "=Disabled");
  }
  // The frame pump's handling of a press and of a release at (x, y), the clock at t.
  void click_at(float x, float y) {
    mnw.mouse_x = x;
    mnw.mouse_y = y;
    mnw.mouse_down_now = 1;
    MACIBM_handle_click();
  }
  void release_at(float x, float y, float after) {
    xtim.run_time += after;
    mnw.mouse_x = x;
    mnw.mouse_y = y;
    mnw.mouse_down_now = 0;
    MACIBM_handle_release();
  }
  const mbar_class::menu_struct& slot(int n) { return mbar.menus[(size_t)n]; }
};

TEST_F(Menus, TitlesSideBySideAtTheTopEdge) {
  const char* titles[] = {"File", "Plugins", "Window"};
  for (int i = 0; i < 3; ++i) mbar.mbar_create_menu(i, 0, titles[i]);
  int w0 = (int)OGL_measure_string("File"), wp = (int)(OGL_measure_string("Plugins") + 30);
  expect_box(slot(0).box, 0, 582, (int)(OGL_measure_string("File") + 30), 600, "File");
  int x1 = slot(0).box.right;
  EXPECT_GE(x1, w0 + 30);
  expect_box(slot(1).box, x1, 582, (short)(x1 + wp), 600, "Plugins");
  // After "Plugins" the next menu starts where it starts.
  EXPECT_EQ(slot(2).box.left, x1);
  // Re-creating slot 0 starts the bar again at 0.
  mbar.mbar_create_menu(0, 0, "Again");
  EXPECT_EQ(slot(0).box.left, 0);
  // Titles are cut to 40 bytes, never inside a character.
  mbar.mbar_create_menu(3, 0, std::string(41, 'x'));
  EXPECT_EQ(slot(3).title.size(), 40u);
  mbar.mbar_create_menu(4, 0, std::string(39, 'x') + "\xC3\xA9");
  EXPECT_EQ(slot(4).title, std::string(39, 'x'));
}

TEST_F(Menus, RowsWidthsPlaceholdersAndRemoval) {
  make_bar();
  const int B = 582;
  float wide = 40;
  for (const char* t : {"Open", "-", "Quit"}) wide = std::max(wide, OGL_measure_string(t) + 40);
  const auto& it = slot(0).items;
  expect_box(it[0].box, 0, B - 14, (int)wide, B - 2, "Open");
  expect_box(it[1].box, 0, B - 16, (int)wide, B - 14, "separator");
  expect_box(it[2].box, 0, B - 28, (int)wide, B - 16, "Quit");
  // Appending item 5 to a menu with three adds two empty rows that take no room.
  mbar.mbar_append_menu_item(0, 5, 13, "Exit");
  ASSERT_EQ(slot(0).items.size(), 6u);
  EXPECT_EQ(slot(0).items[3].text, "");
  EXPECT_EQ(slot(0).items[5].box.top, B - 28);
  EXPECT_EQ(slot(0).items[5].box.bottom, B - 40);
  // Removing the separator moves the later rows up by its 2 units.
  mbar.mbar_remove_menu_item(0, 1);
  ASSERT_EQ(slot(0).items.size(), 5u);
  EXPECT_EQ(slot(0).items[1].text, "Quit");
  EXPECT_EQ(slot(0).items[1].box.top, B - 14);
  EXPECT_EQ(slot(0).items[1].box.bottom, B - 26);
  // Renaming keeps the value and lays the menu out again up to that item.
  mbar.mbar_rename_menu_item(0, 0, "Open a much longer entry");
  EXPECT_EQ(slot(0).items[0].value, 11);
  EXPECT_EQ(slot(0).items[0].box.right, (int)(OGL_measure_string("Open a much longer entry") + 40));
  // Negative indices do nothing.
  mbar.mbar_append_menu_item(-1, 0, 1, "x");
  mbar.mbar_append_menu_item(0, -1, 1, "x");
  mbar.mbar_remove_menu_item(0, -1);
  EXPECT_EQ(slot(0).items.size(), 5u);
}

TEST_F(Menus, SubmenuOpensOnItsParentRow) {
  make_bar();
  mbar.mbar_create_menu(2, 0 * 300 + 2, "More");
  EXPECT_EQ(slot(2).parent, 0);
  const box& row = slot(0).items[2].box;
  expect_box(slot(2).box, row.left, row.bottom, row.right, row.top, "submenu box");
  mbar.mbar_append_menu_item(2, 0, 31, "First");
  expect_box(slot(2).items[0].box, row.left, row.bottom - 2, slot(2).items[0].box.right,
             row.top - 2, "first row");
  // A press on the parent row while the parent is open opens the submenu.
  mbar.open_menu = 0;
  click_at(10, row.bottom + 5);
  EXPECT_EQ(mbar.open_menu, 2);
  EXPECT_TRUE(g_chosen.empty());
}

TEST_F(Menus, IndexMisuseIsACrashAlert) {
  make_bar();
  EXPECT_CRASH_ALERT(mbar.mbar_create_menu(1520, 0, "T"), "Menu index out of range in create_menu!");
  EXPECT_CRASH_ALERT(mbar.mbar_create_menu(-1, 0, "T"), "Menu index out of range in create_menu!");
  EXPECT_CRASH_ALERT(mbar.mbar_create_menu(5, 4 * 300 + 0, "T"), "create_menu!");  // empty parent
  EXPECT_CRASH_ALERT(mbar.mbar_create_menu(5, 0 * 300 + 9, "T"), "create_menu!");  // no item 9
  EXPECT_CRASH_ALERT(mbar.mbar_create_menu(5, -1, "T"), "create_menu!");
  EXPECT_CRASH_ALERT(mbar.mbar_append_menu_item(1520, 0, 0, "x"), "Menu index out of range in append_menu!");
  EXPECT_CRASH_ALERT(mbar.mbar_append_menu_item(0, 300, 0, "x"), "Item index out of range in append_menu!");
  EXPECT_CRASH_ALERT(mbar.mbar_remove_menu_item(0, 7), "Item index out of range");
  EXPECT_CRASH_ALERT(mbar.mbar_rename_menu_item(0, 9, "x"), "Item index out of range");
  EXPECT_CRASH_ALERT(mbar.mbar_nuke_menu(1520), "Menu index out of range");
}

TEST_F(Menus, PressAndReleaseProtocol) {
  make_bar();
  float file_x = 10, title_y = 590;
  // A quick click on a title opens it; its release in place is filtered out by the pump.
  click_at(file_x, title_y);
  EXPECT_EQ(mbar.open_menu, 0);
  EXPECT_EQ(mnw.mouse_down_now, 0);  // taken: no widget sees it
  release_at(file_x + 1, title_y, 0.1f);
  EXPECT_EQ(mbar.open_menu, 0);
  // A second quick click on the same title closes it.
  click_at(file_x, title_y);
  release_at(file_x, title_y, 0.1f);
  EXPECT_EQ(mbar.open_menu, -1);
  // Open, then a click outside every title and item closes it without calling the hook.
  click_at(file_x, title_y);
  click_at(600, 300);
  EXPECT_EQ(mbar.open_menu, -1);
  EXPECT_TRUE(g_chosen.empty());
  // A click on an item calls the hook once and closes the menu.
  click_at(file_x, title_y);
  click_at(file_x, 582 - 22);  // "Quit"
  EXPECT_EQ(g_chosen, std::vector<int>{12});
  EXPECT_EQ(mbar.open_menu, -1);
  EXPECT_EQ(mnw.mouse_down_now, 0);
  // Press on the title, drag to an item, release there: the item is chosen.
  g_chosen.clear();
  click_at(file_x, title_y);
  release_at(file_x, 582 - 8, 0.3f);  // "Open"
  EXPECT_EQ(g_chosen, std::vector<int>{11});
  // Releasing on a separator or a "=" item chooses nothing and leaves the menu open.
  g_chosen.clear();
  click_at(file_x, title_y);
  release_at(file_x, 582 - 15, 0.3f);
  EXPECT_EQ(mbar.open_menu, 0);
  float edit_x = slot(1).box.left + 5.0f;
  click_at(edit_x, title_y);
  EXPECT_EQ(mbar.open_menu, 1);
  release_at(edit_x, 582 - 20, 0.3f);  // "=Disabled"
  EXPECT_EQ(mbar.open_menu, 1);
  EXPECT_TRUE(g_chosen.empty());
  // Releasing over the open title after holding over a second closes it.
  release_at(edit_x, title_y, 1.5f);
  EXPECT_EQ(mbar.open_menu, -1);
}

TEST_F(Menus, HoverOpensAnotherTitleAndEmptySlotsAreNeverHit) {
  make_bar();
  mbar.open_menu = 0;
  mnw.mouse_x = slot(1).box.left + 5.0f;
  mnw.mouse_y = 590;
  EXPECT_EQ(mbar.mbar_in_any_menu(), 1);
  mbar.mbar_select_an_item_click();
  EXPECT_EQ(mbar.open_menu, 1);
  // Over the open title itself, or over nothing: no hover.
  mnw.mouse_x = 600;
  EXPECT_EQ(mbar.mbar_in_any_menu(), 0);
  // Empty slots have the box 0, 0, 0, 0: a press at that point opens nothing.
  mbar.open_menu = -1;
  click_at(0, 0);
  EXPECT_EQ(mbar.open_menu, -1);
  // A closed pop-up's stale outline is not a title to hover over.
  int idx = 0;
  press(300, 100);
  BTN_textlist(300, 100, &idx, "a,b", "", ',');
  mbar.open_menu = 0;
  mnw.mouse_x = 300;
  mnw.mouse_y = 100;
  EXPECT_EQ(mbar.mbar_in_any_menu(), 0);
}

TEST_F(Menus, DrawingTheBarAndAMenu) {
  make_bar();
  mbar.mbar_create_menu(2, 0 * 300 + 2, "More");
  mbar.mbar_draw_menu_bar();
  mbar.mbar_draw_menus();
  EXPECT_TRUE(ops.empty());  // nothing open: nothing drawn
  mbar.open_menu = 0;
  hover(10, 582 - 8);
  mbar.mbar_draw_menu_bar();
  EXPECT_EQ(texts(), (std::vector<std::string>{"File", "Edit"}));
  ops.clear();
  mbar.mbar_draw_menus();
  // Panel: style 20 around the rows, 2 below the lowest and 2 above the highest.
  auto q = of_kind('q');
  ASSERT_FALSE(q.empty());
  EXPECT_EQ(q[0].s0, 70);
  EXPECT_FLOAT_EQ(q[0].y0, (582 - 28 - 2) - 13);
  // Title box and highlighted "Open" row at a quarter alpha in colour 41.
  auto f = of_kind('f');
  ASSERT_EQ(f.size(), 2u);
  EXPECT_FLOAT_EQ(f[0].y0, 582);
  EXPECT_FLOAT_EQ(f[1].y0, 582 - 14);
  EXPECT_FLOAT_EQ(f[1].alpha, 0.25f);
  // The separator as two lines, the rows' texts 18 in, the submenu marker on "Quit"'s row.
  EXPECT_EQ(count('l'), 2);
  EXPECT_EQ(texts(), (std::vector<std::string>{"Open", "Quit"}));
  EXPECT_FLOAT_EQ(of_kind('t')[0].x0, 18);
  EXPECT_EQ(sprites_at(167 - 4.5f, 187 - 4.5f), 1);
}

TEST_F(Menus, PopupFittingNeverChangesTheOwnersValue) {
  // A list of 10 whose current row is near the bottom of the sub-window: the list rises a row
  // per frame until its lowest row is at 0 or above; the owner's index stays.
  int idx = 2;
  press(300, 30);
  BTN_textlist(300, 30, &idx, "0,1,2,3,4,5,6,7,8,9", "", ',');
  auto lowest = [] {
    int lo = 9999;
    for (const auto& it : mbar.menus[mbar_class::popup_slot].items) lo = std::min(lo, (int)it.box.bottom);
    return lo;
  };
  EXPECT_LT(lowest(), 0);
  int frames = 0;
  while (lowest() < 0 && frames < 20) {
    next_frame();
    BTN_textlist(300, 30, &idx, "0,1,2,3,4,5,6,7,8,9", "", ',');
    ++frames;
  }
  EXPECT_GE(lowest(), 0);
  EXPECT_EQ(frames, 5);  // row 9 lies 84 below row 2: the list's offset rises from 2 to 7
  EXPECT_EQ(idx, 2);
  EXPECT_EQ(mbar.popup_row(), 7);
  // A press outside closes it with the owner's value unchanged.
  next_frame();
  click_at(700, 500);
  EXPECT_EQ(mbar.popup_id, 0);
  next_frame();
  BTN_textlist(300, 30, &idx, "0,1,2,3,4,5,6,7,8,9", "", ',');
  EXPECT_EQ(idx, 2);
  EXPECT_EQ(texts().back(), "2");
  // A list taller than the sub-window stays where the owner's index puts it.
  wins.swin_dy = 60;
  std::string tall;
  for (int i = 0; i < 20; ++i) tall += std::to_string(i) + (i < 19 ? "," : "");
  idx = 10;
  press(300, 30);
  BTN_textlist(300, 30, &idx, tall, "", ',');
  for (int i = 0; i < 5; ++i) {
    next_frame();
    BTN_textlist(300, 30, &idx, tall, "", ',');
    EXPECT_EQ(mbar.popup_row(), 10);
  }
  // A sub-window switch clears the pop-up.
  EXPECT_EQ(mbar.mbar_clear_popup(), 1520u);
  expect_box(mbar.menus[mbar_class::popup_slot].box, -1, -1, -1, -1, "cleared");
}

// ---- menu definition files ------------------------------------------------------------------

struct MenuFile : vt_log_test {
  MenuFile() : vt_log_test("menus") {}
  void SetUp() override {
    vt_log_test::SetUp();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    mnw = mnw_struct();
    wins.pix_dy = 600;
    mbar.mbar_nuke_menus(1);
    mbar.open_menu = -1;
  }
  void write(const std::string& name, const std::string& body) {
    ASSERT_TRUE(vt_mkdirs(dir / "menus/English/"));
    ASSERT_TRUE(vt_write_file(dir / ("menus/English/" + name), body));
  }
  const mbar_class::menu_struct& slot(int n) { return mbar.menus[(size_t)n]; }
};

TEST_F(MenuFile, ValidBlocksSeparatorsAndIndentation) {
  write("menus.txt",
        "I\n1 version\n"
        "0 File\n  1 Open\n\t0 -\n2 Quit\n-\n"
        "\n\n"
        "   0   Edit menu\n5 Copy it\n   -\n"
        "2 Recent\r\n7 a.txt\r\n-\r\n");
  mbar.mbar_read_menus(dir.path, "menus.txt");
  EXPECT_EQ(slot(0).title, "File");
  ASSERT_EQ(slot(0).items.size(), 3u);
  EXPECT_EQ(slot(0).items[1].text, "-");
  EXPECT_EQ(slot(0).items[1].box.top - slot(0).items[1].box.bottom, 2);
  EXPECT_EQ(slot(0).items[2].value, 2);
  EXPECT_EQ(slot(1).title, "Edit menu");
  EXPECT_EQ(slot(1).items[0].text, "Copy it");
  EXPECT_EQ(slot(1).items[0].value, 5);
  EXPECT_EQ(slot(2).parent, 0);  // link 2: item 2 of slot 0
  EXPECT_EQ(slot(2).items[0].text, "a.txt");
  EXPECT_TRUE(slot(3).title.empty());
  EXPECT_EQ(log().find("ERROR"), std::string::npos);
}

TEST_F(MenuFile, MalformedBlocksAreLoggedAndSkipped) {
  std::string longnum(600, '7');
  write("bad.txt",
        "I\n1 version\n"
        "0 Good\n1 One\n-\n"                  // 0
        "x1 Bad number\n1 One\n-\n"           // 1 skipped
        "0 Items\n1\n-\n"                     // 2 skipped: an item line without a blank
        "0 Long\n" + longnum + " x\n-\n" +    // 3 skipped: number too long
        "0 Bad\xFF title\n1 Kept\n-\n"        // 4 kept, logged
        "3 Hangs on nothing\n-\n"             // 5 skipped: item 3 of slot 0 does not exist
        "-\n"                                 // 6 skipped: no menu line
        "0 Tail\n4 never closed");            // 7 skipped: the file ends inside the block
  mbar.mbar_read_menus(dir.path, "bad.txt");
  EXPECT_EQ(slot(0).title, "Good");
  EXPECT_EQ(slot(4).title, "Bad\xFF title");
  EXPECT_EQ(slot(4).items[0].text, "Kept");
  for (int n : {1, 2, 3, 5, 6, 7}) {
    EXPECT_TRUE(slot(n).title.empty() && slot(n).items.empty()) << n;
  }
  std::string l = log();
  EXPECT_NE(l.find("ERROR: menu string Bad\xFF title has invalid UTF8 characters."), std::string::npos);
  for (const char* why : {"block 1 skipped: menu line: bad number", "block 2 skipped: item line: no blank",
                          "block 3 skipped: item line: number too long",
                          "block 5 skipped: the menu line names no existing item",
                          "block 6 skipped: the block has no menu line",
                          "block 7 skipped: the file ends inside the block"})
    EXPECT_NE(l.find(why), std::string::npos) << why;
}

TEST_F(MenuFile, EmptyFileMakesNoMenuAndWrongHeadersQuit) {
  write("empty.txt", "I\n1 version\n\n  \n");
  mbar.mbar_read_menus(dir.path, "empty.txt");
  for (const auto& m : mbar.menus) EXPECT_TRUE(m.title.empty() && m.items.empty());
  write("v2.txt", "I\n2 version\n0 File\n-\n");
  std::string v2 = dir / "menus/English/v2.txt";
  EXPECT_EXIT(
      {
        dup2(2, 1);
        mbar.mbar_read_menus(dir.path, "v2.txt");
        _exit(99);
      },
      ::testing::ExitedWithCode(0), "Cannot open file!.*v2.txt.*Trash this copy");
  EXPECT_EXIT(
      {
        dup2(2, 1);
        mbar.mbar_read_menus(dir.path, "missing.txt");
        _exit(99);
      },
      ::testing::ExitedWithCode(0), "Cannot open file!");
}

}  // namespace

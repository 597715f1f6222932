#pragma once
// `mbar`: the menu table. 1520 menu slots; top-level menus show their titles in a bar along the
// top of the main window while one of them is open, a submenu opens from an item of its parent
// and covers the parent's panel, and slot 1519 is the one pop-up list that the pop-up choice
// widget (BTN_textlist) lays out around its button. Only one menu (or the pop-up) is open and
// drawn at a time. A chosen item's value goes to the application's APP_handlemenu; a chosen
// pop-up row goes back to its owner through popup_pick_id and popup_pick_row.
//
// The frame pump drives it: every mouse press goes to mbar_select_an_item_click (then popup_id
// is reset, so any press closes an open pop-up unless it picks a row), releases that are not a
// quick click in place go to mbar_select_an_item_release, the hover rule (mbar_in_any_menu) runs
// every frame, and the bar and the open menu are drawn after the tool-tip.
//
// Misuse by code (a slot index outside 0..1519, an item index outside 0..299 or naming no item,
// a submenu link naming no item) is a crash alert. Main thread only; no locks.
#include <string>
#include <vector>

// The application's menu hook: the value of a chosen menu item. Main thread.
void APP_handlemenu(int value);

class mbar_class {
 public:
  static constexpr int slot_count = 1520;
  static constexpr int popup_slot = 1519;
  static constexpr int item_limit = 300;
  static constexpr int title_limit = 40;

  // A box in UI units of the current sub-window, stored truncated toward zero.
  struct box_t {
    short left = 0, bottom = 0, right = 0, top = 0;
  };
  struct item_struct {
    std::string text;  // "-..." a separator row 2 high; "=..." shown, never chosen; "" not shown
    int value = 0;     // handed to APP_handlemenu when chosen
    box_t box;         // the item's row
  };
  struct menu_struct {
    std::string title;  // at most 40 bytes
    int parent = -1;    // -1 top-level, pop-up or empty; else the parent menu's slot
    box_t box;          // title box, the parent item's row (submenu), or the pop-up's outline
    std::vector<item_struct> items;
  };

  std::vector<menu_struct> menus;  // 1520 slots once mbar_nuke_menus(1) has run
  int open_menu = -1;              // -1 none; a slot index; 1519 while the pop-up is open
  int popup_id = 0;                // owner whose pop-up list is shown; 0 none
  int popup_pick_id = 0;           // owner whose row was just chosen; 0 none
  int popup_pick_row = 0;          // that row

  // Fills slot n as a top-level menu (link 0) or as the submenu of item link % 300 of slot
  // link / 300. Titles are cut to 40 bytes (never inside a UTF-8 character).
  void mbar_create_menu(int n, int link, std::string title);
  // Sets item k of slot n (items before k that do not exist yet are added empty) and lays the
  // menu out again. Negative n or k: nothing.
  void mbar_append_menu_item(int n, int k, int value, std::string text);
  // Removes item k of slot n; the items after it move up into its row. Negative n or k: nothing.
  void mbar_remove_menu_item(int n, int k);
  void mbar_rename_menu_item(int n, int k, std::string text);
  // Slot n becomes empty.
  void mbar_nuke_menu(int n);
  // what 1: the table becomes 1520 empty slots; any other value: nothing.
  void mbar_nuke_menus(int what);
  int menu_get_unused_id() { return -1; }
  // Menu items show no check marks or key hints here: both outputs are left as they are.
  void mbar_get_check_cmnd(int n, int k, int* check, std::string* command) {}
  // Sets the pop-up slot's box to -1 on all sides (the list is gone); returns the slot count.
  unsigned mbar_clear_popup();
  // Moves every box of every slot and item up by dy (the window grew by dy).
  void mbar_shift_menu_bar(float dy);
  // Opens the pop-up list with the rows texts[0..last] laid out at the owner's button (x, y),
  // the row of the owner's current index (*bound, never written) on the button's line. The list
  // keeps its own row offset, moved one row per frame to fit the sub-window.
  void mbar_check_popup(float x, float y, float width, int last, std::string texts[], int* bound);
  // 1 when a menu is open and the mouse is over the box of another top-level menu.
  int mbar_in_any_menu();
  // 1 when (x, y) lies inside the bounding rectangle of the open menu's shown items.
  int mbar_check_point(int x, int y);
  // Chooses the open menu's item under the mouse; 1 when one was chosen.
  int mbar_select_an_item();
  // The menus' share of a mouse press; 1 when it opened, closed or chose something.
  int mbar_select_an_item_click();
  // The menus' share of a mouse release.
  void mbar_select_an_item_release();
  void mbar_draw_menu_bar();
  void mbar_draw_menus();
  // Reads a menu definition file: folder + "menus/" + the language's folder + file, filling the
  // slots 0, 1, 2 ... in file order. A file that cannot be opened or whose header is not a text
  // header of version 1 is a quit alert; malformed blocks are logged and skipped.
  void mbar_read_menus(std::string folder, std::string file);

  // The pop-up list's row offset: the row that lies on the owner's button line.
  int popup_row() const { return popup_row_; }

 private:
  void ensure_table();
  bool is_empty(int n) const;
  bool holds_mouse(const box_t& b) const;
  int find_slot_under_mouse() const;
  float bar_x_ = 0;          // where the next top-level title starts
  int popup_row_ = 0;
  int popup_row_owner_ = 0;  // the owner for which popup_row_ was seeded; 0 none
};

extern mbar_class mbar;

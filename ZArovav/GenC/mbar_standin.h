// STAND-IN: the menu bar, replaced by the widget-toolkit issue.
// Once mbar.h is in the tree it is used instead.
#pragma once
#if __has_include("mbar.h")
#include "mbar.h"
#else

class mbar_class {
 public:
  int menu_open = -1;  // open menu index; -1 when no menu is open
  int popup_id = 0;    // which pop-up list opened the pop-up

  // Moves every menu title and item box up by dy.
  void mbar_shift_menu_bar(float dy);
  // While a menu is open: 1 when the mouse is over the title of another top-level menu.
  int mbar_in_any_menu();
  // A mouse press: records its position (menu_click_x/y of mnw); the clock records its time.
  void mbar_select_an_item_click();
  // A slow release or a drag: picks the item under the mouse or closes the menu.
  void mbar_select_an_item_release();
  void mbar_clear_popup();
  void mbar_draw_menu_bar();
  void mbar_draw_menus();
  // With 1 frees all menus.
  void mbar_nuke_menus(int all);
};

extern mbar_class mbar;
#endif

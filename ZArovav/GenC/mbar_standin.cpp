// STAND-IN: the menu bar, replaced by the widget-toolkit issue (no menus exist yet). A press
// records its position and time as the menu layer does, since the click rules read them.
#include "mbar_standin.h"

#include "hl_types.h"
#include "xtim.h"

mbar_class mbar;

void mbar_class::mbar_shift_menu_bar(float) {}
int mbar_class::mbar_in_any_menu() { return 0; }
void mbar_class::mbar_select_an_item_click() {
  mnw.menu_click_x = mnw.mouse_x;
  mnw.menu_click_y = mnw.mouse_y;
  mnw.mouse_down_time = xtim.run_time;
}
void mbar_class::mbar_select_an_item_release() {}
void mbar_class::mbar_clear_popup() {}
void mbar_class::mbar_draw_menu_bar() {}
void mbar_class::mbar_draw_menus() {}
void mbar_class::mbar_nuke_menus(int) { menu_open = -1; }

// STAND-IN: the menu bar, replaced by the widget-toolkit issue (no menus exist yet).
#include "mbar_standin.h"

mbar_class mbar;

void mbar_class::mbar_shift_menu_bar(float dy) {}

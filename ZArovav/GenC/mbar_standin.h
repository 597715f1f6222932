// STAND-IN: the menu bar, replaced by the widget-toolkit issue.
// Once mbar.h is in the tree it is used instead.
#pragma once
#if __has_include("mbar.h")
#include "mbar.h"
#else

class mbar_class {
 public:
  // Moves every menu title and item box up by dy.
  void mbar_shift_menu_bar(float dy);
};

extern mbar_class mbar;
#endif

// STAND-IN: the menu bar, replaced by the widget-toolkit issue.
#pragma once

class mbar_class {
 public:
  // Moves every menu title and item box up by dy.
  void mbar_shift_menu_bar(float dy);
};

extern mbar_class mbar;

// STAND-IN: the key translation and bindings, replaced by the widget-toolkit issue. Return,
// Escape and Delete set their hit words; the typed character is kept in mnw.last_char.
#pragma once
#include <X11/Xlib.h>

class keys_class {
 public:
  // One X key press or release (modifier keys ignored). Main thread.
  void handle_key_raw(XKeyEvent* event);
  // The per-frame auto-repeat hook; does nothing.
  void run_repeat_keys();
  // 0: default key bindings; anything else writes nothing.
  void keys_io(int mode);
};

extern keys_class keys;

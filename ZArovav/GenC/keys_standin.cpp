// STAND-IN: see keys_standin.h; replaced by the widget-toolkit issue.
#include "keys_standin.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "hl_types.h"

keys_class keys;

void keys_class::handle_key_raw(XKeyEvent* ev) {
  KeySym sym = 0;
  char buf[8] = {};
  int n = XLookupString(ev, buf, sizeof buf, &sym, nullptr);
  // Modifier and lock keys return first, so neither their presses nor their releases touch the
  // typed character or a hit word.
  if (IsModifierKey(sym) || sym == XK_Caps_Lock || sym == XK_Num_Lock) return;
  // Releases end here, so only presses set the words below.
  if (ev->type != KeyPress) return;
  // Only the first translated byte is kept, masked to seven bits.
  if (n > 0) mnw.last_char = buf[0] & 0x7f;
  if (sym == XK_Return || sym == XK_KP_Enter) return_hit = 1;
  if (sym == XK_Escape) escape_hit = 1;
  if (sym == XK_Delete) delete_hit = 1;
}

void keys_class::run_repeat_keys() {}
void keys_class::keys_io(int) {}

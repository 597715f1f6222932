// The key layer: X11 key events to the toolkit's key events, their routing, key and flag names,
// and the key bindings' seeding, held state and lookups.
// Sections: construction | translation | routing | names | bindings
#include "keys.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <strings.h>

#include <cerrno>
#include <cctype>
#include <climits>
#include <cstdlib>

#include "butn_focus.h"
#include "cmnd.h"
#include "cons.h"
#include "hl_event.h"
#include "hl_string.h"
#include "hl_types.h"
#include "wins.h"

keys_class keys;

// ---------------------------------------------------------------------------------------------
// Construction

keys_class::keys_class() : last_key(0), last_key_flags(0), highest_code(0) {
  for (const key_name_row* r = kKeyNameTable; r->display; ++r)
    if (r->code > highest_code) highest_code = r->code;
  std::vector<char> named(highest_code + 1, 0);
  for (const key_name_row* r = kKeyNameTable; r->display; ++r) named[r->code] = 1;
  for (int c = 1; c <= highest_code; ++c)
    if (!named[c]) spare_codes.push_back(c);
}

// ---------------------------------------------------------------------------------------------
// Translation

namespace {

// The press that a later release of the same key with the same modifiers reports.
int last_vkey = 0;
int last_uni_code = 0;
int last_flags = 0;

// Modifier and lock keys make no key event at all.
bool keysym_ignored(unsigned long sym) {
  return sym == XK_Num_Lock || sym == XK_Scroll_Lock || (sym >= XK_Shift_L && sym <= XK_Hyper_R);
}

}  // namespace

int keysym_to_ucs(unsigned long sym) {
  if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF)) return (int)sym;
  if ((sym & 0xFF000000UL) == 0x01000000UL) return (int)(sym & 0x00FFFFFFUL);
  int low = 0, high = keysymtab_count - 1;
  while (low <= high) {
    int mid = (low + high) / 2;
    if (keysymtab[mid].keysym < sym) {
      low = mid + 1;
    } else if (keysymtab[mid].keysym > sym) {
      high = mid - 1;
    } else {
      return keysymtab[mid].ucs;
    }
  }
  return 0;
}

int keysym_text(unsigned long sym) {
  switch (sym) {
    case XK_BackSpace: return 8;
    case XK_Tab:
    case XK_ISO_Left_Tab: return 9;
    case XK_Return:
    case XK_KP_Enter: return 13;
    case XK_Escape: return 27;
    case XK_Delete: return 127;
    default: return keysym_to_ucs(sym);
  }
}

int keys_class::translate_key(const raw_key_event& ev, int& vkey, int& flags, int& character) {
  vkey = flags = character = 0;
  const unsigned long base = ev.base_keysym, shifted = ev.shift_keysym;
  if (keysym_ignored(base)) return 0;

  int mods = 0;
  if (ev.state & ShiftMask) mods |= zorb_ShiftFlag;
  if (ev.state & Mod1Mask) mods |= zorb_OptionAltFlag;
  if (ev.state & ControlMask) mods |= zorb_ControlFlag;

  // The character is the text the key types, or 0: a key whose lookup gives no text (a dead
  // key, Compose, Home, a function key) never stands in for a letter.
  const int key_text = (int)keysym_text((mods & zorb_ShiftFlag) ? shifted : base);
  if (ev.press) {
    flags = mods | zorb_DownFlag;
    switch (ev.lookup_status) {
      case XLookupChars:
      case XLookupBoth: character = ev.lookup_char; break;
      case XLookupKeySym: character = keysym_text(ev.lookup_keysym); break;
      case 0: character = key_text; break;  // not looked up
      default: break;                       // nothing to type (XLookupNone, an overflow)
    }
  } else {
    flags = mods | zorb_UpFlag;
    character = key_text;
  }

  if (ev.keycode == 0) {
    // Text that the input method composed comes without a key.
  } else {
    for (const keysym_vkey_pair* p = kKeyTranslations; p->keysym && !vkey; ++p)
      if (p->keysym == base) vkey = p->vkey;
    for (const ascii_vkey_pair* p = kAsciiMappings; p->ch && !vkey; ++p)
      if (p->ch == (base & 0x7F) || p->ch == (shifted & 0x7F)) vkey = p->vkey;
    if (!vkey) {
      // Every unknown key gets a code of its own: a spare code while they last, then codes above
      // the named ones.
      const int spare = (int)spare_codes.size();
      vkey = ev.keycode < spare ? spare_codes[ev.keycode] : highest_code + 1 + ev.keycode - spare;
    }
  }

  switch (vkey) {
    case ZORB_VK_BACK: character = 8; break;
    case ZORB_VK_TAB: character = 9; break;
    case ZORB_VK_RETURN: character = 13; break;
    case ZORB_VK_ESCAPE: character = 27; break;
    case ZORB_VK_LEFT: character = 28; break;
    case ZORB_VK_RIGHT: character = 29; break;
    case ZORB_VK_UP: character = 30; break;
    case ZORB_VK_DOWN: character = 31; break;
    case ZORB_VK_DECIMAL: character = '.'; break;
    default:
      // The keypad digits type digits with or without Num Lock.
      if (vkey >= ZORB_VK_NUMPAD0 && vkey <= ZORB_VK_NUMPAD9) character = '0' + vkey - ZORB_VK_NUMPAD0;
      break;
  }

  if (ev.press) {
    last_vkey = vkey;
    last_uni_code = character;
    last_flags = mods;
  } else if (vkey == last_vkey && mods == last_flags) {
    character = last_uni_code;
  }
  return 1;
}

namespace {

// The code points of UTF-8 text; malformed bytes are skipped.
std::vector<int> utf8_code_points(const char* p, int n) {
  std::vector<int> out;
  for (int i = 0; i < n;) {
    unsigned char b = (unsigned char)p[i];
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > n) {
      ++i;
      continue;
    }
    int c = len == 1 ? b : b & (0x7F >> len);
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      unsigned char t = (unsigned char)p[i + k];
      ok = ok && (t & 0xC0) == 0x80;
      c = (c << 6) | (t & 0x3F);
    }
    if (ok) out.push_back(c);
    i += ok ? len : 1;
  }
  return out;
}

}  // namespace

void keys_class::handle_key_raw(XKeyEvent* e) {
  raw_key_event ev{};
  ev.keycode = (int)e->keycode;
  if (e->keycode) {
    ev.base_keysym = XkbKeycodeToKeysym(e->display, (KeyCode)e->keycode, 0, 0);
    if (keysym_ignored(ev.base_keysym)) return;
    ev.shift_keysym = XkbKeycodeToKeysym(e->display, (KeyCode)e->keycode, 0, 1);
  }
  ev.state = e->state;
  ev.press = e->type == KeyPress;
  std::vector<int> text;
  if (ev.press) {
    KeySym sym = NoSymbol;
    Status status = 0;
    if (cons.input_context) {
      char small[64];
      int n = Xutf8LookupString(cons.input_context, e, small, (int)sizeof small, &sym, &status);
      if (status == XBufferOverflow && n > 0) {
        std::vector<char> big((size_t)n);
        n = Xutf8LookupString(cons.input_context, e, big.data(), n, &sym, &status);
        if (status == XLookupChars || status == XLookupBoth) text = utf8_code_points(big.data(), n);
      } else if (status == XLookupChars || status == XLookupBoth) {
        text = utf8_code_points(small, n);
      }
    } else {
      // Without an input method nothing composes: a dead key or Compose types nothing. The
      // keysym follows Shift, Caps Lock, Num Lock and the third level; control characters and
      // ASCII come as bytes, other text through the keysym.
      char b[8];
      int n = XLookupString(e, b, (int)sizeof b, &sym, nullptr);
      if (n == 1 && (unsigned char)b[0] < 0x80) {
        status = XLookupBoth;
        text.push_back((unsigned char)b[0]);
      } else {
        status = XLookupKeySym;
      }
    }
    ev.lookup_status = status;
    ev.lookup_keysym = sym;
    ev.lookup_char = text.empty() ? 0 : text[0];
  }
  int vkey, flags, character;
  if (!translate_key(ev, vkey, flags, character)) return;
  route_key(vkey, flags, character);
  // An input method may commit several characters at once: the others follow without a key.
  for (size_t i = 1; i < text.size(); ++i) route_key(0, flags, text[i]);
}

// ---------------------------------------------------------------------------------------------
// Routing

void keys_class::route_key(int vkey, int flags, int character) {
  if (BTN_dispatch_to_focus(character, vkey, flags)) return;

  if (flags & zorb_DownFlag) {
    // The keypad Enter key sets no hit: only the main Return and Enter keys confirm.
    if (vkey == ZORB_VK_RETURN || vkey == ZORB_VK_ENTER) return_hit = 1;
    if (vkey == ZORB_VK_ESCAPE) escape_hit = 1;
    if (vkey == ZORB_VK_BACK || vkey == ZORB_VK_DELETE) delete_hit = 1;
    const int w = wins.cur_win;
    if (w >= 994 && w <= 999) {
      // The alert and dialog sub-windows answer Return and Escape in their own loops.
      if (return_hit || escape_hit) return;
    } else if (w != 0) {
      if (return_hit || escape_hit) {
        MACIBM_close_win();
        return;
      }
    }
    if (character > 0 && (character & 0x7F)) mnw.last_char = character & 0x7F;
  }

  last_key = vkey;
  last_key_flags = flags & zorb_ModifierMask;
  if ((flags & zorb_DownFlag) && vkey != 0) {
    last_press_key = last_key;
    last_press_flags = last_key_flags;
    ++press_count;
  }
  // The save dialog keeps every key to itself.
  if (wins.cur_win == 999) return;
  handle_key(vkey, flags);
}

// ---------------------------------------------------------------------------------------------
// Names

int keys_class::ascii_to_vkey(int ch, int& vkey, int& flags) const {
  for (const char_vkey_row* r = kCharTranslations; r->ch; ++r)
    if (r->ch == ch) {
      vkey = r->vkey;
      flags = r->flags;
      return 1;
    }
  vkey = flags = 0;
  return 0;
}

std::string keys_class::vkey_to_str(int vkey) const {
  if (vkey == 0) return "<NONE>";
  for (const key_name_row* r = kKeyNameTable; r->display; ++r)
    if (r->code == vkey) return r->display;
  return "KEY" + std::to_string(vkey);
}

std::string keys_class::vkey_to_code(int vkey) const {
  for (const key_name_row* r = kKeyNameTable; r->display; ++r)
    if (r->code == vkey) return r->constant;
  return std::to_string(vkey);
}

int keys_class::str_to_vkey(std::string text) const {
  for (const key_name_row* r = kKeyNameTable; r->display; ++r)
    if (ascii_equal_nocase(r->display, text.c_str())) return r->code;
  if (text.size() > 3 && text.compare(0, 3, "KEY") == 0) {
    const char* digits = text.c_str() + 3;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(digits, &end, 10);
    if (end != digits && *end == '\0' && errno == 0 && v >= INT_MIN && v <= INT_MAX) return (int)v;
  }
  return 0;
}

static std::string join_flags(int flags, const char* shift, const char* alt, const char* ctrl,
                              const char* none) {
  std::string s;
  const char* names[3] = {shift, alt, ctrl};
  for (int i = 0; i < 3; ++i)
    if (flags & (1 << i)) {
      if (!s.empty()) s += "+";
      s += names[i];
    }
  return s.empty() ? none : s;
}

std::string keys_class::flag_to_str(int flags) const {
  return join_flags(flags, "SHIFT", "ALT", "CTRL", "<none>");
}

std::string keys_class::flag_to_code(int flags) const {
  return join_flags(flags, "zorb_ShiftFlag", "zorb_OptionAltFlag", "zorb_ControlFlag", "0");
}

int keys_class::str_to_flag(std::string text) const {
  int f = 0;
  if (text.find("SHIFT") != std::string::npos) f |= zorb_ShiftFlag;
  if (text.find("ALT") != std::string::npos) f |= zorb_OptionAltFlag;
  if (text.find("CTRL") != std::string::npos) f |= zorb_ControlFlag;
  return f;
}

// ---------------------------------------------------------------------------------------------
// Bindings

void keys_class::keys_io(int mode) {
  if (mode != 0) return;
  bindings.resize(default_command_count);
  for (int i = 0; i < default_command_count; ++i) {
    bindings[i].vkey = default_commands[i].key;
    bindings[i].flags = default_commands[i].flags;
    bindings[i].cmnd = cmnd.get_cmnd_by_name(default_commands[i].path);
  }
  std::vector<key_binding> kept;
  for (const key_binding& b : bindings)
    if (b.vkey != 0) kept.push_back(b);
  bindings.swap(kept);
}

int keys_class::key_bound_to(int vkey, int flags) const {
  for (const key_binding& b : bindings)
    if (b.vkey == vkey && b.flags == flags) return b.cmnd;
  return 0;
}

void keys_class::handle_key(int vkey, int flags) {
  if (vkey == ZORB_VK_RETURN || vkey == ZORB_VK_ENTER) {
    execute_key_cmnd(vkey, flags);
    return;
  }
  if (mnw.keys_suspended == 0 && vkey != 0) execute_key_cmnd(vkey, flags);
}

void keys_class::execute_key_cmnd(int vkey, int flags) {
  for (key_binding& b : bindings) {
    if (b.vkey != vkey) continue;
    if ((flags & zorb_DownFlag) && b.flags == (flags & zorb_ModifierMask)) b.down = 1;
    if (flags & zorb_UpFlag) b.down = 0;
  }
}

std::string keys_class::get_key_for_cmnd(int command) const {
  for (const key_binding& b : bindings) {
    if (b.cmnd != command) continue;
    if (b.vkey == 0) return "";
    std::string name = vkey_to_str(b.vkey);
    if (!name.empty()) name[0] = ascii_lower(name[0]);
    return b.flags ? flag_to_str(b.flags) + "-" + name : name;
  }
  return "";
}

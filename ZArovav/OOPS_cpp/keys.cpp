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
#include <cwchar>

#include "butn_focus.h"
#include "cmnd.h"
#include "cons.h"
#include "hl_event.h"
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

int keys_class::translate_key(const raw_key_event& ev, int& vkey, int& flags, int& character) {
  vkey = flags = character = 0;
  const unsigned long base = ev.base_keysym, shifted = ev.shift_keysym;
  if (keysym_ignored(base)) return 0;

  int mods = 0;
  if (ev.state & ShiftMask) mods |= zorb_ShiftFlag;
  if (ev.state & Mod1Mask) mods |= zorb_OptionAltFlag;
  if (ev.state & ControlMask) mods |= zorb_ControlFlag;

  // Keys without text still give a character: the low seven bits of the keysym the key shows.
  const int fallback = (int)(((mods & zorb_ShiftFlag) ? shifted : base) & 0x7F);
  if (ev.press) {
    flags = mods | zorb_DownFlag;
    if (ev.lookup_status == XLookupChars || ev.lookup_status == XLookupBoth)
      character = ev.lookup_char;
    else if (ev.lookup_status == XLookupKeySym)
      character = keysym_to_ucs(ev.lookup_keysym);
  } else {
    flags = mods | zorb_UpFlag;
  }
  if (character == 0) character = fallback;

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

void keys_class::handle_key_raw(XKeyEvent* e) {
  raw_key_event ev{};
  ev.keycode = (int)e->keycode;
  ev.base_keysym = XkbKeycodeToKeysym(e->display, (KeyCode)e->keycode, 0, 0);
  if (keysym_ignored(ev.base_keysym)) return;
  ev.shift_keysym = XkbKeycodeToKeysym(e->display, (KeyCode)e->keycode, 0, 1);
  ev.state = e->state;
  ev.press = e->type == KeyPress;
  // Without an input context the fallback character stands; the input method is never asked.
  if (ev.press && cons.input_context) {
    wchar_t buf[10];
    std::wmemset(buf, 0, 10);
    KeySym sym = 0;
    Status status = 0;
    XwcLookupString(cons.input_context, e, buf, 10, &sym, &status);
    ev.lookup_status = status;
    ev.lookup_char = (int)buf[0];
    ev.lookup_keysym = sym;
  }
  int vkey, flags, character;
  if (translate_key(ev, vkey, flags, character)) route_key(vkey, flags, character);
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
    if (strcasecmp(r->display, text.c_str()) == 0) return r->code;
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
    if (!name.empty()) name[0] = (char)std::tolower((unsigned char)name[0]);
    return b.flags ? flag_to_str(b.flags) + "-" + name : name;
  }
  return "";
}

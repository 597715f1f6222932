#pragma once
// `keys`: the key layer. It turns each X11 key press and release into the toolkit's key event
// (virtual key, flags, character; ZORB_VK.h), offers it to the focus ring, and hands what no
// widget takes to the frame (the Return, Escape and Delete hits, closing a sub-window) and to
// the key bindings, whose held state it keeps. It also names keys and flags for display and for
// the plug-in constants, and reads those names back.
// Main thread only; built at static initialisation. Include after gtest in tests: Xlib defines
// None and Bool as macros.
#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "ZORB_VK.h"

// One key binding: a key with exact modifiers bound to a command of the registry `cmnd`.
struct key_binding {
  int vkey;     // 0: no key assigned
  int flags;    // modifier bits 0..7 only
  int cmnd;     // command number; 0 is the do-nothing command
  int down;     // 1 while the combination is held
};

// What the X server says about one key event; handle_key_raw gathers it, translate_key reads it.
struct raw_key_event {
  int keycode;
  unsigned long base_keysym;    // keysym at index 0 of the keycode
  unsigned long shift_keysym;   // keysym at index 1
  unsigned int state;           // the event's modifier state
  int press;                    // 1 KeyPress, 0 KeyRelease
  // The lookup of a press (Xutf8LookupString through the input method, XLookupString without
  // one): its status (XLookupChars, XLookupKeySym, XLookupBoth, XLookupNone, ...; 0 when the
  // key was not looked up), the first character of its text and the keysym it reported.
  // Keycode 0 is text that the input method composed (a dead-key or Compose sequence).
  int lookup_status;
  int lookup_char;
  unsigned long lookup_keysym;
};

class keys_class {
 public:
  // Builds the spare codes from the name table; the bindings stay empty until keys_io(0).
  keys_class();

  // ---- Translation (the event pump calls handle_key_raw for every key press and release
  // except the pure modifier keys) ----

  // Translates one X key event and routes it.
  void handle_key_raw(XKeyEvent* event);
  // The translation alone: 0 when the key is ignored (modifier and lock keys), else 1 with the
  // key event's three values. Updates the remembered press that a later release reports.
  int translate_key(const raw_key_event& event, int& vkey, int& flags, int& character);
  // The routing alone: focus ring first, then the frame's hit words and sub-window rules, the
  // last key and the bindings' held state.
  void route_key(int vkey, int flags, int character);
  // The auto-repeat hook of the frame; the X server repeats keys itself, so it does nothing.
  void run_repeat_keys() {}
  void debug() {}

  // ---- Names ----

  // 1 with the key and flags (Shift or none) that type ch on a US keyboard; 0 with both 0.
  int ascii_to_vkey(int ch, int& vkey, int& flags) const;
  // "<NONE>" for 0, the display name ("PageUp", "Numpad-5"), else "KEY<code>".
  std::string vkey_to_str(int vkey) const;
  // The plug-in constant name ("ZORB_VK_BACK"), else the code in decimal.
  std::string vkey_to_code(int vkey) const;
  // The code of a display name (any case), or of "KEY<decimal>"; 0 otherwise.
  int str_to_vkey(std::string text) const;
  // "SHIFT", "ALT", "CTRL" for the set modifier bits, joined by "+"; "<none>" without any.
  std::string flag_to_str(int flags) const;
  // The same with the plug-in constant names; "0" without any.
  std::string flag_to_code(int flags) const;
  // The modifier bits named in text (case-sensitive substrings); reads what flag_to_str writes.
  int str_to_flag(std::string text) const;

  // ---- Bindings ----

  // 0: seeds the bindings from the registry's built-in commands (start-up). Any other mode
  // does nothing: no key file exists.
  void keys_io(int mode);
  // The command of the first binding of exactly this key and modifiers; 0 when none.
  int key_bound_to(int vkey, int flags) const;
  // A key no widget took: Return and Enter always update the held state, other keys only while
  // the bindings are not suspended (mnw.keys_suspended).
  void handle_key(int vkey, int flags);
  // The held-state update: a press holds the bindings of the key with exactly its modifiers; a
  // release lets go of every binding of the key.
  void execute_key_cmnd(int vkey, int flags);
  // The key text of the first binding of the command ("left", "SHIFT-left", "SHIFT+CTRL-r");
  // empty when none or it has no key.
  std::string get_key_for_cmnd(int command) const;
  // The key-binding editor, drawn into the current sub-window for one frame: pick a binding in
  // the list, press a key to assign it (taken from any other binding that had it), choose its
  // command from the command tree; add and delete bindings. hide_commands leaves out the command
  // panels. Reads the layout cursor wx1 of the previous frame.
  void keys_wind(int hide_commands);

  int last_key;                      // the last key that reached the bindings' side
  int last_key_flags;                // its modifier bits
  // The last press among those keys and its modifier bits. The key-binding editor assigns the
  // press: a release drained in the same frame may come after its modifier was let go.
  int last_press_key = 0;
  int last_press_flags = 0;
  // Presses of a key that reached that side so far. The editor assigns a key only in a frame
  // that added one: a lock key or composed text also marks the frame's key press (the key-hit
  // word) without being a key to assign.
  unsigned press_count = 0;
  std::vector<key_binding> bindings;
  std::vector<int> spare_codes;      // codes 1..highest without a name, ascending
  int highest_code;                  // the highest named code (189)
};

extern keys_class keys;

// The editor's state between frames: the selected binding (-1 none) and the first row shown.
extern int key_edit;
extern int k_cen;
// The editor's window: sub-window 991, a modal 1024 x 768 area shown whole in the program's
// window (scaled to fit). keys_edit_window runs it in its own frame loop until the window is
// left (Escape, Return, a close box, or the program's window closing) and returns 0.
const int keys_window_id = 991;
const int keys_window_dx = 1024, keys_window_dy = 768;
int keys_edit_window(int hide_commands);
// Test hook: called once in every pass of keys_edit_window, after the editor was drawn and
// before the pass's frame runs. Main thread.
extern void (*keys_window_pass_hook)();

// ---- Tables ----

struct key_name_row {
  int code;
  const char* constant;  // plug-in constant name
  const char* display;   // null ends the table
};
extern const key_name_row kKeyNameTable[];

struct keysym_vkey_pair {
  unsigned long keysym;  // 0 ends the table
  int vkey;
};
extern const keysym_vkey_pair kKeyTranslations[];

struct ascii_vkey_pair {
  unsigned char ch;      // 0 ends the table
  unsigned char vkey;
};
extern const ascii_vkey_pair kAsciiMappings[];

struct char_vkey_row {
  int ch;                // 0 ends the table
  int vkey;
  int flags;
};
extern const char_vkey_row kCharTranslations[];

// The X11 keysym-to-Unicode table for the keysyms 0x0100 to 0xFFFF that stand for one character,
// sorted by keysym (generated at build time from X11/keysymdef.h).
struct keysym_ucs_t {
  unsigned short keysym;
  unsigned short ucs;
};
extern const keysym_ucs_t keysymtab[];
extern const int keysymtab_count;

// The character a keysym types: 8, 9, 13, 27 and 127 for BackSpace, Tab, Return (and the
// keypad's Enter), Escape and Delete, else keysym_to_ucs. 0 when it types nothing (dead keys,
// Compose, the cursor and function keys).
int keysym_text(unsigned long keysym);
// The Unicode code point of a keysym: 0x20..0x7E and 0xA0..0xFF are their own, 0x01xxxxxx carry
// it in the low 24 bits, others come from keysymtab. 0 when it has none.
int keysym_to_ucs(unsigned long keysym);

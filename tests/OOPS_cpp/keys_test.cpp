// The key layer without an X server: synthetic key events (what the server and the input method
// would report) through the translation, the name tables and their round trips, the routing of
// keys nobody takes, and the key bindings' seeding, held state and lookups.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <algorithm>
#include <string>

#include "butn_focus.h"
#include "cmnd.h"
#include "hl_types.h"
#include "keys.h"
#include "wins.h"

namespace {

const int C = XLookupChars, K = XLookupKeySym, B = XLookupBoth, NONE = 0;

struct key_case {
  const char* what;
  int keycode;
  unsigned long base, shifted;
  unsigned int state;
  int press;
  int status, lookup_char;
  unsigned long lookup_keysym;
  int vkey, flags, character;  // expected; vkey -1: the key is ignored
};

// One script of events in order: a release is checked against the press before it.
TEST(KeyTranslation, SyntheticEventsGiveTheirTriples) {
  const key_case cases[] = {
      {"a", 38, XK_a, XK_A, 0, 1, C, 'a', XK_a, 65, 8, 97},
      {"a up", 38, XK_a, XK_A, 0, 0, NONE, 0, 0, 65, 16, 97},
      {"Shift+a", 38, XK_a, XK_A, ShiftMask, 1, B, 'A', XK_A, 65, 9, 65},
      {"Shift+a up", 38, XK_a, XK_A, ShiftMask, 0, NONE, 0, 0, 65, 17, 65},
      // Shift let go first: the release no longer matches its press and shows the bare key.
      {"Shift+a again", 38, XK_a, XK_A, ShiftMask, 1, C, 'A', XK_A, 65, 9, 65},
      {"a up, Shift gone", 38, XK_a, XK_A, 0, 0, NONE, 0, 0, 65, 16, 97},
      // Without an input context the keysym gives the character.
      {"a, no input method", 38, XK_a, XK_A, 0, 1, NONE, 0, 0, 65, 8, 97},
      {"Ctrl+c", 54, XK_c, XK_C, ControlMask, 1, C, 3, XK_c, 67, 12, 3},
      {"Alt+Ctrl+Shift+x", 53, XK_x, XK_X, ShiftMask | Mod1Mask | ControlMask, 1, C, 24, XK_X,
       88, 15, 24},
      // Caps Lock and Num Lock (Mod2) are not flags.
      {"Lock+Mod2+q", 24, XK_q, XK_Q, LockMask | Mod2Mask, 1, C, 'Q', XK_Q, 81, 8, 'Q'},
      {"5", 14, XK_5, XK_percent, 0, 1, C, '5', XK_5, 53, 8, 53},
      {"Shift+5", 14, XK_5, XK_percent, ShiftMask, 1, C, '%', XK_percent, 53, 9, '%'},
      {"Shift+=", 21, XK_equal, XK_plus, ShiftMask, 1, C, '+', XK_plus, 176, 9, '+'},
      {"space", 65, XK_space, XK_space, 0, 1, C, ' ', XK_space, 32, 8, 32},
      {"Left", 113, XK_Left, XK_Left, 0, 1, K, 0, XK_Left, 37, 8, 28},
      {"Up", 111, XK_Up, XK_Up, 0, 1, K, 0, XK_Up, 38, 8, 30},
      {"Right", 114, XK_Right, XK_Right, 0, 1, K, 0, XK_Right, 39, 8, 29},
      {"Down", 116, XK_Down, XK_Down, 0, 1, K, 0, XK_Down, 40, 8, 31},
      {"Down up", 116, XK_Down, XK_Down, 0, 0, NONE, 0, 0, 40, 16, 31},
      // Keys without text type nothing: no stand-in letter.
      {"Home", 110, XK_Home, XK_Home, 0, 1, K, 0, XK_Home, 36, 8, 0},
      {"Page Up", 112, XK_Prior, XK_Prior, 0, 1, K, 0, XK_Prior, 33, 8, 0},
      {"BackSpace", 22, XK_BackSpace, XK_BackSpace, 0, 1, C, 8, XK_BackSpace, 8, 8, 8},
      {"Tab", 23, XK_Tab, XK_ISO_Left_Tab, 0, 1, C, 9, XK_Tab, 9, 8, 9},
      {"Shift+Tab", 23, XK_Tab, XK_ISO_Left_Tab, ShiftMask, 1, K, 0, XK_ISO_Left_Tab, 9, 9, 9},
      {"Return", 36, XK_Return, XK_Return, 0, 1, C, 13, XK_Return, 13, 8, 13},
      {"Escape", 9, XK_Escape, XK_Escape, 0, 1, C, 27, XK_Escape, 27, 8, 27},
      {"Delete", 119, XK_Delete, XK_Delete, 0, 1, C, 127, XK_Delete, 46, 8, 127},
      {"F1", 67, XK_F1, XK_F1, 0, 1, K, 0, XK_F1, 112, 8, 0},
      {"F24", 202, XK_F24, XK_F24, 0, 1, K, 0, XK_F24, 135, 8, 0},
      {"F1 up", 67, XK_F1, XK_F1, 0, 0, NONE, 0, 0, 112, 16, 0},
      // Dead keys and Compose, whether the input method reports their keysym or the key was not
      // looked up, type nothing (the input method composes the character; without one nothing
      // composes). The French layout's dead circumflex, Shift with it (dead diaeresis), a dead
      // acute and a dead tilde.
      {"dead circumflex", 34, XK_dead_circumflex, XK_dead_diaeresis, 0, 1, K, 0,
       XK_dead_circumflex, 92, 8, 0},
      {"Shift+dead circumflex", 34, XK_dead_circumflex, XK_dead_diaeresis, ShiftMask, 1, K, 0,
       XK_dead_diaeresis, 92, 9, 0},
      {"dead acute, no input method", 47, XK_dead_acute, XK_dead_acute, 0, 1, NONE, 0, 0, 144, 8,
       0},
      {"dead tilde up", 21, XK_dead_tilde, XK_dead_tilde, 0, 0, NONE, 0, 0, 26, 16, 0},
      {"Compose", 108, XK_Multi_key, XK_Multi_key, 0, 1, K, 0, XK_Multi_key, 32, 8, 0},
      {"input method swallowed the key", 26, XK_e, XK_E, 0, 1, XLookupNone, 0, 0, 69, 8, 0},
      // Composed text comes as a press of keycode 0: its character and no key.
      {"composed e circumflex", 0, NoSymbol, NoSymbol, 0, 1, C, 0xEA, 0, 0, 8, 0xEA},
      {"composed, with its keysym", 0, NoSymbol, NoSymbol, ShiftMask, 1, B, 0xCA,
       XK_Ecircumflex, 0, 9, 0xCA},
      // The keypad gives digits with and without Num Lock; its Enter is a key of its own.
      {"KP 5, Num Lock off", 84, XK_KP_Begin, XK_KP_5, 0, 1, K, 0, XK_KP_Begin, 101, 8, '5'},
      {"KP 5, Num Lock on", 84, XK_KP_Begin, XK_KP_5, Mod2Mask, 1, C, '5', XK_KP_5, 101, 8, '5'},
      {"KP 7, Num Lock off", 79, XK_KP_Home, XK_KP_7, 0, 1, K, 0, XK_KP_Home, 103, 8, '7'},
      {"KP 0 up", 90, XK_KP_Insert, XK_KP_0, 0, 0, NONE, 0, 0, 96, 16, '0'},
      {"KP decimal, Num Lock off", 91, XK_KP_Delete, XK_KP_Decimal, 0, 1, K, 0, XK_KP_Delete,
       110, 8, '.'},
      {"KP Enter", 104, XK_KP_Enter, XK_KP_Enter, 0, 1, C, 13, XK_KP_Enter, 188, 8, 13},
      {"KP +", 86, XK_KP_Add, XK_KP_Add, 0, 1, C, '+', XK_KP_Add, 107, 8, '+'},
      {"KP separator", 129, XK_KP_Separator, XK_KP_Separator, 0, 1, C, ',', XK_KP_Separator,
       108, 8, ','},
      // Text beyond ASCII: from the input method, or from the keysym when it gives only that.
      // Their keys match the ASCII table by the low seven bits of a keysym (0xDC: "\\", the
      // shifted Cyrillic ZHE 0x6F6: "v"), or get the code of their keycode.
      {"U umlaut, chars", 34, XK_Udiaeresis, XK_Udiaeresis, 0, 1, C, 0xDC, XK_Udiaeresis, 182, 8,
       0xDC},
      {"o slash, keysym", 47, XK_oslash, XK_Oslash, 0, 1, K, 0, XK_oslash, 88, 8, 0xF8},
      {"Cyrillic zhe, keysym", 47, XK_Cyrillic_zhe, XK_Cyrillic_ZHE, 0, 1, K, 0,
       XK_Cyrillic_zhe, 86, 8, 0x436},
      {"Cyrillic zhe up", 47, XK_Cyrillic_zhe, XK_Cyrillic_ZHE, 0, 0, NONE, 0, 0, 86, 16, 0x436},
      {"Greek alpha, keysym", 38, XK_Greek_alpha, XK_Greek_ALPHA, 0, 1, K, 0, XK_Greek_alpha, 65, 8,
       0x3B1},
      {"Unicode keysym", 94, 0x1000416, 0x1000416, 0, 1, K, 0, 0x1000416, 205, 8, 0x416},
      {"Euro, chars", 26, XK_EuroSign, XK_EuroSign, 0, 1, C, 0x20AC, XK_EuroSign, 183, 8, 0x20AC},
      // Control+Space looks up as a NUL byte: no character.
      {"lookup char 0", 65, XK_space, XK_space, ControlMask, 1, C, 0, XK_space, 32, 12, 0},
      {"overflowing lookup", 38, XK_a, XK_A, 0, 1, XBufferOverflow, 'z', 0, 65, 8, 0},
      // Unknown keys get codes of their own.
      {"unknown keycode 8", 8, XF86XK_AudioMute, 0, 0, 1, K, 0, XF86XK_AudioMute, 11, 8, 0},
      {"unknown keycode 79", 79, XF86XK_AudioMute, 0, 0, 1, K, 0, XF86XK_AudioMute, 190, 8, 0},
      {"unknown keycode 255", 255, XF86XK_AudioMute, 0, 0, 1, K, 0, XF86XK_AudioMute, 366, 8, 0},
      // Modifier and lock keys make no event at all.
      {"Shift_L", 50, XK_Shift_L, XK_Shift_L, 0, 1, NONE, 0, 0, -1, 0, 0},
      {"Control_R up", 105, XK_Control_R, XK_Control_R, ControlMask, 0, NONE, 0, 0, -1, 0, 0},
      {"Caps_Lock", 66, XK_Caps_Lock, XK_Caps_Lock, 0, 1, NONE, 0, 0, -1, 0, 0},
      {"Num_Lock", 77, XK_Num_Lock, XK_Num_Lock, 0, 1, NONE, 0, 0, -1, 0, 0},
      {"Scroll_Lock", 78, XK_Scroll_Lock, XK_Scroll_Lock, 0, 1, NONE, 0, 0, -1, 0, 0},
      {"Alt_L", 64, XK_Alt_L, XK_Meta_L, 0, 1, NONE, 0, 0, -1, 0, 0},
      {"Super_R", 134, XK_Super_R, XK_Super_R, 0, 1, NONE, 0, 0, -1, 0, 0},
      {"Hyper_R", 0, XK_Hyper_R, XK_Hyper_R, 0, 0, NONE, 0, 0, -1, 0, 0},
  };
  keys_class k;
  for (const key_case& c : cases) {
    SCOPED_TRACE(c.what);
    raw_key_event ev{c.keycode, c.base, c.shifted, c.state, c.press, c.status, c.lookup_char,
                     c.lookup_keysym};
    int v = -5, f = -5, ch = -5;
    int used = k.translate_key(ev, v, f, ch);
    if (c.vkey < 0) {
      EXPECT_EQ(used, 0);
      continue;
    }
    ASSERT_EQ(used, 1);
    EXPECT_EQ(v, c.vkey);
    EXPECT_EQ(f, c.flags);
    EXPECT_EQ(ch, c.character);
  }
}

TEST(KeyTranslation, SpareCodesAndTables) {
  keys_class k;
  EXPECT_EQ(k.highest_code, 189);
  ASSERT_EQ(k.spare_codes.size(), 79u);
  const int some_spare[] = {1, 7, 10, 11, 14, 26, 28, 31, 58, 64, 91, 95, 108, 136, 175};
  for (int c : some_spare)
    EXPECT_NE(std::find(k.spare_codes.begin(), k.spare_codes.end(), c), k.spare_codes.end()) << c;
  int rows = 0, prev = 0;
  for (const key_name_row* r = kKeyNameTable; r->display; ++r, ++rows) {
    EXPECT_GT(r->code, prev) << "ascending";
    prev = r->code;
  }
  EXPECT_EQ(rows, 110);
  int n = 0;
  for (const keysym_vkey_pair* p = kKeyTranslations; p->keysym; ++p) ++n;
  EXPECT_EQ(n, 104);
  n = 0;
  for (const ascii_vkey_pair* p = kAsciiMappings; p->ch; ++p) ++n;
  EXPECT_EQ(n, 49);
  n = 0;
  for (const char_vkey_row* r = kCharTranslations; r->ch; ++r) ++n;
  EXPECT_EQ(n, 103);
  // The keysym table is what the binary search needs: 16-bit keysyms, strictly ascending, from
  // the first Latin-2 keysym to the Euro sign.
  ASSERT_GE(keysymtab_count, 758);
  EXPECT_EQ(keysymtab[0].keysym, 0x01A1);
  EXPECT_EQ(keysymtab[keysymtab_count - 1].keysym, 0x20AC);
  for (int i = 1; i < keysymtab_count; ++i)
    ASSERT_LT(keysymtab[i - 1].keysym, keysymtab[i].keysym) << i;
}

TEST(KeyTranslation, KeysymToUnicode) {
  const struct {
    unsigned long keysym;
    int ucs;
  } cases[] = {
      {XK_A, 'A'},         {XK_asciitilde, '~'},       {XK_nobreakspace, 0xA0},
      {XK_ydiaeresis, 0xFF}, {0x1000416, 0x416},        {0x100263A, 0x263A},
      {XK_Aogonek, 0x104},  {XK_Cyrillic_ZHE, 0x416},    {XK_Cyrillic_ya, 0x44F},
      {XK_Greek_OMEGA, 0x3A9}, {XK_hebrew_aleph, 0x5D0}, {XK_Thai_kokai, 0xE01},
      {XK_EuroSign, 0x20AC}, {0x08A1 /* leftradical */, 0x23B7},   {XK_Korean_Won, 0x20A9},
      {XK_BackSpace, 0},    {XK_F1, 0},                  {0x9F, 0},
      {0x1A0, 0},           {0x20AD, 0},                 {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(keysym_to_ucs(c.keysym), c.ucs) << std::hex << c.keysym;
}

TEST(KeyNames, NamesAndRoundTrips) {
  const keys_class& k = keys;
  const struct {
    int vkey;
    const char* str;
    const char* code;
  } names[] = {{0, "<NONE>", "0"},
               {8, "Backspace", "ZORB_VK_BACK"},
               {33, "PageUp", "ZORB_VK_PRIOR"},
               {65, "A", "ZORB_VK_A"},
               {101, "Numpad-5", "ZORB_VK_NUMPAD5"},
               {109, "Numpad--", "ZORB_VK_SUBTRACT"},
               {108, "KEY108", "108"},
               {135, "F24", "ZORB_VK_F24"},
               {182, "\\", "ZORB_VK_BACKSLASH"},
               {186, "`", "ZORB_VK_BACKQUOTE"},
               {188, "Numpad-Enter", "ZORB_VK_NUMPAD_ENT"},
               {189, "Numpad-=", "ZORB_VK_NUMPAD_EQ"},
               {190, "KEY190", "190"},
               {200, "KEY200", "200"}};
  for (const auto& n : names) {
    SCOPED_TRACE(n.vkey);
    EXPECT_EQ(k.vkey_to_str(n.vkey), n.str);
    EXPECT_EQ(k.vkey_to_code(n.vkey), n.code);
  }
  // Every code reads back from its name, the named ones and the numbered ones alike.
  for (int v = 1; v < 400; ++v) ASSERT_EQ(k.str_to_vkey(k.vkey_to_str(v)), v) << v;
  const struct {
    const char* text;
    int vkey;
  } reads[] = {{"numpad-enter", 188}, {"PAGEDOWN", 34}, {"f1", 112}, {"KEY", 0},
               {"KEY2x", 0},          {"key200", 0},     {"KEY-3", -3}, {"KEY99999999999", 0},
               {"", 0},               {"Nothing", 0}};
  for (const auto& r : reads) EXPECT_EQ(k.str_to_vkey(r.text), r.vkey) << r.text;

  const struct {
    int flags;
    const char* str;
    const char* code;
  } flags[] = {{0, "<none>", "0"},
               {1, "SHIFT", "zorb_ShiftFlag"},
               {2, "ALT", "zorb_OptionAltFlag"},
               {4, "CTRL", "zorb_ControlFlag"},
               {5, "SHIFT+CTRL", "zorb_ShiftFlag+zorb_ControlFlag"},
               {7, "SHIFT+ALT+CTRL", "zorb_ShiftFlag+zorb_OptionAltFlag+zorb_ControlFlag"},
               {8, "<none>", "0"},
               {16 + 6, "ALT+CTRL", "zorb_OptionAltFlag+zorb_ControlFlag"}};
  for (const auto& f : flags) {
    SCOPED_TRACE(f.flags);
    EXPECT_EQ(k.flag_to_str(f.flags), f.str);
    EXPECT_EQ(k.flag_to_code(f.flags), f.code);
    EXPECT_EQ(k.str_to_flag(k.flag_to_str(f.flags)), f.flags & 7);
  }
  EXPECT_EQ(k.str_to_flag("shift"), 0) << "case-sensitive";

  const struct {
    int ch, vkey, flags, found;
  } typed[] = {{'a', 65, 0, 1},  {'A', 65, 1, 1},  {'&', 54, 1, 1},  {'^', 54, 1, 1},
               {'7', 55, 0, 1},  {'"', 180, 1, 1}, {'~', 186, 1, 1}, {' ', 32, 0, 1},
               {13, 13, 0, 1},   {31, 40, 0, 1},   {127, 0, 0, 0},   {0x416, 0, 0, 0},
               {0, 0, 0, 0}};
  for (const auto& t : typed) {
    int v = -1, f = -1;
    EXPECT_EQ(k.ascii_to_vkey(t.ch, v, f), t.found) << t.ch;
    EXPECT_EQ(v, t.vkey) << t.ch;
    EXPECT_EQ(f, t.flags) << t.ch;
  }
}

// The global key layer's routing with the frame's words reset around each test.
class KeyRouting : public ::testing::Test {
 protected:
  void SetUp() override {
    wins.cur_win = 0;
    return_hit = escape_hit = delete_hit = 0;
    mnw.last_char = 0;
    mnw.keys_suspended = 0;
    BTN_unfocus_any();
    BTN_begin_focus_ring();
    keys.bindings.clear();
    keys.keys_io(0);
    keys.last_key = keys.last_key_flags = 0;
  }
  void TearDown() override {
    BTN_begin_focus_ring();
    BTN_unfocus_any();
    wins.cur_win = 0;
  }
  int down_of(int command) {
    for (const key_binding& b : keys.bindings)
      if (b.cmnd == command) return b.down;
    return -1;
  }
};

TEST_F(KeyRouting, KeysNoWidgetTakesSetTheFrameWords) {
  const struct {
    int vkey, flags, ch;
    int ret, esc, del, last_char;
  } cases[] = {{13, 8, 13, 1, 0, 0, 13},   {187, 8, 13, 1, 0, 0, 13}, {188, 8, 13, 0, 0, 0, 13},
               {27, 8, 27, 0, 1, 0, 27},   {8, 8, 8, 0, 0, 1, 8},     {46, 8, 127, 0, 0, 1, 127},
               {13, 16, 13, 0, 0, 0, 0},   {65, 9, 65, 0, 0, 0, 65},  {0, 8, 0x416, 0, 0, 0, 0x16},
               {40, 8, 31, 0, 0, 0, 31}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.vkey);
    return_hit = escape_hit = delete_hit = 0;
    mnw.last_char = 0;
    keys.route_key(c.vkey, c.flags, c.ch);
    EXPECT_EQ(return_hit, c.ret);
    EXPECT_EQ(escape_hit, c.esc);
    EXPECT_EQ(delete_hit, c.del);
    EXPECT_EQ(mnw.last_char, c.last_char);
    EXPECT_EQ(keys.last_key, c.vkey);
    EXPECT_EQ(keys.last_key_flags, c.flags & 7);
  }
}

TEST_F(KeyRouting, FocusedWidgetTakesItsKeysAndLeavesTheRest) {
  static int ch[64], vk[64], fl[64], ids[64], count = 0;
  BTN_register_focus(300, ch, vk, fl, ids, &count, 64, focus_mask_text_field, 1);
  keys.route_key(37, 8, 28);  // Left: the field's, not the bindings'
  EXPECT_EQ(count, 1);
  EXPECT_EQ(down_of(4), 0);
  EXPECT_EQ(keys.last_key, 0);
  keys.route_key(46, 8, 127);  // Delete is the field's too
  EXPECT_EQ(delete_hit, 0);
  keys.route_key(13, 8, 13);  // Return never is
  EXPECT_EQ(return_hit, 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(keys.last_key, 13);
  count = 0;
}

TEST_F(KeyRouting, AlertAndDialogSubWindows) {
  static int ch[64], vk[64], fl[64], ids[64], count = 0;
  BTN_register_focus(300, ch, vk, fl, ids, &count, 64, focus_mask_text_field, 1);
  // The alert box: no widget gets keys; Return is left for the box and reaches no binding.
  wins.cur_win = 994;
  keys.route_key('a' - 32, 8, 'a');
  EXPECT_EQ(count, 0);
  keys.route_key(13, 8, 13);
  EXPECT_EQ(return_hit, 1);
  EXPECT_EQ(keys.last_key, 'A');
  // The save dialog: keys reach the last-key word but never the bindings.
  wins.cur_win = 999;
  BTN_unfocus_any();
  return_hit = 0;
  keys.route_key(37, 8, 28);
  EXPECT_EQ(keys.last_key, 37);
  EXPECT_EQ(down_of(4), 0);
  wins.cur_win = 0;
  BTN_unfocus_any();
  keys.route_key(37, 8, 28);
  EXPECT_EQ(down_of(4), 1);
  keys.route_key(37, 16, 28);
  EXPECT_EQ(down_of(4), 0);
}

TEST_F(KeyRouting, SeedingGivesTheBuiltInBindings) {
  ASSERT_EQ(keys.bindings.size(), 26u);
  const key_binding& first = keys.bindings[0];
  EXPECT_EQ(first.vkey, 185);
  EXPECT_EQ(first.flags, 4);
  EXPECT_EQ(first.cmnd, 1);
  for (const key_binding& b : keys.bindings) {
    SCOPED_TRACE(b.cmnd);
    EXPECT_NE(b.vkey, 0);
    EXPECT_NE(b.cmnd, 0);
    EXPECT_NE(b.cmnd, 3) << "quit has no key";
    EXPECT_EQ(b.vkey, default_commands[b.cmnd].key);
    EXPECT_EQ(b.flags, default_commands[b.cmnd].flags);
  }
  const struct {
    int vkey, flags, cmnd;
  } bound[] = {{185, 4, 1}, {185, 0, 8},  {185, 2, 0},  {185, 1, 16}, {32, 4, 2},
               {32, 0, 0},  {37, 1, 12},  {82, 1, 24},  {69, 0, 23},  {0, 0, 0}};
  for (const auto& b : bound) EXPECT_EQ(keys.key_bound_to(b.vkey, b.flags), b.cmnd);
  const struct {
    int cmnd;
    const char* text;
  } texts[] = {{4, "left"},         {12, "SHIFT-left"}, {1, "CTRL-."}, {2, "CTRL-space"},
               {24, "SHIFT-r"},     {3, ""},            {0, ""},       {99, ""}};
  for (const auto& t : texts) EXPECT_EQ(keys.get_key_for_cmnd(t.cmnd), t.text) << t.cmnd;
  // The key-binding editor may give a binding both modifiers.
  key_binding& rot_up = keys.bindings[18];
  ASSERT_EQ(rot_up.cmnd, 20);
  rot_up.flags = 5;
  EXPECT_EQ(keys.get_key_for_cmnd(20), "SHIFT+CTRL-r");
  // A non-zero mode reads and writes nothing; seeding again gives the same 26.
  keys.keys_io(1);
  EXPECT_EQ(keys.bindings[18].flags, 5);
  keys.keys_io(0);
  EXPECT_EQ(keys.bindings.size(), 26u);
  EXPECT_EQ(keys.bindings[18].flags, 0);
}

TEST_F(KeyRouting, HeldStateFollowsPressAndRelease) {
  struct step {
    int vkey, flags;
    int left, left_fast, fwd, shot;  // down of commands 4, 12, 8, 1 afterwards
  };
  const step script[] = {
      {37, 9, 0, 1, 0, 0},   // Shift+Left holds left_fast only
      {37, 8, 1, 1, 0, 0},   // Left alone holds left as well
      {37, 16, 0, 0, 0, 0},  // a release of Left lets go of both, whatever its modifiers
      {37, 13, 0, 0, 0, 0},  // Shift+Control+Left: no binding has exactly those
      {185, 12, 0, 0, 0, 1}, // Control+. is the screenshot
      {185, 8, 0, 0, 1, 1},
      {185, 20, 0, 0, 0, 0},
      {37, 9, 0, 1, 0, 0},
      {37, 17, 0, 0, 0, 0},
  };
  for (const step& s : script) {
    SCOPED_TRACE(testing::Message() << s.vkey << "/" << s.flags);
    keys.handle_key(s.vkey, s.flags);
    EXPECT_EQ(down_of(4), s.left);
    EXPECT_EQ(down_of(12), s.left_fast);
    EXPECT_EQ(down_of(8), s.fwd);
    EXPECT_EQ(down_of(1), s.shot);
  }
}

TEST_F(KeyRouting, SuspendedBindingsStillSeeReturnAndEnter) {
  keys.bindings.push_back({13, 0, 5, 0});
  keys.bindings.push_back({187, 0, 6, 0});
  mnw.keys_suspended = 1;
  keys.handle_key(37, 8);
  EXPECT_EQ(down_of(4), 0);
  keys.handle_key(13, 8);
  keys.handle_key(187, 8);
  EXPECT_EQ(keys.bindings[26].down, 1);
  EXPECT_EQ(keys.bindings[27].down, 1);
  mnw.keys_suspended = 0;
  keys.handle_key(37, 8);
  EXPECT_EQ(down_of(4), 1);
  keys.handle_key(37, 16);
  keys.keys_io(0);
}

}  // namespace

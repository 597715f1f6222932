// The menu table: building and laying out menus, the pop-up list, the mouse protocol and drawing.
// Sections: table | layout | pop-up | mouse | drawing
#include "mbar.h"

#include <algorithm>
#include <cmath>

#include "OGL_font.h"
#include "butn.h"
#include "butn_emit.h"
#include "hl_alert.h"
#include "hl_types.h"
#include "wins.h"
#include "xtim.h"

// The one menu table shared by the frame pump and the pop-up widget; its slots exist only after
// ensure_table or mbar_nuke_menus(1) has sized them.
mbar_class mbar;

// Truncates toward zero before narrowing, so 12.7 gives 12 and -3.9 gives -3, for boxes stored as
// shorts.
static short s16(float v) { return (short)(int)std::trunc(v); }

// Only rows that are neither empty, separators ("-") nor display-only ("=") can be lit or chosen.
static bool is_plain_item(const std::string& t) { return !t.empty() && t[0] != '-' && t[0] != '='; }

// ---------------------------------------------------------------------------------------------
// Table

void mbar_class::ensure_table() {
  // Grows the table to 1520 slots when it is shorter and never shrinks it, so filled slots keep
  // their contents; each writer calls it before indexing.
  if ((int)menus.size() < slot_count) menus.resize(slot_count);
}

// The index is not checked here; callers pass a slot below the table size.
bool mbar_class::is_empty(int n) const {
  const menu_struct& m = menus[(size_t)n];
  return m.title.empty() && m.items.empty();
}

// The slot returns to its defaults (no title, parent -1, zero box, no items); bar_x_ is not
// rewound, so later titles keep their places.
void mbar_class::mbar_nuke_menu(int n) {
  if (n < 0 || n >= slot_count) {
    MACIBM_alert(0, "Menu index out of range in nuke_menu!", "", "", "", t_crash);
    return;
  }
  ensure_table();
  menus[(size_t)n] = menu_struct();
}

// shrink_to_fit releases the old slots' memory before 1520 default slots are built again;
// open_menu is left as it was.
void mbar_class::mbar_nuke_menus(int what) {
  if (what != 1) return;
  menus.clear();
  menus.shrink_to_fit();
  menus.resize(slot_count);
}

// Clearing the owner makes the next mbar_check_popup seed its row offset from the owner's index
// again.
unsigned mbar_class::mbar_clear_popup() {
  popup_row_owner_ = 0;
  if ((int)menus.size() > popup_slot) {
    box_t& b = menus[popup_slot].box;
    b.left = b.bottom = b.right = b.top = -1;
  }
  return (unsigned)menus.size();
}

// Only bottom and top move; each sum is truncated again, so fractional dy is dropped per box.
void mbar_class::mbar_shift_menu_bar(float dy) {
  for (menu_struct& m : menus) {
    m.box.bottom = s16(m.box.bottom + dy);
    m.box.top = s16(m.box.top + dy);
    for (item_struct& it : m.items) {
      it.box.bottom = s16(it.box.bottom + dy);
      it.box.top = s16(it.box.top + dy);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Layout

void mbar_class::mbar_create_menu(int n, int link, std::string title) {
  // The slot is checked before ensure_table, so a bad index never resizes the table.
  if (n < 0 || n >= slot_count) {
    MACIBM_alert(0, "Menu index out of range in create_menu!", "", "", title, t_crash);
    return;
  }
  ensure_table();
  // link 605 decodes to item 5 of slot 2; a negative link, the pop-up slot, the slot itself or an
  // item past the parent's end is rejected.
  if (link != 0) {
    // A submenu hangs on an existing item of another, existing menu.
    int parent = link / item_limit, item = link % item_limit;
    if (link < 0 || parent >= popup_slot || parent == n ||
        item >= (int)menus[(size_t)parent].items.size()) {
      MACIBM_alert(0, "Menu index out of range in create_menu!", "", "", title, t_crash);
      return;
    }
  }
  // A title over 40 bytes is cut at byte 40, moved back over UTF-8 continuation bytes (10xxxxxx):
  // if byte 40 is the second byte of a two-byte character, 39 bytes remain.
  if (title.size() > (size_t)title_limit) {
    size_t cut = title_limit;
    while (cut > 0 && ((unsigned char)title[cut] & 0xC0) == 0x80) --cut;
    title.erase(cut);
  }
  menu_struct& m = menus[(size_t)n];
  m.title = title;
  float w = OGL_measure_string(title);
  // A submenu copies its parent item's row as it is now; later layout changes to that item do not
  // reach this box.
  if (link != 0) {
    m.parent = link / item_limit;
    m.box = menus[(size_t)m.parent].items[(size_t)(link % item_limit)].box;
    return;
  }
  // Slot 0 restarts the bar at x 0; each later top-level title starts where the previous one ended
  // and is its text width plus 30 wide, in the 18-unit strip under the window's top.
  if (n == 0) bar_x_ = 0;
  float H = (float)wins.pix_dy;
  m.parent = -1;
  m.box.left = s16(bar_x_);
  m.box.right = s16(bar_x_ + w + 30);
  m.box.bottom = s16(H - 18);
  m.box.top = s16(H);
  // Menus after "Plugins" start where it starts.
  if (title != "Plugins") bar_x_ = m.box.right;
}

// Bounds are checked before the table is touched; negative indexes return silently, indexes past
// the limits raise a crash alert.
void mbar_class::mbar_append_menu_item(int n, int k, int value, std::string text) {
  if (n < 0 || k < 0) return;
  if (n >= slot_count) {
    MACIBM_alert(0, "Menu index out of range in append_menu!", "", "", "", t_crash);
    return;
  }
  if (k >= item_limit) {
    MACIBM_alert(0, "Item index out of range in append_menu!", "", "", "", t_crash);
    return;
  }
  ensure_table();
  menu_struct& m = menus[(size_t)n];
  size_t first_new = m.items.size();
  // Missing items before k are added with empty text, so they are neither drawn nor chosen.
  if (m.items.size() <= (size_t)k) m.items.resize((size_t)k + 1);
  m.items[(size_t)k].text = text;
  m.items[(size_t)k].value = value;
  // Rows from the first added placeholder (or k) down: each under the one before it; the
  // placeholders are rows of height 0, so they take no room.
  size_t from = std::min(first_new, (size_t)k);
  // Only rows from the first new placeholder (or k itself) to k are placed again; rows after k
  // keep their old boxes. For a top-level menu whose box bottom is 750, item 0 "Open" gets
  // 736..748 and item 1 "-" then 734..736.
  for (size_t i = from; i <= (size_t)k; ++i) {
    item_struct& it = m.items[i];
    float h = i == (size_t)k ? (text.size() && text[0] == '-' ? 2.0f : 12.0f) : 0.0f;
    if (i > 0) {
      const item_struct& above = m.items[i - 1];
      it.box.left = above.box.left;
      it.box.right = above.box.right;
      it.box.top = above.box.bottom;
      it.box.bottom = s16(above.box.bottom - h);
    } else if (m.parent == -1) {
      // The first row of a top-level menu hangs 2 below the title box; a submenu's first row
      // (below) sits 2 lower than its parent item's row.
      it.box.bottom = s16(m.box.bottom - h - 2);
      it.box.top = s16(m.box.bottom - 2);
    } else {
      it.box.bottom = s16(m.box.bottom - 2);
      it.box.top = s16(m.box.top - 2);
    }
  }
  // The width is the widest text of rows 0..k plus 40, at least 40; rows after k keep their old
  // left and right.
  float W = 40;
  for (size_t i = 0; i <= (size_t)k; ++i)
    W = std::max(W, OGL_measure_string(m.items[i].text) + 40);
  for (size_t i = 0; i <= (size_t)k; ++i) {
    m.items[i].box.left = m.box.left;
    m.items[i].box.right = s16(m.box.left + W);
  }
}

// The item must exist; unlike append, no placeholders are added.
void mbar_class::mbar_remove_menu_item(int n, int k) {
  if (n < 0 || k < 0) return;
  if (n >= slot_count) {
    MACIBM_alert(0, "Menu index out of range in append_menu!", "", "", "", t_crash);
    return;
  }
  ensure_table();
  menu_struct& m = menus[(size_t)n];
  if (k >= item_limit || k >= (int)m.items.size()) {
    MACIBM_alert(0, "Item index out of range in append_menu!", "", "", "", t_crash);
    return;
  }
  // Rows after k move up by the removed row's height (12 for text, 2 for a separator, 0 for a
  // placeholder); the width is not recomputed.
  short d = (short)(m.items[(size_t)k].box.top - m.items[(size_t)k].box.bottom);
  m.items.erase(m.items.begin() + k);
  for (size_t i = (size_t)k; i < m.items.size(); ++i) {
    m.items[i].box.bottom = (short)(m.items[i].box.bottom + d);
    m.items[i].box.top = (short)(m.items[i].box.top + d);
  }
}

// Renaming keeps the item's value and runs append at the same index, so row k gets its new height
// and rows 0..k a new width.
void mbar_class::mbar_rename_menu_item(int n, int k, std::string text) {
  if (n < 0 || n >= slot_count) {
    MACIBM_alert(0, "Menu index out of range in append_menu!", "", "", "", t_crash);
    return;
  }
  ensure_table();
  if (k < 0 || k >= (int)menus[(size_t)n].items.size()) {
    MACIBM_alert(0, "Item index out of range in append_menu!", "", "", "", t_crash);
    return;
  }
  mbar_append_menu_item(n, k, menus[(size_t)n].items[(size_t)k].value, text);
}

// ---------------------------------------------------------------------------------------------
// Pop-up

void mbar_class::mbar_check_popup(float x, float y, float width, int last, std::string texts[],
                                  int* bound) {
  ensure_table();
  // last is clamped to 0..299; texts must hold last + 1 entries.
  if (last < 0) last = 0;
  if (last >= item_limit) last = item_limit - 1;
  // The list's own offset starts at the owner's index when it opens; fitting moves the offset,
  // never the owner's value.
  if (popup_row_owner_ != popup_id || popup_id == 0) {
    popup_row_ = bound ? *bound : 0;
    popup_row_owner_ = popup_id;
  }
  popup_row_ = std::max(0, std::min(popup_row_, last));
  int r = popup_row_;

  open_menu = popup_slot;
  menu_struct& m = menus[popup_slot];
  m.parent = -1;
  m.box.left = s16(std::trunc(x - width / 2) - 2);
  m.box.right = s16(std::trunc(x + width / 2) + 4);
  m.box.bottom = s16(y - 12.0f * (last - r));
  // Row i's baseline is y - 12 * (i - r), so row r lies on the button's line: with y 400, r 2 and
  // last 4, row 0 is at 424 and row 4 at 376.
  m.box.top = s16(m.box.bottom + 12.0f * (last + 1));
  m.items.resize((size_t)last + 1);
  int lo = 0, hi = 0;
  for (int i = 0; i <= last; ++i) {
    item_struct& it = m.items[(size_t)i];
    float D = y - 12.0f * (i - r);
    it.box.left = m.box.left;
    it.box.right = m.box.right;
    it.box.bottom = s16(D - 3);
    it.box.top = s16(D + 9);
    it.text = texts[i];
    it.value = 0;
    lo = i == 0 ? it.box.bottom : std::min(lo, (int)it.box.bottom);
    hi = i == 0 ? it.box.top : std::max(hi, (int)it.box.top);
  }
  // The offset moves one row per frame: a row below 0 raises the list 12 units next frame, a row
  // above the sub-window's height lowers it; when both hold the steps cancel.
  if (lo < 0 && popup_row_ < last) ++popup_row_;
  if (hi > wins.swin_dy && popup_row_ > 0) --popup_row_;
}

// ---------------------------------------------------------------------------------------------
// Mouse

bool mbar_class::holds_mouse(const box_t& b) const {
  // All four edges count as inside.
  return b.left <= mnw.mouse_x && mnw.mouse_x <= b.right && b.bottom <= mnw.mouse_y &&
         mnw.mouse_y <= b.top;
}

// The first slot of the main window's search: a top-level menu or a submenu of the open menu
// whose box holds the mouse. Empty slots are never hit; -1 when none.
int mbar_class::find_slot_under_mouse() const {
  // The pop-up slot is never searched; submenus count only when their parent is the open menu, and
  // the lowest matching slot wins.
  int n = std::min((int)menus.size(), (int)popup_slot);
  for (int i = 0; i < n; ++i) {
    const menu_struct& m = menus[(size_t)i];
    if (m.parent != -1 && m.parent != open_menu) continue;
    if (is_empty(i)) continue;
    if (holds_mouse(m.box)) return i;
  }
  return -1;
}

// The rectangle spans every item with text, separators and display-only rows included; 0 when no
// menu is open or no item has text.
int mbar_class::mbar_check_point(int x, int y) {
  if (open_menu < 0 || open_menu >= (int)menus.size()) return 0;
  bool any = false;
  int l = 0, b = 0, r = 0, t = 0;
  for (const item_struct& it : menus[(size_t)open_menu].items) {
    if (it.text.empty()) continue;
    if (!any) {
      l = it.box.left, b = it.box.bottom, r = it.box.right, t = it.box.top;
      any = true;
    }
    l = std::min(l, (int)it.box.left);
    b = std::min(b, (int)it.box.bottom);
    r = std::max(r, (int)it.box.right);
    t = std::max(t, (int)it.box.top);
  }
  return any && l <= x && x <= r && b <= y && y <= t;
}

int mbar_class::mbar_select_an_item() {
  if (open_menu < 0 || open_menu >= (int)menus.size()) return 0;
  const std::vector<item_struct>& items = menus[(size_t)open_menu].items;
  for (size_t i = 0; i < items.size(); ++i) {
    if (!is_plain_item(items[i].text) || !holds_mouse(items[i].box)) continue;
    // A pop-up choice is handed back through popup_pick_id and popup_pick_row instead of
    // APP_handlemenu, and popup_id is cleared.
    if (open_menu == popup_slot) {
      popup_pick_id = popup_id;
      popup_id = 0;
      popup_pick_row = (int)i;
      open_menu = -1;
    } else {
      int value = items[i].value;
      // The menu is closed before the hook runs, so the handler sees no open menu.
      open_menu = -1;
      APP_handlemenu(value);
    }
    mnw.mouse_down_now = 0;
    return 1;
  }
  return 0;
}

int mbar_class::mbar_select_an_item_click() {
  // Any press ends the pop-up list's current opening; an owner that reopens it seeds it again.
  popup_row_owner_ = 0;
  // Outside the main window no bar exists, so only the open menu's items are tested; a miss closes
  // it.
  if (wins.cur_win != 0) {
    int r = mbar_select_an_item();
    if (!r) open_menu = -1;
    return r;
  }
  int i = find_slot_under_mouse();
  if (i >= 0) {
    // Pressing the open menu's title closes it, any other title opens that menu; the click's place
    // and time are recorded for the release rule.
    open_menu = open_menu == i ? -1 : i;
    mnw.menu_click_x = mnw.mouse_x;
    mnw.menu_click_y = mnw.mouse_y;
    mnw.mouse_down_time = xtim.run_time;
    mnw.mouse_down_now = 0;
    return 1;
  }
  int r = mbar_select_an_item();
  if (!r) open_menu = -1;
  return r;
}

void mbar_class::mbar_select_an_item_release() {
  if (wins.cur_win != 0) {
    mbar_select_an_item();
    return;
  }
  // Releasing on the open menu's own title closes it, on another title does nothing; elsewhere the
  // item under the mouse is chosen, so press, drag and release picks an item.
  int i = find_slot_under_mouse();
  if (i >= 0) {
    if (i == open_menu) open_menu = -1;
    return;
  }
  mbar_select_an_item();
}

int mbar_class::mbar_in_any_menu() {
  if (open_menu < 0) return 0;
  // The pop-up slot is left out: when it is not the open one its box is a stale outline, and
  // passing over it would close the open menu.
  int n = std::min((int)menus.size(), (int)popup_slot);
  for (int i = 0; i < n; ++i) {
    const menu_struct& m = menus[(size_t)i];
    // Only non-empty top-level slots other than the open one count.
    if (m.parent != -1 || i == open_menu || is_empty(i)) continue;
    if (holds_mouse(m.box)) return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void mbar_class::mbar_draw_menu_bar() {
  // The bar is drawn only while a regular menu is open, never for the pop-up.
  if (open_menu == -1 || open_menu == popup_slot) return;
  float W = (float)wins.pix_dx, H = (float)wins.pix_dy;
  BTN_frame1(0, W / 2, H - 9, W, 57);
  for (const menu_struct& m : menus)
    if (m.parent == -1 && !m.title.empty())
      btn_text(43, m.box.left + 10, m.box.bottom + 5, m.title, 9999, 0, 0);
}

void mbar_class::mbar_draw_menus() {
  if (open_menu < 0 || open_menu >= (int)menus.size()) return;
  const menu_struct& menu = menus[(size_t)open_menu];
  const std::vector<item_struct>& items = menu.items;
  bool popup = open_menu == popup_slot;

  // The panel spans the items with text, padded 2 units below and above; with no such item it
  // collapses to zero.
  float left = 9999, right = 0, bottom = 9999, top = 0;
  bool any = false;
  for (const item_struct& it : items) {
    if (it.text.empty()) continue;
    any = true;
    left = std::min(left, (float)it.box.left);
    right = std::max(right, (float)it.box.right);
    if (bottom > it.box.bottom) bottom = it.box.bottom - 2;
    if (it.box.top > top) top = it.box.top + 2;
  }
  if (!any) left = right = bottom = top = 0;

  // The top edge is left out, so a mouse on the line two rows share lights the upper row.
  int lit = -1;
  for (size_t i = 0; i < items.size(); ++i) {
    const box_t& b = items[i].box;
    if (is_plain_item(items[i].text) && b.left <= mnw.mouse_x && mnw.mouse_x <= b.right &&
        b.bottom <= mnw.mouse_y && mnw.mouse_y <= b.top - 1)
      lit = (int)i;
  }

  BTN_frame2(20, left, bottom, right - left, top - bottom, "", 1.0f);
  // The open title is shaded only for top-level menus.
  if (menu.parent == -1 && !popup)
    btn_fill(41, 0.25f, menu.box.left, menu.box.bottom, menu.box.right - menu.box.left,
             menu.box.top - menu.box.bottom);
  if (lit >= 0) {
    const box_t& b = items[(size_t)lit].box;
    btn_fill(41, 0.25f, b.left, b.bottom, b.right - b.left, b.top - b.bottom);
  }
  // An item whose left edge differs from the previous item's starts a new column, marked by a
  // two-tone vertical line.
  for (size_t i = 1; i < items.size(); ++i) {
    if (items[i].text.empty() || items[i].box.left == items[i - 1].box.left) continue;
    float x = items[i].box.left;
    btn_line(40, 1.0f, x - 1, bottom - 1, x - 1, top);
    btn_line(42, 1.0f, x, top, x, bottom - 1);
  }
  for (const item_struct& it : items) {
    if (it.text.empty()) continue;
    const box_t& b = it.box;
    // A separator draws two lines at its bottom edge; text is indented 3 units in the pop-up and
    // 18 in menus.
    if (it.text[0] == '-') {
      btn_line(40, 1.0f, b.left, b.bottom + 1, b.right - 1, b.bottom + 1);
      btn_line(42, 1.0f, b.left, b.bottom, b.right - 1, b.bottom);
    } else {
      btn_text(43, b.left + (popup ? 3 : 18), b.bottom + 2, it.text, 9999, 0, 0);
      // The key hint ("[" key "]") would end 10 units left of the row's right edge; no item
      // carries a key here, so it is the empty text and nothing is drawn.
    }
  }
  // Each submenu of the open menu gets a marker 8 units inside the right edge on its parent item's
  // row.
  for (const menu_struct& sub : menus)
    if (sub.parent == open_menu && !popup)
      BTN_util_element(right - 8, sub.box.bottom + 6, 167, 187, 4.5f, 4.5f, 57);
}

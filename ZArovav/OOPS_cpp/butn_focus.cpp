#include "butn_focus.h"

#include "ZORB_VK.h"
#include "wins.h"

std::vector<focus_info_t> focus_ring;
int focus_id = 0;
int wind_focus = 0;

namespace {

int dropped_keys = 0;

bool ring_has_id(int id) {
  for (const focus_info_t& e : focus_ring)
    if (e.id == id) return true;
  return false;
}

// Keeps, in order, the queued keys meant for an id of the current ring; the keys of widgets that
// were not drawn (and the entries a widget already used and zeroed) go, so no vanished widget
// keeps its kind's count from coming back to 0. Keys typed before a Tab in the same frame stay
// for the widget they were meant for, which is still in the ring.
void compact_queue(const focus_info_t& e) {
  if (!e.ctr_slot || !e.id_slot || !e.char_slot || !e.vkey_slot || !e.flag_slot) return;
  int n = *e.ctr_slot;
  if (n > e.max_slots) n = e.max_slots;
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    int id = e.id_slot[i];
    if (id == 0 || !ring_has_id(id)) continue;
    e.char_slot[kept] = e.char_slot[i];
    e.vkey_slot[kept] = e.vkey_slot[i];
    e.flag_slot[kept] = e.flag_slot[i];
    e.id_slot[kept] = id;
    ++kept;
  }
  for (int i = kept; i < n; ++i)
    e.char_slot[i] = e.vkey_slot[i] = e.flag_slot[i] = e.id_slot[i] = 0;
  *e.ctr_slot = kept;
}

bool is_tab_press(int vkey, int flags) { return vkey == ZORB_VK_TAB && !(flags & zorb_UpFlag); }

}  // namespace

void BTN_begin_focus_ring() {
  // Every kind's queue once, while the ring still names the widgets drawn in the frame that ends.
  for (size_t i = 0; i < focus_ring.size(); ++i) {
    bool seen = false;
    for (size_t j = 0; j < i; ++j) seen = seen || focus_ring[j].ctr_slot == focus_ring[i].ctr_slot;
    if (!seen) compact_queue(focus_ring[i]);
  }
  focus_ring.clear();
  wind_focus = 0;
}

int BTN_register_focus(int id, int* char_queue, int* vkey_queue, int* flag_queue, int* id_queue,
                       int* count, int capacity, int accept_mask, int take) {
  focus_ring.push_back(
      {id, char_queue, vkey_queue, flag_queue, id_queue, count, capacity, accept_mask});
  if (take) focus_id = id;
  return id != 0 && id == focus_id;
}

int BTN_focus_accepts(int mask, int c, int v, int f) {
  if (v == ZORB_VK_BACK || v == ZORB_VK_DELETE) return (mask & focus_accept_delete) != 0;
  if (v == ZORB_VK_TAB) return (mask & focus_accept_tab) != 0;
  if (v == ZORB_VK_RETURN || v == ZORB_VK_ENTER) return (mask & focus_accept_return) != 0;
  if (v == ZORB_VK_ESCAPE) return (mask & focus_accept_escape) != 0;
  if (v >= ZORB_VK_PRIOR && v <= ZORB_VK_DOWN) return (mask & focus_accept_nav) != 0;
  if (c == '+' || c == '-') return (mask & focus_accept_sign) != 0;
  if (c >= '0' && c <= '9') return (mask & focus_accept_digits) != 0;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return (mask & focus_accept_letters) != 0;
  if ((c >= 32 && c <= 126) || c > 127) return (mask & focus_accept_printable) != 0;
  if (c >= 0 && (v == ZORB_VK_C || v == ZORB_VK_V || v == ZORB_VK_X) && (f & zorb_ControlFlag))
    return (mask & focus_accept_clip) != 0;
  return (mask & focus_accept_other) != 0;
}

int BTN_dispatch_to_focus(int c, int v, int f) {
  // While the alert box is up no widget gets keys: its Return and Escape are its own.
  if (wins.cur_win == 994) return 0;

  const focus_info_t* e = nullptr;
  int k = 0;
  if (focus_id != 0) {
    for (size_t i = 0; i < focus_ring.size() && !e; ++i)
      if (focus_ring[i].id == focus_id) {
        e = &focus_ring[i];
        k = (int)i;
      }
    // The focused widget was not drawn in the previous frame.
    if (!e) focus_id = 0;
  }
  if (!e) {
    if (is_tab_press(v, f) && !focus_ring.empty()) {
      focus_id = focus_ring[0].id;
      return 1;
    }
    return 0;
  }

  if (v == ZORB_VK_TAB && !(e->accept_mask & focus_accept_tab) && !(f & zorb_UpFlag)) {
    int n = (int)focus_ring.size();
    int next = (f & zorb_ShiftFlag) ? k - 1 : k + 1;
    if (next < 0) next += n;
    if (next >= n) next -= n;
    focus_id = focus_ring[next].id;
    return 1;
  }

  if (!BTN_focus_accepts(e->accept_mask, c, v, f)) return 0;

  if (!e->ctr_slot || !e->char_slot || !e->vkey_slot || !e->flag_slot || !e->id_slot ||
      e->max_slots <= 0) {
    ++dropped_keys;
    return 1;
  }
  if (*e->ctr_slot < 0) *e->ctr_slot = 0;
  if (*e->ctr_slot >= e->max_slots) compact_queue(*e);
  int n = *e->ctr_slot;
  // A full queue drops the key: it is still the widget's key, so it must not fall through to the
  // frame's Delete or Return handling.
  if (n >= e->max_slots) {
    ++dropped_keys;
    return 1;
  }
  e->char_slot[n] = c;
  e->vkey_slot[n] = v;
  e->flag_slot[n] = f;
  e->id_slot[n] = focus_id;
  *e->ctr_slot = n + 1;
  return 1;
}

int BTN_focus_dropped_keys() { return dropped_keys; }

void BTN_unfocus_any() { focus_id = 0; }

void BTN_focus_any() { focus_id = focus_ring.empty() ? 0 : focus_ring[0].id; }

void BTN_window_has_focus() { wind_focus = 1; }

int BTN_no_focus_yet() { return !wind_focus && !focus_id; }

void BTN_text_to_clipboard(const std::string&) {}
int BTN_is_text_on_clipboard() { return 0; }
int BTN_text_from_clipboard(std::string&) { return 0; }
void UNDO_BeginCommand(const char*) {}

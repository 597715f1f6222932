#pragma once
// The keyboard focus ring. Widgets are immediate-mode, so focus survives between frames by id:
// every focusable widget registers in each frame it is drawn, with its focus id, the key queue
// of its kind and the keys it accepts. Key events are routed against the ring built while the
// previous frame was drawn; a key the focused widget accepts is queued for it, Tab moves the
// focus along the ring, and every other key is left to the caller (the frame's Return, Escape
// and Delete hits and the key bindings).
//
// Focus ids: a widget at (x, y) uses (int)y + 8192 * (int)x; 0 stands for no focus and is never
// focused. Main thread only: registration, dispatch and consumption all run in the frame pump.
#include <string>
#include <vector>

// Accepted-key mask bits, tested in this order (the first matching row decides). The virtual-key
// rows decide alone for their keys; the character rows apply to every other key.
enum {
  focus_accept_tab = 1,         // virtual key 9
  focus_accept_return = 2,      // virtual key 13 or 187 (Enter)
  focus_accept_delete = 4,      // virtual key 8 (Backspace) or 46 (Delete)
  focus_accept_escape = 8,      // virtual key 27
  focus_accept_nav = 16,        // virtual keys 33..40 (Page Up/Down, End, Home, arrows)
  focus_accept_letters = 32,    // "A".."Z", "a".."z"
  focus_accept_digits = 64,     // "0".."9"
  focus_accept_sign = 128,      // "+" or "-"
  focus_accept_printable = 256, // other characters 32..126, and every character above 127
  focus_accept_clip = 512,      // characters 0..127 on the C, V or X key with Control held
  focus_accept_other = 1024     // everything else
};
// The masks of the toolkit's focusable widgets.
const int focus_mask_text_field = 1012;
const int focus_mask_list = 496;  // also the character field
const int focus_mask_number_field = 208;
// The queue capacity every widget of the toolkit declares.
const int focus_queue_size = 64;

// One ring entry. The queues belong to the widget kind (shared by all its widgets) and outlive
// the ring; each queued key carries the id it was meant for.
struct focus_info_t {
  int id;
  int* char_slot;
  int* vkey_slot;
  int* flag_slot;
  int* id_slot;
  int* ctr_slot;
  int max_slots;
  int accept_mask;
};

extern std::vector<focus_info_t> focus_ring;  // this frame's registrations, in drawing order
extern int focus_id;                          // the focused widget's id; 0 none
extern int wind_focus;                        // a window claimed the keyboard this frame

// Starts the ring for a new frame: drops the queued keys meant for ids that were not drawn in
// the frame that ends (so a widget that vanished never blocks its kind's queue), then empties
// the ring (keeping its storage) and clears wind_focus. focus_id is kept.
void BTN_begin_focus_ring();
// Appends an entry; take != 0 makes id the focused id. Returns 1 when id is focused (after the
// take), else 0; id 0 is never focused.
int BTN_register_focus(int id, int* char_queue, int* vkey_queue, int* flag_queue, int* id_queue,
                       int* count, int capacity, int accept_mask, int take);
// Offers one key event (character, virtual key, flags) to the ring. Returns 1 when the ring took
// it (queued, moved the focus, or dropped because the queue was full), 0 when it is the caller's.
int BTN_dispatch_to_focus(int character, int vkey, int flags);
// 1 when accept_mask takes the key by the accepted-key table.
int BTN_focus_accepts(int accept_mask, int character, int vkey, int flags);
// Keys dropped because their queue was full, since the start of the run.
int BTN_focus_dropped_keys();

void BTN_unfocus_any();          // focus_id = 0
void BTN_focus_any();            // focus_id = the ring's first id, or 0 for an empty ring
void BTN_window_has_focus();     // wind_focus = 1
int BTN_no_focus_yet();          // 1 when neither wind_focus nor focus_id is set

// The toolkit's own clipboard and undo hooks; this platform leaves them empty (the text field
// uses the runtime's clipboard service).
void BTN_text_to_clipboard(const std::string& text);
int BTN_is_text_on_clipboard();
int BTN_text_from_clipboard(std::string& text);
void UNDO_BeginCommand(const char* name);

#pragma once
// The scrolling list with type-ahead search: a framed box of text rows over a range of item
// indices, with a scroll bar, wheel scrolling, selection by click and keys, type-ahead over the
// rows' names, an optional second column, optional icons and an optional search field under the
// box. The list holds no items: each frame it asks the caller's callbacks for what a visible row
// shows. Immediate-mode: call it every frame it is to be seen. Main thread only.
#include <string>

// The type-ahead text typed so far, shared by all lists; emptied when another list takes the
// focus and by the first key after a pause of more than a second.
extern std::string type_ahead;
extern float last_type_ahead;  // clock seconds of the last type-ahead key; -1 at start
extern int current_list_id;    // the list that last had the focus; 0 at start

// Draws and runs a list over items first..last (first > last: empty). centre_row is the item in
// the middle row (the scroll position) and selected the selected item; both are the caller's and
// are clamped into the range on every call that draws rows. search_text null: no search field.
// detail_of and icon_of may be null (no second column, no icons). Returns 1 when a row was
// double-clicked in this frame (the selection then holds it), else 0.
int BTN_list_and_search(int slider, float x, float y, float width, float height, int* centre_row,
                        int* selected, int first, int last, std::string* search_text,
                        const std::string& search_label, std::string (*name_of)(int, void*),
                        void* name_ref, std::string (*detail_of)(int, void*), void* detail_ref,
                        int (*icon_of)(int, void*), void* icon_ref);

// Default callbacks over a std::vector<std::string> and a std::vector<int> (ref points at the
// vector). The index is not checked: the list only asks for indices in its range.
std::string BTN_name_from_vector(int index, void* ref);
int BTN_type_from_vector(int index, void* ref);

// --- The list's rules without drawing (the widget uses them; tests call them directly) ------

// R, the rows shown above and below the centre row for a box height (<= 0: the default 220).
int BTN_list_half_rows(float height);
// The item under a press at mouse_y in a list centred at y: centre - round((mouse_y - y) / 10).
int BTN_list_row_at(int centre_row, float y, float mouse_y);
// True when name begins with prefix: ASCII letters compare without case, every other byte as
// it is (so a non-ASCII prefix matches its own UTF-8 bytes).
bool BTN_type_ahead_match(const std::string& name, const std::string& prefix);
// One key press for a list showing R rows each side of its centre, at clock time now: Up and
// Down move the selection by one, Page Up and Page Down by a page, Home and End to the first and
// last item, and a typed character extends the type-ahead text and selects the first matching
// name; the centre row follows so that the selection stays in view. No clamping here.
void BTN_list_key(int character, int vkey, int flags, int* centre_row, int* selected, int first,
                  int last, int R, float now, std::string (*name_of)(int, void*), void* name_ref);
// Wheel steps while the pointer is over the box from (left, bottom) to (right, top) move *row
// towards the list's start (up) or end (down), one row a step, and are consumed; the caller
// clamps *row. Elsewhere the steps are left as they are. Returns 1 when *row moved.
int BTN_list_wheel(int* row, float left, float bottom, float right, float top, float mouse_x,
                   float mouse_y, int* wheel_steps);
// The mouse part of a frame for a box from (x, y - H/2), w by H: wheel steps over the box scroll
// it (and are consumed), the centre row is clamped into the range, a press in the box selects
// the row under it, and the selection is clamped. Returns 1 when the press is a double-click in
// the box. The range must not be empty.
int BTN_list_mouse(int* centre_row, int* selected, int first, int last, float x, float y, float w,
                   float H, float mouse_x, float mouse_y, int pressed, int double_click,
                   int* wheel_steps);

#pragma once
// Choosing an installed copy: the chooser drawn inside the repair, scenery and run steps (one
// radio box per registered copy and "Find It" for a copy the list lacks), and the rule those steps
// apply to the destination before they draw it. Everything here works on the installer globals
// dest_dir_path and all_kestrows. Main thread only.
#include <string>
#include <vector>

// Draws the copy chooser into the current wizard step for this frame and handles its clicks: a
// box sets dest_dir_path to its copy; "Find It" opens the folder chooser (a nested frame loop)
// and then runs UTIL_find_it. A single registered copy is taken when nothing is chosen. Never
// empties dest_dir_path.
void UTIL_pick_install();

// What "Find It" does with the folder the user chose (ending in "/"): walks up from it to the
// first folder that holds an installed simulator, registers it, re-reads the registered copies
// and makes that folder, as they spell it (listed_copy_folder), dest_dir_path; returns 1. When
// no folder up to the root holds one, a notice names the chosen folder, dest_dir_path goes back
// to `kept` and the result is 0.
int UTIL_find_it(const std::string& chosen, const std::string& kept);

// The destination rule of the pick steps and the run flow, applied every frame before the
// chooser: a single registered copy is chosen by itself; a destination that is none of the
// registered copies (one left over from another flow) is dropped, so CONTINUE waits for a pick.
void pick_copy_rule();

// The body of a pick step: with two or more registered copies the translated "more than one
// copy" sentence and two blanks, then `second` (already translated).
std::string pick_copy_body(const std::string& second);

// --- The copy list's layout (the chooser draws it; tests call it directly) -------------------

// The rows stand from y 400 down, 25 apart, each copy's path right of its box; the "missing"
// sentence and "Find It" follow the last row shown and stay above the pane's bottom edge.
const float pick_rows_top = 400, pick_row_pitch = 25, pick_text_left = 262, pick_pane_right = 780;
// A row's tick box starts at x 242 and is centred 3 units above the row's baseline.
const float pick_box_left = 242, pick_row_middle = 3;
// The lowest baseline the "missing" sentence may take: its "Find It" and a second line stay
// inside the pane, whose bottom edge is at y 50.
const float pick_missing_lowest = 75;
// The lowest baseline a pick page's text may take: above the first row's tick box.
const float pick_body_lowest = pick_rows_top + 18;
// The most rows the page shows at once; more copies than this scroll.
const int pick_rows_max = (int)((pick_rows_top - pick_missing_lowest) / pick_row_pitch);

struct pick_row_t {
  std::string folder;  // the copy's path as registered
  float y;             // the row's baseline
  std::string text;    // the path as shown: cut in its middle to end inside the pane
};
struct pick_layout_t {
  std::vector<pick_row_t> rows;
  int first = 0;       // the first copy shown, clamped to 0..scroll_max
  int scroll_max = 0;  // 0 when every copy shows; else the scroll bar runs 0..scroll_max
  float missing_y = 0;  // the "missing" sentence's baseline
  float bar_x = 0, bar_bottom = 0, bar_top = 0;  // the scroll bar's column and its ends
};
// The rows for the copies with the list scrolled to `first`.
pick_layout_t pick_install_layout(const std::vector<std::string>& copies, int first);
// Where the list scrolls to so that copy `picked` shows (first unchanged when it does).
int pick_scroll_to(int first, int picked, int count);

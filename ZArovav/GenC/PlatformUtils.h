#pragma once
// The framework's folder chooser: a modal dialog in sub-window 998 ("Open") that lists the
// sub-folders of a current folder, walks down into one (double-click or Return) or back up to
// any level of the path (the level pop-up), makes a new folder named by the search field (a
// notice tells why when it cannot), and ends with "Select" or "Cancel". Main thread only; it
// pumps frames itself.
#include <string>
#include <vector>

// Runs the chooser from start_folder (ending in "/"; empty means "/"). kind, prompt, label and
// flag are not shown. Returns 1 when "Select" was pressed, with result = the browsed folder plus
// the selected sub-folder and "/" (so it ends in "/"); 0 on "Cancel" or when the dialog's
// sub-window was left another way, result unchanged. result may be the same string as
// start_folder. Empties app_path on every call. A start folder without its trailing "/" is a
// programming error (crash alert).
int GetFilePathFromUser(int kind, const std::string& prompt, const std::string& label, int flag,
                        const std::string& start_folder, std::string& result);

// --- The chooser's rules without drawing (the dialog uses them; tests call them directly) ---

// The longest name the search field may hold for "New Folder", in bytes.
const size_t chooser_name_bytes = 30;
// Slots of the level table.
const int chooser_level_slots = 300;

// The levels of a folder path: the name of each level as shown (the root's is empty, a "-"
// shows as a blank), the folder up to and including each level's closing "/" (one slot per
// level; levels beyond the last slot share it), and the level pop-up's items joined by "-"
// (the root item is "/"; one item per slot, so the pop-up never holds more than its list can).
struct chooser_levels_t {
  std::vector<std::string> names;
  std::vector<std::string> slots;
  std::string popup;
};
chooser_levels_t chooser_levels(const std::string& folder);
// The index of the deepest slot that is the folder itself (0 when none is).
int chooser_current_level(const chooser_levels_t& levels, const std::string& folder);
// What "Select" returns: the folder with a leading run of "/" made one, plus the selected
// entry's name and, for a folder entry (type 1), a "/"; the folder alone when selected is not
// an index of names.
std::string chooser_result(const std::string& folder, const std::vector<std::string>& names,
                           const std::vector<int>& types, int selected);
// The path "New Folder" makes for a typed name: folder + name, or empty when the name cannot
// name one folder inside it (FILE_name_ok refuses it: empty, ".", "..", a "/" or a control byte).
std::string chooser_new_folder_path(const std::string& folder, const std::string& name);

// The panel above the folder list that shows the levels as a staircase (sub-window units), and
// the rows it holds: the first baseline 15 below the top, one row per 10 units down to 5 above
// the bottom, each row 10 further right up to the last row's step.
const float chooser_pane_left = 10, chooser_pane_bottom = 300, chooser_pane_width = 520,
            chooser_pane_height = 120;
const int chooser_pane_rows = 11;

// One row of the staircase: the level it shows (an index of chooser_levels_t::names; -1 for
// the "..." row that stands for the levels left out), where its text starts, its baseline, and
// its text, cut in its middle so that it ends inside the panel.
struct chooser_level_row_t {
  int level;
  float x, y;
  std::string text;
};
// The staircase of a folder's levels: every level while they fit the panel; in a deeper folder
// the root and the first level, a "..." row, then the deepest levels that fill the panel.
std::vector<chooser_level_row_t> chooser_level_rows(const chooser_levels_t& levels);
// The level pop-up's items (joined by "-" as in chooser_levels_t::popup) each cut in its middle
// to width, so that the pop-up and the label it shows stay inside the dialog. Every item stays.
std::string chooser_popup_fitted(const std::string& popup, float width);
// The widest a level pop-up item is shown: the open pop-up stays inside the dialog.
const float chooser_popup_item_width = 360;

// The dialog's three buttons, each as wide as its translated label (+ 21) and centred at x:
// "Cancel" at the left, "Select" at the right, "New Folder" left of "Select". They keep their
// places (35, 430, 510) while the labels fit there, and move inwards, never apart, when not.
struct chooser_button_t {
  std::string label;
  float x, width;
};
struct chooser_buttons_t {
  chooser_button_t cancel, new_folder, select;
};
chooser_buttons_t chooser_buttons();

// Test hook: when set, called at the end of every pass of the chooser, just before the pass's
// frame runs, with what the pass showed. Main thread.
struct chooser_pass_t {
  const std::string& folder;
  const std::vector<std::string>& names;
  int centre_row, selected;
  const std::string& name_text;
};
extern void (*chooser_pass_hook)(const chooser_pass_t& pass);

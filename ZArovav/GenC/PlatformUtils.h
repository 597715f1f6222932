#pragma once
// The framework's folder chooser: a modal dialog in sub-window 998 ("Open") that lists the
// sub-folders of a current folder, walks down into one (double-click or Return) or back up to
// any level of the path (the level pop-up), makes a new folder named by the search field, and
// ends with "Select" or "Cancel". Main thread only; it pumps frames itself.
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

// Test hook: when set, called at the end of every pass of the chooser, just before the pass's
// frame runs, with what the pass showed. Main thread.
struct chooser_pass_t {
  const std::string& folder;
  const std::vector<std::string>& names;
  int centre_row, selected;
  const std::string& name_text;
};
extern void (*chooser_pass_hook)(const chooser_pass_t& pass);

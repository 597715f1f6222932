#pragma once
// The wizard's steps. The install flow: welcome (dvd_start), destination (dvd_pick_install),
// licence (see_eula), scenery (dvd_scenery_install), install (dvd_run_install), finish
// (dvd_done_install); the main menu leads to the run, scenery and repair flows. Main thread.
#include <string>

#include "wizard.h"

// --- Install flow -----------------------------------------------------------------------------
int dvd_start(int first, wizard_screen& screen);
int dvd_pick_install(int first, wizard_screen& screen);
int see_eula(int first, wizard_screen& screen);
int dvd_scenery_install(int first, wizard_screen& screen);
int dvd_run_install(int first, wizard_screen& screen);
int dvd_done_install(int first, wizard_screen& screen);

// --- Entry steps of the other flows (from the main menu) -----------------------------------------
int dvd_pick_run_sim(int first, wizard_screen& screen);
int dvd_pick_scenery(int first, wizard_screen& screen);
int dvd_pick_repair(int first, wizard_screen& screen);

// Declares the install flow's six steps as the step list.
void declare_install_flow();

// The welcome step's page for the disc scan's state (dvd_path, install_name, the directory
// state and kinds of stg, all_kestrows): body, Next and the main menu's choices.
void dvd_start_page(wizard_screen& screen);

// What the destination step makes of a parent folder (ending in '/', or empty when none is
// known) and a typed install name.
enum pick_state_t {
  pick_no_parent = 0,  // no parent folder known yet: CONTINUE greyed until one is chosen
  pick_empty_name,     // the name is empty
  pick_bad_name,       // the name cannot be a folder name
  pick_exists,         // the destination folder already exists
  pick_ok,             // the folder will be created: CONTINUE leads on
};
// The destination page's "Change Destination" button (a folder chooser with the given prompt)
// and its install-name field; 1 when either changed parent_dir or install_folder this frame.
// The top of "Change Destination" (the higher of the two).
const float destination_fields_top = 216;
int destination_fields(const std::string& prompt, std::string& parent_dir,
                       std::string& install_folder);
// The room of the destination page's text: above "Change Destination" and the name field, a
// long parent folder or name shortened in its middle when the text needs it.
void destination_body_room(const std::string& parent, const std::string& name, wizard_screen& s);
// After a change of the destination: what it holds is scanned afresh (a full scan), every
// platform's files and no scenery are wanted, and the needed sizes are worked out again.
void destination_changed();

// Sets dest and body (translated and filled) for the parent, name and desktop folder; returns
// the state. Reads the file system (whether the destination exists).
pick_state_t pick_install_page(const std::string& parent, const std::string& name,
                               const std::string& desktop, std::string& dest, std::string& body);

// What a destination step keeps between its frames; each step has its own, so the install and
// demo pages each come back to their own last choice.
struct destination_choice {
  std::string parent_dir;      // the parent folder, ending in '/'; empty until the step first runs
  std::string install_folder;  // the typed install name (the field's bound string)
  std::string desktop_f;       // the desktop folder, fetched again on every first frame
  bool named = false;          // the name has had its default once
};
// What a destination page offers this frame.
enum destination_verdict_t {
  dest_refused,  // no folder to create (no parent, an empty, bad or taken name): Next cleared
  dest_fits,     // the folder will be created, and the free space is enough
  dest_short,    // the folder will be created, but the free space is short
};
// One frame of a destination page, the same for the disc install and the demo: sets the title;
// on the first frame fetches the desktop folder; gives an empty parent its default folder and the name
// default_name (while the parent stays unknown, only once); draws the folder chooser (prompt) and
// the name field; sets dest_dir_path and the body; after any change scans the chosen folder
// afresh (destination_changed); then draws the disk-space block with the two texts (all texts
// translated). Back and Next are the caller's; Next is cleared when refused. Main thread, GL
// current.
destination_verdict_t destination_page(int first, destination_choice& choice,
                                       const std::string& default_name,
                                       const std::string& prompt, const std::string& enough_text,
                                       const std::string& short_text, wizard_screen& screen);

// The folder that holds new copies by default: $HOME, else the user's home from the passwd
// database, with a trailing '/'; empty when neither is known.
std::string default_parent_folder();

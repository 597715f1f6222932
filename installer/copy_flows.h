#pragma once
// The flows that work on an installed copy: the pick and scan steps of the repair and the
// add-or-remove-scenery flows, and the run flow. What the steps do apart from drawing lives
// here too, so that it can be driven without a window. Main thread only.
#include <string>

enum copy_flow_t { copy_flow_repair = 0, copy_flow_scenery = 1 };

// First frame of a scan step: the cursor to 0 and the flow's install filters (simulator files
// for a repair, global scenery for the scenery flow), which stay for the rest of the flow.
void scan_copy_start(copy_flow_t flow, int& cursor);
// One slice of the scan of dest_dir_path: a repair reads every file's MD5, the scenery scan only
// looks whether each file exists. 1 when the pass is complete (pool released); else 0 with the
// progress and the translated progress text.
int scan_copy_slice(copy_flow_t flow, int& cursor, float& progress, std::string& progress_text);

// The run flow's start of the chosen copy: dest_dir_path + "Vantrel-i686" with no arguments,
// after which the installer shuts down and ends with status 1. Returns only when the program
// could not be started, with the error code.
int run_copy_launch();

// --- The wizard steps ---------------------------------------------------------------------------
struct wizard_screen;
// Declare the repair and the add-or-remove-scenery flows' step lists (their pick steps do).
void declare_repair_flow();
void declare_scenery_flow();
// Pick steps: entry steps of the repair and scenery flows (their first frame ends a scan left
// running and declares the flow's step list). Always 0.
int dvd_pick_repair(int first, wizard_screen& screen);
int dvd_pick_scenery(int first, wizard_screen& screen);
// Scan steps: 1 when the pass is complete (Next is the flow's selection step).
int dvd_scan_repair(int first, wizard_screen& screen);
int dvd_scan_scenery(int first, wizard_screen& screen);
// Run flow: the choice of a copy (1 at once when only one is registered) and its start.
int dvd_pick_run_sim(int first, wizard_screen& screen);
int dvd_do_run_sim(int first, wizard_screen& screen);

// The repair and scenery flows' selection, work and finish steps.
int dvd_confirm_repair(int first, wizard_screen& screen);
int dvd_install_repair(int first, wizard_screen& screen);
int dvd_done_repair(int first, wizard_screen& screen);
int dvd_edit_scenery(int first, wizard_screen& screen);
int dvd_install_scenery(int first, wizard_screen& screen);
int dvd_done_scenery(int first, wizard_screen& screen);

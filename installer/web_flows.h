#pragma once
// The web flows: the web update of an installed copy (net_start ... net_done) and the web
// install of the demo (demo_start ... demo_done). Both fetch the server list and the directory
// with UTL_download_directory and download with the install engine's scheduler grab_files. No
// DVD screen leads to them; the test entry below does. Main thread only.
#include <string>

#include "dvd_flows.h"
#include "wizard.h"

// 1 from the start of a demo download until it finishes or is cancelled.
extern int demo_install_is_running;

// --- Web update flow ------------------------------------------------------------------------
// Declares the update flow's step list (net_start does); without pick_destination, the "-path"
// copy stands in for the destination step.
void declare_update_flow(bool pick_destination);
int net_start(int first, wizard_screen& screen);
int net_pick_dest(int first, wizard_screen& screen);
int net_get_updates(int first, wizard_screen& screen);
int net_check_disk(int first, wizard_screen& screen);
int net_run_patch(int first, wizard_screen& screen);
int net_done(int first, wizard_screen& screen);
// QUIT while the update runs: only "Stop" lets the program end (the copy stays partly updated).
int net_run_quit_func();

// --- Web demo flow --------------------------------------------------------------------------
// Declares the demo flow's step list (demo_start does).
void declare_demo_flow();
int demo_start(int first, wizard_screen& screen);
// The licence inside the demo flow: the licence page, leading back to demo_start and on to
// demo_get_updates.
int demo_see_eula(int first, wizard_screen& screen);
int demo_get_updates(int first, wizard_screen& screen);
int demo_pick_dest(int first, wizard_screen& screen);
int demo_run_patch(int first, wizard_screen& screen);
int demo_done(int first, wizard_screen& screen);
// QUIT while the demo downloads: only "Cancel" ends the program, deleting the partial copy
// when this run created it.
int demo_run_quit_func();
// The stop of a running demo install once the user chose to cancel: its downloads abandoned,
// then the install's stop of a copy it made (dvd_stop_made_copy), whose result it returns.
dvd_stop_t demo_stop_run();
// The program ends while the demo install runs (closed, an end signal), once the pools are
// stopped: when it placed no file, the empty folders it made and the registration line it added
// go, as a new disc install's do (dvd_take_back_unplaced_copy); then its lock is released.
// Main thread.
void demo_end_unfinished_install();


// The test entry into the wizard: the environment variable VT_WIZARD_ENTRY names the first
// step ("net_start" or "demo_start"); anything else leaves the DVD welcome step. Called once by
// main before the first frame.
void wizard_test_entry();

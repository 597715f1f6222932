#pragma once
// The DVD flows' work, disc-change, selection and finish steps, one family per flow: install,
// repair, add-or-remove scenery. The install flow's selection, work and finish steps are
// declared with the wizard's install flow (wizard_steps.h). Main thread only.
#include "wizard.h"

// --- Work steps: start the run, then poll the install engine once a frame ------------------
int dvd_install_repair(int first, wizard_screen& screen);
int dvd_install_scenery(int first, wizard_screen& screen);

// --- Disc-change steps ---------------------------------------------------------------------
int dvd_verify_disk_install(int first, wizard_screen& screen);
int dvd_verify_disk_repair(int first, wizard_screen& screen);
int dvd_verify_disk_scenery(int first, wizard_screen& screen);
int dvd_switch_disk_install(int first, wizard_screen& screen);
int dvd_switch_disk_repair(int first, wizard_screen& screen);
int dvd_switch_disk_scenery(int first, wizard_screen& screen);

// --- Selection steps (the install flow's is dvd_scenery_install) ----------------------------
int dvd_confirm_repair(int first, wizard_screen& screen);
int dvd_edit_scenery(int first, wizard_screen& screen);

// --- Finish steps (the install flow's is dvd_done_install) ----------------------------------
int dvd_done_repair(int first, wizard_screen& screen);
int dvd_done_scenery(int first, wizard_screen& screen);

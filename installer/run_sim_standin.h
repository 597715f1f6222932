#pragma once
// STAND-IN: the run flow's step that starts the installed copy, until the run-flow work builds
// it. Main thread.
#include "wizard.h"

// Shows the run flow's title with GO BACK to the welcome step; starts nothing.
int dvd_do_run_sim(int first, wizard_screen& screen);

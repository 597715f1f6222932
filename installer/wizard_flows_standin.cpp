// STAND-IN: the entry steps of the run, scenery and repair flows that the main menu leads to,
// until the run-flow and copy-picking work builds them. Each shows its title and GO BACK only.
#include "UTL_translate.h"
#include "wizard_steps.h"

int dvd_pick_run_sim(int, wizard_screen& s) {
  s.title = UTL_translate_string("Run Vantrel Now");
  s.back = dvd_start;
  return 0;
}

int dvd_pick_scenery(int, wizard_screen& s) {
  s.title = UTL_translate_string("Add Or Remove Scenery");
  s.back = dvd_start;
  return 0;
}

int dvd_pick_repair(int, wizard_screen& s) {
  s.title = UTL_translate_string("Repair Vantrel");
  s.back = dvd_start;
  return 0;
}

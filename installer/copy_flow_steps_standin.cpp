// STAND-IN: the repair and scenery flows' selection, work and finish steps, until the install-road
// work (selection, work, disc-change and finish steps) builds them. Each shows its title and
// GO BACK only.
#include "UTL_translate.h"
#include "copy_flows.h"
#include "wizard.h"

int dvd_confirm_repair(int, wizard_screen& s) {
  s.title = UTL_translate_string("Confirm Repairs");
  s.back = dvd_pick_repair;
  return 0;
}
int dvd_install_repair(int, wizard_screen& s) {
  s.title = UTL_translate_string("Repair Vantrel");
  s.back = dvd_confirm_repair;
  return 0;
}
int dvd_done_repair(int, wizard_screen& s) {
  s.title = UTL_translate_string("Finish");
  return 0;
}
int dvd_edit_scenery(int, wizard_screen& s) {
  s.title = UTL_translate_string("Select New Scenery");
  s.back = dvd_pick_scenery;
  return 0;
}
int dvd_install_scenery(int, wizard_screen& s) {
  s.title = UTL_translate_string("Install Scenery");
  s.back = dvd_edit_scenery;
  return 0;
}
int dvd_done_scenery(int, wizard_screen& s) {
  s.title = UTL_translate_string("Finish");
  return 0;
}

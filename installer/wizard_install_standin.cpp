// STAND-IN: the install flow's scenery, work and finish steps, until the install-road work
// builds them (selection, work, disc-change and finish steps). The scenery step shows the map
// and the disk space so the flow can be walked; the others show their title and GO BACK only.
#include "FILE_ops.h"
#include "UTL_translate.h"
#include "disk_space.h"
#include "ins_tasks.h"
#include "utils.h"
#include "wizard_steps.h"
#include "world_map.h"

int dvd_scenery_install(int first, wizard_screen& s) {
  if (first) {
    checksum_directory_to_end(0);
    recalc_disk_sizes();
  }
  UTIL_world_map();
  s.body = UTL_translate_string(
      "Please pick the scenery you would like to install now.  You can use this installer to add "
      "more scenery or remove scenery later.  If you fly into an area with no scenery installed, "
      "you will see only ocean.\n\nClick on the world map to pick select regions to install.");
  s.title = UTL_translate_string("Select Scenery");
  s.back = see_eula;
  s.next = dvd_run_install;
  if (!UTIL_disk_space(
          UTL_translate_string(
              "You have enough free disk space to install Vantrel 9 with the selected scenery."),
          UTL_translate_string("You do not have enough free disk space to install Vantrel 9 with "
                               "the selected scenery; change the install location to another "
                               "hard driver or select less scenery.")))
    s.next = nullptr;
  return 0;
}

int dvd_run_install(int, wizard_screen& s) {
  s.title = UTL_translate_string("Install");
  s.back = dvd_scenery_install;
  return 0;
}

int dvd_done_install(int, wizard_screen& s) {
  s.title = UTL_translate_string("Finish");
  s.back = dvd_start;
  return 0;
}

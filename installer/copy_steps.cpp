// The wizard steps of the flows that work on an installed copy: the pick and scan steps of the
// repair and add-or-remove-scenery flows, and the run flow's two steps.
#include "copy_flows.h"

#include "FILE_errors.h"
#include "UTL_translate.h"
#include "ins_globals.h"
#include "ins_tasks.h"
#include "pick_install.h"
#include "wizard.h"
#include "wizard_steps.h"

// ============================================================================================
// Pick steps
// ============================================================================================

void declare_repair_flow() {
  declare_flow({{UTL_translate_string("Welcome"), dvd_start},
                {UTL_translate_string("Select Vantrel"), dvd_pick_repair},
                {UTL_translate_string("Scan For Problems"), dvd_scan_repair},
                {UTL_translate_string("Confirm Repairs"), dvd_confirm_repair},
                {UTL_translate_string("Repair Vantrel"), dvd_install_repair},
                {UTL_translate_string("Finish"), dvd_done_repair}});
}

void declare_scenery_flow() {
  declare_flow({{UTL_translate_string("Welcome"), dvd_start},
                {UTL_translate_string("Select Vantrel"), dvd_pick_scenery},
                {UTL_translate_string("Scan Existing Scenery"), dvd_scan_scenery},
                {UTL_translate_string("Select New Scenery"), dvd_edit_scenery},
                {UTL_translate_string("Install Scenery"), dvd_install_scenery},
                {UTL_translate_string("Finish"), dvd_done_scenery}});
}

// What both pick steps do after their first-frame work.
static void pick_page(wizard_screen& s, const std::string& second) {
  pick_copy_rule();
  UTIL_pick_install();
  if (dest_dir_path.empty()) s.next = nullptr;
  s.body = pick_copy_body(second);
  s.body_lowest = pick_body_lowest;
}

int dvd_pick_repair(int first, wizard_screen& s) {
  s.title = UTL_translate_string("Repair Vantrel 9");
  s.back = dvd_start;
  s.next = dvd_scan_repair;
  if (first) {
    // A scan left by GO BACK still has batches queued: they finish and the pool goes.
    checksum_directory_kill();
    declare_repair_flow();
  }
  pick_page(s, UTL_translate_string("Please pick which copy of Vantrel 9 you would like to repair."));
  return 0;
}

int dvd_pick_scenery(int first, wizard_screen& s) {
  s.back = dvd_start;
  s.next = dvd_scan_scenery;
  if (first) {
    checksum_directory_kill();
    declare_scenery_flow();
  }
  s.title = UTL_translate_string("Select Vantrel 9 to Add or Remove Scenery");
  pick_page(s, UTL_translate_string(
                   "Please pick which copy of Vantrel 9 you would like to add scenery to."));
  return 0;
}

// ============================================================================================
// Scan steps
// ============================================================================================

// One frame of a scan step; the flow's texts and targets come from the caller.
static int scan_page(copy_flow_t flow, int first, int& ctr, wizard_screen& s, wizard_step back,
                     wizard_step done) {
  if (first) scan_copy_start(flow, ctr);
  s.working = 1;
  s.quit_callback = checksum_directory_kill;
  float progress = 0;
  std::string text;
  if (scan_copy_slice(flow, ctr, progress, text)) {
    s.back = nullptr;
    s.next = done;
    return 1;
  }
  s.progress_text = text;
  s.back = back;
  s.next = nullptr;
  s.progress = progress;
  return 0;
}

int dvd_scan_repair(int first, wizard_screen& s) {
  static int ctr = 0;
  s.title = UTL_translate_string("Scanning Vantrel for Problems");
  s.body = UTL_string_sub(
      UTL_translate_string(
          "I am scanning %1:folder% for missing or damaged files.\n\nNote: if you have updated "
          "this copy of Vantrel from the Internet, the repair operation will remove the "
          "updates.  Once the repair has finished, you should reapply the updates from the web."),
      dest_dir_path);
  s.body_paths = {dest_dir_path};
  return scan_page(copy_flow_repair, first, ctr, s, dvd_pick_repair, dvd_confirm_repair);
}

int dvd_scan_scenery(int first, wizard_screen& s) {
  static int ctr = 0;
  s.title = UTL_translate_string("Scanning Vantrel 9 for Installed Scenery");
  s.body = UTL_string_sub(
      UTL_translate_string(
          "I am scanning %1:install folder% to see what scenery you already have installed.\n\n"
          "Note: I am only checking for the scenery already installed from your DVDs.  This scan "
          "will not show any custom scenery downloaded from the internet."),
      dest_dir_path);
  s.body_paths = {dest_dir_path};
  return scan_page(copy_flow_scenery, first, ctr, s, dvd_pick_scenery, dvd_edit_scenery);
}

// ============================================================================================
// Run flow
// ============================================================================================

int dvd_pick_run_sim(int, wizard_screen& s) {
  s.title = UTL_translate_string("Run Vantrel");
  s.back = dvd_start;
  s.next = dvd_do_run_sim;
  if (all_kestrows.size() == 1) {
    dest_dir_path = all_kestrows[0];
    return 1;
  }
  pick_page(s, UTL_translate_string("Please pick which copy of Vantrel 9 you would like to run."));
  return 0;
}

int dvd_do_run_sim(int first, wizard_screen& s) {
  static int error = 0;
  // A start that failed is not tried again in every frame: the page says why, and GO BACK
  // leads to the main menu from which the user may try again.
  if (first) error = run_copy_launch();
  s.title = UTL_translate_string("Run Vantrel");
  s.back = dvd_start;
  s.body = UTL_string_sub(UTL_translate_string("Vantrel could not be started (%1:file%): %2:error%"),
                          dest_dir_path + "Vantrel-i686", error_str(error));
  s.body_paths = {dest_dir_path + "Vantrel-i686"};
  return 0;
}

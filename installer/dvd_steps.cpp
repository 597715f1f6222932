// The DVD flows' work, disc-change, selection and finish steps.
//
// Sections:
//   Work steps         dvd_run_install, dvd_install_repair, dvd_install_scenery
//   Disc-change steps  dvd_verify_disk_*, dvd_switch_disk_*
//   Selection steps    dvd_scenery_install, dvd_confirm_repair, dvd_edit_scenery
//   Finish steps       dvd_done_install, dvd_done_repair, dvd_done_scenery
#include "dvd_steps.h"

#include "UTL_translate.h"
#include "disk_space.h"
#include "dvd_flows.h"
#include "hl_event.h"
#include "hl_types.h"
#include "ins_globals.h"
#include "ins_tasks.h"
#include "copy_flows.h"
#include "utils.h"
#include "wizard_steps.h"
#include "world_map.h"
#include "xtim.h"

namespace {

// Where each flow's steps lead: fixed wiring, no run state.
struct flow_targets {
  dvd_flow_t flow;
  wizard_step work, selection, verify, swap, done;
  wizard_step on_bad_folders;  // where a failed folder creation leads
  wizard_step pick;            // the choice of the copy (or destination) the run works on
};

const flow_targets& targets(dvd_flow_t f) {
  static const flow_targets t[] = {
      {dvd_flow_install, dvd_run_install, dvd_scenery_install, dvd_verify_disk_install,
       dvd_switch_disk_install, dvd_done_install, dvd_pick_install, dvd_pick_install},
      {dvd_flow_repair, dvd_install_repair, dvd_confirm_repair, dvd_verify_disk_repair,
       dvd_switch_disk_repair, dvd_done_repair, dvd_confirm_repair, dvd_pick_repair},
      {dvd_flow_scenery, dvd_install_scenery, dvd_edit_scenery, dvd_verify_disk_scenery,
       dvd_switch_disk_scenery, dvd_done_scenery, dvd_edit_scenery, dvd_pick_scenery}};
  return t[f];
}

// ============================================================================================
// Work steps
// ============================================================================================

// The pass is polled between frames too, while the frame pump waits for input and just before
// it swaps, so the copy and unpack queues are refilled as soon as they have room and never wait
// for the next frame. A status other than install_running that such a poll gets ends the pump's
// wait and is handled by the flow's work step in the next frame.

// One poll of the pass. A failed file that needs no question (its disc is gone, or the user
// chose to skip its cause) is settled at once, so a run of such files does not take a frame each.
install_poll_t poll_pass(dvd_flow_t flow) {
  int& cursor = dvd_run(flow).cursor;
  install_poll_t r = install_files(cursor, current_disk);
  // Bounded, so that a long run of failing files still leaves room for frames.
  for (int settled = 1; r == install_failed && dvd_settle_failure(flow); ++settled)
    r = settled < 256 ? install_files(cursor, current_disk) : install_running;
  return r;
}

int idle_poll() {
  // After QUIT (the kill has released the pools) or a close request only the files already in
  // flight are finished: nothing new is queued.
  if (app_done || !copy_pool) return app_done;
  if (dvd_state.polled_flow < 0) return 0;
  dvd_flow_t flow = (dvd_flow_t)dvd_state.polled_flow;
  dvd_run_t& run = dvd_run(flow);
  if (run.polled == install_running) run.polled = poll_pass(flow);
  return run.polled != install_running;  // the step has news: no reason to wait for input
}

int work_step(dvd_flow_t flow, int first, wizard_screen& s) {
  const flow_targets& to = targets(flow);
  dvd_run_t& run = dvd_run(flow);
  if (!run.running) {
    switch (dvd_start_run(flow)) {
      case dvd_started:
        break;
      case dvd_start_cancelled:
        s.next = to.selection;
        return 1;
      case dvd_start_no_folder:
        s.next = to.on_bad_folders;
        return 1;
      case dvd_start_no_copy:
        // Back to the choice of copy, which no longer offers the folder.
        s.next = to.pick;
        return 1;
      case dvd_start_copy_busy:
        // Another installer works on this copy: the user stays on the page they came from, as
        // they left it.
        s.next = to.selection;
        s.resume_next = 1;
        return 1;
    }
    run.clock.begin();
  } else if (first) {
    run.clock.pause();  // back from another step: the time away is no frame of the pass
  }
  run.clock.frame();
  if (current_disk >= 0) run.clock.disc_found();
  s.working = 1;
  dvd_flow_texts t = dvd_texts(flow);
  s.title = t.work_title;
  s.quit_callback = install_files_kill;

  install_poll_t r = run.polled;
  run.polled = install_running;
  if (r == install_running && !app_done) r = poll_pass(flow);
  const int cursor = run.cursor;
  switch (r) {
    case install_running:
      dvd_state.polled_flow = flow;
      frame_idle_work = idle_poll;
      s.back = to.selection;
      s.body = UTL_string_sub(t.work_body, dest_dir_path);
      s.body_paths = {dest_dir_path};
      if (cursor < (int)sim_info.size()) {
        s.progress = sim_info[cursor].current().progress;
        s.progress_text = UTL_string_sub(t.progress_text, sim_info[cursor].current().path);
      } else {
        s.progress = 1;
        s.progress_text = t.finishing;
      }
      return 0;
    case install_done: {
      static const char* const names[] = {"Install", "Repair", "Scenery install"};
      run.clock.report(names[flow]);
      // Files placed after the folder went landed in it, not in what took its path: the run
      // still failed.
      dvd_copy_folder_gone_at_end(flow);
      // Success is reported only for writes that would survive a power cut.
      if (sync_copy_writes() != 0) ++num_install_errors;
      dvd_end_run(flow);
      s.next = to.done;
      return 1;
    }
    case install_other_disc:
      run.clock.pause();
      want_file_disk = install_files_wanted(cursor);
      s.next = to.verify;
      return 1;
    case install_failed: {
      ++num_install_errors;
      int stop = dvd_ask_failed_file(flow);
      run.clock.pause();
      if (!stop) return 0;  // go on from the next frame
      if (flow == dvd_flow_install) {
        // The selection step asks whether to delete the partial copy; the run stays as it is.
        s.next = to.selection;
        return 1;
      }
      install_files_kill();
      dvd_end_run(flow);
      s.next = to.done;
      return 1;
    }
  }
  return 0;
}

}  // namespace

int dvd_run_install(int first, wizard_screen& s) { return work_step(dvd_flow_install, first, s); }
int dvd_install_repair(int first, wizard_screen& s) { return work_step(dvd_flow_repair, first, s); }
int dvd_install_scenery(int first, wizard_screen& s) { return work_step(dvd_flow_scenery, first, s); }

// ============================================================================================
// Disc-change steps
// ============================================================================================

namespace {

int verify_step(dvd_flow_t flow, wizard_screen& s) {
  s.title = dvd_texts(flow).verify_title;
  s.next = UTIL_verify_disk() ? targets(flow).work : targets(flow).swap;
  return 1;
}

int switch_step(dvd_flow_t flow, int first, wizard_screen& s) {
  UTIL_switch_disk(first);
  s.title = dvd_texts(flow).switch_title;
  s.body = dvd_switch_body();
  s.back = targets(flow).selection;
  s.next = targets(flow).verify;
  return 0;
}

}  // namespace

int dvd_verify_disk_install(int, wizard_screen& s) { return verify_step(dvd_flow_install, s); }
int dvd_verify_disk_repair(int, wizard_screen& s) { return verify_step(dvd_flow_repair, s); }
int dvd_verify_disk_scenery(int, wizard_screen& s) { return verify_step(dvd_flow_scenery, s); }
int dvd_switch_disk_install(int first, wizard_screen& s) { return switch_step(dvd_flow_install, first, s); }
int dvd_switch_disk_repair(int first, wizard_screen& s) { return switch_step(dvd_flow_repair, first, s); }
int dvd_switch_disk_scenery(int first, wizard_screen& s) { return switch_step(dvd_flow_scenery, first, s); }

// ============================================================================================
// Selection steps
// ============================================================================================

int dvd_scenery_install(int first, wizard_screen& s) {
  if (first) {
    if (dvd_install_is_running) {
      switch (dvd_ask_stop_run(dvd_flow_install)) {
        case dvd_go_on:
          s.next = dvd_run_install;
          return 1;
        case dvd_copy_kept:
          // The partial copy is still there: the user picks another place for the next run.
          s.next = dvd_pick_install;
          return 1;
        case dvd_stopped:
          break;
      }
    }
    checksum_directory_to_end(0);
    recalc_disk_sizes();
  }
  UTIL_world_map();
  s.body = UTL_translate_string(
      "Please pick the scenery you would like to install now.  You can use this installer to add "
      "more scenery or remove scenery later.  If you fly into an area with no scenery installed, "
      "you will see only ocean.\n\nClick on the world map to pick select regions to install.");
  s.title = UTL_translate_string("Select Scenery");
  s.body_lowest = kMapPageBodyLowest;
  s.back = see_eula;
  s.next = dvd_run_install;
  if (!UTIL_disk_space(
          UTL_translate_string(
              "You have enough free disk space to install Vantrel 9 with the selected scenery."),
          UTL_translate_string("You do not have enough free disk space to install Vantrel 9 with "
                               "the selected scenery; change the install location to another "
                               "hard driver or select less scenery."),
          kMapPageDiskSpaceY))
    s.next = nullptr;
  return 0;
}

int dvd_confirm_repair(int first, wizard_screen& s) {
  static int num_file_install = 0;
  if (first) {
    if (repair_is_running && dvd_ask_stop_run(dvd_flow_repair) == dvd_go_on) {
      s.next = dvd_install_repair;
      return 1;
    }
    recalc_disk_sizes();
    num_file_install = 0;
    // A withdrawn file is never up to date after a full scan, but there is nothing of it to
    // install: counted, it would make a copy without damage ask to install files.
    for (size_t e = 0; e < sim_info.size(); ++e)
      if (!sim_info[e].current().up_to_date && sim_info[e].current().wanted_md5 != "GONE" &&
          want_this_f((int)e, (int)sim_info[e].versions.size() - 1))
        ++num_file_install;
  }
  s.title = UTL_translate_string("Confirm Repairs");
  s.body = UTL_string_sub(
      UTL_translate_plural(num_file_install,
                           "I need to install approximately %1:count% file to repair %2:path%.",
                           "I need to install approximately %1:count% files to repair %2:path%."),
      std::to_string(num_file_install), dest_dir_path);
  s.body_paths = {dest_dir_path};
  s.body_lowest = disk_space_body_lowest();
  s.back = dvd_pick_repair;
  s.next = dvd_install_repair;
  if (!UTIL_disk_space(
          UTL_translate_string("You have enough free disk space to repair this copy of Vantrel."),
          UTL_translate_string("You do not have enough free disk space to repair this copy of Vantrel.")))
    s.next = nullptr;
  else
    s.body += UTL_translate_string("\n\nClick continue to begin repairing Vantrel.");
  return 0;
}

int dvd_edit_scenery(int first, wizard_screen& s) {
  if (first) {
    if (scenery_install_is_running && dvd_ask_stop_run(dvd_flow_scenery) == dvd_go_on) {
      s.next = dvd_install_scenery;
      return 1;
    }
    scenery_from_install();
    recalc_disk_sizes();
  }
  UTIL_world_map();
  s.body = UTL_translate_string(
      "Click on the world map to select what scenery you would like to install.  Scenery that you "
      "deselect will be removed; scenery that you select will be installed.  If you fly into an "
      "area with no scenery installed, you will see only ocean.");
  s.title = UTL_translate_string("Select Scenery");
  s.body_lowest = kMapPageBodyLowest;
  s.back = dvd_pick_scenery;
  s.next = dvd_install_scenery;
  if (!UTIL_disk_space(UTL_translate_string("You have enough free disk space to install this scenery."),
                       UTL_translate_string("You do not have enough free disk space to install this scenery."),
                       kMapPageDiskSpaceY))
    s.next = nullptr;
  return 0;
}

// ============================================================================================
// Finish steps
// ============================================================================================

namespace {

int done_step(dvd_flow_t flow, wizard_screen& s) {
  s.title = dvd_texts(flow).done_title;
  s.body = dvd_done_body(flow, num_install_errors, stg.num_to_install, stg.num_to_delete);
  // The copy is there, but no later run would find it: the user is told, not only the log.
  if (flow == dvd_flow_install && dvd_state.unrecorded)
    s.body += "\n\n" + dvd_unrecorded_note(dvd_state.unrecorded);
  s.body_paths = {dest_dir_path, registration_file_path()};
  if (num_install_errors <= 0) {
    s.choice_labels.push_back(UTL_translate_string("Run Vantrel Now"));
    s.choice_targets.push_back(dvd_do_run_sim);
  }
  s.back = dvd_start;
  s.next = wizard_quit;
  return 0;
}

}  // namespace

int dvd_done_install(int, wizard_screen& s) { return done_step(dvd_flow_install, s); }
int dvd_done_repair(int, wizard_screen& s) { return done_step(dvd_flow_repair, s); }
int dvd_done_scenery(int, wizard_screen& s) { return done_step(dvd_flow_scenery, s); }

// The web update and web demo flows.
//
// Sections: shared texts | web update flow | web demo flow | test entry
#include "web_flows.h"

#include <cerrno>
#include <cstdlib>

#include "FILE_ops.h"
#include "OGL_font.h"
#include "PlatformUtils.h"
#include "UTL_translate.h"
#include "butn.h"
#include "butn_text.h"
#include "copy_flows.h"
#include "copy_lock.h"
#include "disk_space.h"
#include "dvd_flows.h"
#include "hl_alert.h"
#include "hl_types.h"
#include "http.h"
#include "ins_tasks.h"
#include "install_state.h"
#include "pick_install.h"
#include "server_list.h"
#include "sub_wins.h"
#include "utils.h"
#include "web_grab.h"
#include "web_texts.h"
#include "wizard_steps.h"
#include "xtim.h"

int demo_install_is_running = 0;

// The smoothed installed share shown by the install steps' bar; kept between visits, so the bar
// glides from where it was.
static float totl_inst_rat = 0;

// ============================================================================================
// Shared texts
// ============================================================================================


// One pass of an install step: drives the scheduler, moves the bar and builds the texts.
// Returns 1 when the scheduler reports the end.
static int web_install_pass(wizard_screen& s) {
  s.working = 1;
  if (grab_files() != 0) return 1;
  totl_inst_rat = web_smooth(totl_inst_rat, web_fraction(next.finished_installed, stg.size_sum_2),
                             xtim.frame_time);
  s.progress_text = web_action_text();
  // From the pass's start: what each mirror does (one failing, one waiting for room in the
  // temporary folder while the first file holds it) matters before anything is installed.
  s.body = web_install_body(xtim.run_time);
  s.progress = totl_inst_rat;
  s.idle_until = web_streams_idle_until(xtim.run_time);
  return 0;
}

// The lock the running web pass (update or demo install) holds on its copy.
static copy_lock web_lock;

// Timing of the running web pass, for its log line: the longest frame shows whether the pass
// kept the window moving (a notice or question box in between does not count).
static pass_clock web_clock;

// Why an update of this run failed, for its finish page; kept from the scheduler's pass (which
// the step resets at its end) for the run, as stg.extract_failed is. Only a server's fault
// earns the advice to try another server; a cause on this computer is told as what it is.
static bool update_server_fault = false;
static std::string update_local_cause;

// Keeps what the pass that just ended knows of its failures. Before the scheduler is reset.
static void note_pass_trouble() {
  if (next.server_fault) update_server_fault = true;
  if (update_local_cause.empty()) update_local_cause = next.local_cause;
}

// The end of a web pass: its writes made durable before the finish page reports them (a failed
// sync is reported as an extraction problem), then the copy's lock released.
static void web_finish_pass() {
  // Files placed after the copy folder (or a folder inside it) went landed in it, not in what
  // took its path: the pass failed, and says why once (an unpack that met it has already told
  // it). Every folder the pass met is looked at.
  if (pass_root && pass_root->check_folders() && !stg.extract_failed) {
    stg.extract_failed = 1;
    xer << "The copy folder " << pass_root->gone_folder() << " is gone\n";
    MACIBM_alert(0, UTL_translate_string("The installer cannot extract a file."),
                 copy_folder_gone_text(pass_root.get(), dest_dir_path), "", "", t_notice);
    if (update_local_cause.empty())
      update_local_cause = copy_folder_gone_text(pass_root.get(), dest_dir_path);
  }
  if (sync_copy_writes() != 0) stg.extract_failed = 1;
  dvd_forget_copy_folder();
  web_lock.release();
}

// Runs install passes for 20 ms of this frame. Returns 1 when the downloads ended.
static int web_install_slice(wizard_screen& s) {
  web_clock.frame();
  int notices = next.notices;
  uint64_t t0 = xtim_class::microsecs();
  int done = 0;
  do {
    done = web_install_pass(s);
    // Every stream waits for its next attempt: passes until then would only spin.
  } while (!done && s.idle_until < 0 && xtim_class::microsecs() - t0 < 20000);
  if (next.notices != notices) web_clock.pause();  // the box's time is no frame of the pass
  return done;
}

// The texts of the directory download while the state is dir_none; body is translated by the
// caller.
static void web_directory_page(wizard_screen& s, const std::string& body) {
  std::string unreachable = web_unreachable_text();
  if (!unreachable.empty()) {
    s.body = unreachable;
    return;
  }
  int p = web_directory_percent();
  s.progress_text = web_directory_progress_text(p);
  s.progress = p < 0 ? -1.0f : p * 0.01f;
  const std::string& host =
      servers.empty() ? std::string() : servers[stg.server_index < (int)servers.size() ? stg.server_index : 0].host;
  s.body = UTL_string_sub(body, host);
}

// The first frame of either flow's "get updates" step: a checksum pass left running by GO BACK
// still writes into sim_info, so it ends before the directory is read again, and a directory
// already read is read again.
static void web_directory_enter() {
  checksum_directory_kill();
  if (stg.dir_state == dir_read) stg.dir_state = dir_downloaded;
}

// What a flow's "get updates" step says while it waits, translated by the caller.
struct directory_wait_texts {
  std::string contacting;   // no server list yet
  std::string downloading;  // the directory download; %1 the server's name
  std::string processing;   // downloaded, not read yet
};

// One frame of the wait for the server list and the directory that both web flows share.
// 1 once the directory has been read; 0 while it is not, with the page's texts set.
static int web_directory_wait(wizard_screen& s, const directory_wait_texts& t) {
  s.working = 1;  // the downloads, and the retries after a pause, are polled every frame
  UTL_download_directory();
  s.idle_until = web_retry_due();  // a pause before the next attempt polls nothing
  if (servers.empty()) {
    s.body = web_unreachable_text();
    if (s.body.empty()) s.body = t.contacting;
    return 0;
  }
  switch (stg.dir_state) {
    case dir_none:
      web_directory_page(s, t.downloading);
      return 0;
    case dir_downloaded:
      s.body = t.processing;
      return 0;
    case dir_refused:
      s.body = UTL_translate_string("There was a problem reading information from the servers.");
      return 0;
    default:  // dir_read
      return 1;
  }
}

// ============================================================================================
// Web update flow
// ============================================================================================

static std::string update_path;  // the usable "-path" folder of this flow, or empty

// A "-path" that names a usable copy takes the place of the destination step.
void declare_update_flow(bool pick_destination) {
  std::vector<flow_step> steps = {{UTL_translate_string("Welcome"), net_start}};
  if (pick_destination) steps.push_back({UTL_translate_string("Pick Destination"), net_pick_dest});
  steps.insert(steps.end(), {{UTL_translate_string("Search for Updates"), net_get_updates},
                             {UTL_translate_string("Check Disk Space"), net_check_disk},
                             {UTL_translate_string("Install Updates"), net_run_patch},
                             {UTL_translate_string("Finish"), net_done}});
  declare_flow(steps);
}

int net_start(int first, wizard_screen& s) {
  if (first) {
    checksum_directory_kill();
    locate_all_vantrels();
    update_path = web_path_copy();
    declare_update_flow(update_path.empty());
    next.reset_all_streams();
  }
  if (!update_path.empty()) dest_dir_path = update_path;
  s.title = UTL_translate_string("Vantrel 9 Web Updater");
  s.body = UTL_translate_string(
      "I will guide you through the process of updating your copy of Vantrel 9 to the latest "
      "version.");
  s.next = update_path.empty() ? net_pick_dest : net_get_updates;
  BTN_bool(250, 400, &stg.get_beta,
           UTL_translate_string("|Check for new betas as well as updates. Leave this off unless "
                                "you want to participate in the Vantrel beta program!"),
           0);
  s.body_lowest = 400 + wizard_box_top + wizard_row_descent + 2;
  return 0;
}

int net_pick_dest(int first, wizard_screen& s) {
  if (first) {
    checksum_directory_kill();
    next.reset_all_streams();
  }
  s.title = UTL_translate_string("Pick Destination");
  pick_copy_rule();
  s.body = pick_copy_body(
      UTL_translate_string("Please select which copy of Vantrel 9 you would like to update."));
  s.body_lowest = pick_body_lowest;
  UTIL_pick_install();
  s.back = net_start;
  s.next = dest_dir_path.empty() ? nullptr : net_get_updates;
  return 0;
}

int net_get_updates(int first, wizard_screen& s) {
  static int ctr = 0;
  if (first) {
    web_directory_enter();
    ctr = 0;
    set_install_filter(1, 1);
  }
  s.title = UTL_translate_string("Search for Updates");
  s.back = net_pick_dest;
  if (!web_directory_wait(
          s, {UTL_translate_string(
                  "I am contacting the Corvell Research web site to find an update server..."),
              UTL_translate_string("I am downloading patch info from %1:server name%."),
              UTL_translate_string("I am processing information about the available patches.")}))
    return 0;
  // Unlike the demo's step, this one goes on to scan the copy it updates for what to fetch.
  s.quit_callback = checksum_directory_kill;
  float progress = 0;
  if (checksum_directory(ctr, 0, progress)) {
    // The copy keeps the scenery it has: tiles with installed files stay wanted, others are
    // neither added nor deleted.
    scenery_from_install();
    recalc_disk_sizes();
    s.back = nullptr;
    s.next = net_check_disk;
    return 1;
  }
  s.body = UTL_string_sub(
      UTL_translate_string("I am scanning %1:folder path% to see what files need updating."),
      dest_dir_path);
  s.body_paths = {dest_dir_path};
  s.progress_text = UTL_string_sub(UTL_translate_string("Scanning %1:number% of %2:total% files."),
                                   std::to_string(ctr), std::to_string(sim_info.size()));
  s.progress = progress;
  return 0;
}

int net_check_disk(int first, wizard_screen& s) {
  if (first) {
    next.reset_all_streams();
    dvd_forget_copy_folder();
    web_lock.release();  // back from the update (GO BACK): the pass has ended
  }
  s.title = UTL_translate_string("Check Disk Space");
  s.body_lowest = disk_space_body_lowest();
  s.back = net_get_updates;
  s.next = net_run_patch;
  if (web_nothing_to_update()) {
    s.next = net_done;
    return 1;
  }
  if (UTIL_disk_space(UTL_translate_string("You have enough free disk space to update Vantrel 9"),
                      UTL_translate_string(
                          "You do not have enough free disk space to update Vantrel 9."))) {
    s.body = UTL_string_sub(UTL_translate_string("You are about to download %1:download size% of "
                                                 "compressed data to update to %2:install name%."),
                            size_string(stg.size_sum_1), install_name);
  } else {
    s.next = nullptr;
    s.body = UTL_translate_string(
        "There is a newer version of Vantrel 9 available, but you do not have enough free disk "
        "space to download and install the update.\n\nPlease free some space on your hard "
        "drive.");
  }
  return 0;
}

int net_run_patch(int first, wizard_screen& s) {
  if (first) {
    if (web_lock.take(dest_dir_path) != 0) {
      copy_busy_notice(dest_dir_path);
      s.next = net_check_disk;
      s.resume_next = 1;  // back on the page the user came from, as it was
      return 1;
    }
    if (!locked_folder_holds_a_copy(web_lock)) {
      // Back to the choice of copy, which no longer offers the folder.
      s.next = net_pick_dest;
      return 1;
    }
    if (!choose_files() || make_dirs(nullptr, web_lock.fd()) != 0) {
      web_lock.release();
      s.next = net_check_disk;
      return 1;
    }
    dvd_record_copy_folder(&web_lock);
    remove_partial_files();
    next.reset_all_streams();
    web_clock.begin();
  }
  s.title = UTL_translate_string("Installing");
  s.back = net_check_disk;
  s.quit_callback = net_run_quit_func;
  if (web_install_slice(s)) {
    web_clock.report("Web update");
    note_pass_trouble();
    next.reset_all_streams();
    web_finish_pass();
    s.back = nullptr;
    s.next = net_done;
    return 1;
  }
  return 0;
}

int net_run_quit_func() {
  int a = abort_alert(UTL_translate_string("Are you sure you want to stop the update? Vantrel 9 "
                                           "will not be usable until the update is finished.  "
                                           "You can resume the update later."),
                      UTL_translate_string("Stop"), UTL_translate_string("the update."),
                      UTL_translate_string("Continue"), UTL_translate_string("the update process."));
  web_clock.pause();  // the question's time is no frame of the pass
  if (a != abort_first) return 0;
  // The program ends after this frame: the unpacks already queued finish first, so no write of
  // the pass comes after the lock is released.
  web_unpacks_kill();
  dvd_forget_copy_folder();
  web_lock.release();
  return 1;
}

int net_done(int, wizard_screen& s) {
  s.next = wizard_quit;
  s.title = UTL_translate_string("Finshed Web Update");
  if (web_nothing_to_update()) {
    s.body = UTL_string_sub(
        UTL_translate_string("This copy of Vantrel (%1:install path%) is already up to date."),
        dest_dir_path);
  } else if (stg.extract_failed) {
    s.body = update_server_fault
                 ? UTL_translate_string("There were problems updating Vantrel.  You can try this "
                                        "updater again using a different server.")
                 : UTL_translate_string("There were problems updating Vantrel.");
    if (!update_local_cause.empty()) s.body += "\n\n" + update_local_cause;
    s.body_paths = {dest_dir_path};
    return 0;
  } else {
    s.body = UTL_string_sub(UTL_translate_string("I have finished updating %1:install path%."),
                            dest_dir_path);
  }
  s.body_paths = {dest_dir_path};
  s.choice_labels.push_back(UTL_translate_string("Fly Vantrel Now"));
  s.choice_targets.push_back(dvd_do_run_sim);
  return 0;
}

// ============================================================================================
// Web demo flow
// ============================================================================================

void declare_demo_flow() {
  declare_flow({{UTL_translate_string("Welcome"), demo_start},
                {UTL_translate_string("License"), demo_see_eula},
                {UTL_translate_string("Check Servers"), demo_get_updates},
                {UTL_translate_string("Pick Destination"), demo_pick_dest},
                {UTL_translate_string("Install"), demo_run_patch},
                {UTL_translate_string("Finish"), demo_done}});
}

int demo_start(int first, wizard_screen& s) {
  if (first) {
    accept_eula = 0;
    locate_all_vantrels();
    declare_demo_flow();
    next.reset_all_streams();
  }
  s.title = UTL_translate_string("Welcome");
  s.body = UTL_translate_string(
      "I will guide you through the process of installing the web demo of Vantrel 9.");
  if (!all_kestrows.empty())
    s.body += UTL_translate_string(
        "\n\nWarning: you already have Vantrel 9 installed on this computer.  Are you sure you "
        "want to install a new demo copy of Vantrel 9?");
  s.next = demo_see_eula;
  BTN_bool(250, 270, &stg.get_beta,
           UTL_translate_string("|Get the new beta as a demo if available. Leave this off unless "
                                "you want to participate in the Vantrel beta program!"),
           0);
  s.body_lowest = 270 + wizard_box_top + wizard_row_descent + 2;
  return 0;
}

int demo_see_eula(int first, wizard_screen& s) {
  see_eula(first, s);
  s.back = demo_start;
  s.next = accept_eula ? demo_get_updates : nullptr;
  return 0;
}

int demo_get_updates(int first, wizard_screen& s) {
  if (first) web_directory_enter();
  s.title = UTL_translate_string("Check Servers");
  s.back = demo_see_eula;
  if (!web_directory_wait(
          s, {UTL_translate_string(
                  "I am contacting the Corvell Research web site to find a demo server..."),
              UTL_translate_string("I am downloading demo info from %1:server name%."),
              UTL_translate_string("I am processing information about the available demo.")}))
    return 0;
  // The demo's copy does not exist yet: there is nothing to scan, so the step goes straight on.
  s.back = nullptr;
  s.next = demo_pick_dest;
  return 1;
}

// The cancel question of a running demo install. 1 only for its "Cancel" button.
static int demo_ask_cancel() {
  int a = abort_alert(
      UTL_translate_string("Are you sure you want to cancel the installation? This will delete "
                           "the partially installed copy of the Vantrel 9 demo."),
      UTL_translate_string("Cancel"),
      UTL_translate_string("the demo installation and delete partial installation."),
      UTL_translate_string("Continue"), UTL_translate_string("the demo installation process."));
  return a == abort_first ? 1 : 0;
}

int demo_pick_dest(int first, wizard_screen& s) {
  static destination_choice choice;
  if (first) {
    if (demo_install_is_running) {
      if (!demo_ask_cancel()) {
        s.next = demo_run_patch;
        return 1;
      }
      // A copy that could not be deleted has had its notice; the user is on the step that
      // picks another place either way.
      demo_stop_run();
    }
    next.reset_all_streams();
  }
  s.back = demo_see_eula;
  s.next = demo_run_patch;
  std::string name =
      UTL_string_sub(UTL_translate_string("%1:install name% Demo"), std::string("Vantrel 9"));
  // Short space stops here, unlike the disc install: the install comes next, nothing chooses less.
  if (destination_page(
          first, choice, name,
          UTL_translate_string("Pick a folder to install the Vantrel 9 demo into."),
          UTL_translate_string("You have enough free disk space to install the Vantrel 9 demo at "
                               "this location."),
          UTL_translate_string("You do not have enough free disk space to install the Vantrel 9 "
                               "demo at this location. You can install to a different location, "
                               "or save disk space by installing only some of the global "
                               "scenery."),
          s) == dest_short)
    s.next = nullptr;
  return 0;
}

int demo_run_patch(int first, wizard_screen& s) {
  if (first) web_clock.pause();  // back from another step: the time away is no frame of the pass
  if (!demo_install_is_running) {
    const int taken = web_lock.take_new(dest_dir_path);
    if (taken == EEXIST) {
      new_copy_place_taken_notice(dest_dir_path);
      s.next = demo_pick_dest;
      return 1;
    }
    if (taken != 0) {
      copy_busy_notice(dest_dir_path);
      s.next = demo_pick_dest;
      s.resume_next = 1;  // back on the page the user came from, as it was
      return 1;
    }
    // The lock made the copy's folder: that is the folder this run made.
    bool existed = web_lock.held() ? false : dir_exists(dest_dir_path);
    std::vector<std::string> folders;
    if (!choose_files() || make_dirs(&folders, web_lock.fd()) != 0) {
      web_lock.release();
      s.next = demo_pick_dest;
      return 1;
    }
    dvd_record_copy_folder(&web_lock);
    remove_partial_files();
    dvd_record_run_dest(existed);
    dvd_state.made_copy.folders = folders;
    next.reset_all_streams();
    demo_install_is_running = 1;
    dvd_register_run_copy();
    web_clock.begin();
  }
  s.title = UTL_translate_string("Installing");
  s.back = demo_pick_dest;
  s.quit_callback = demo_run_quit_func;
  if (web_install_slice(s)) {
    web_clock.report("Web demo install");
    next.reset_all_streams();
    web_finish_pass();
    dvd_drop_line_of_replaced_copy();
    demo_install_is_running = 0;
    s.back = nullptr;
    s.next = demo_done;
    return 1;
  }
  return 0;
}

dvd_stop_t demo_stop_run() {
  next.reset_all_streams();
  demo_install_is_running = 0;
  dvd_forget_copy_folder();
  return dvd_stop_made_copy(web_lock);
}

void demo_end_unfinished_install() {
  if (!demo_install_is_running) return;
  dvd_take_back_unplaced_copy();
  demo_install_is_running = 0;
  dvd_forget_copy_folder();
  // The lock's release takes the copy's own folder (and the parents it made) when it is empty.
  web_lock.release();
}

int demo_run_quit_func() {
  int cancel = demo_ask_cancel();
  web_clock.pause();  // the question's time is no frame of the pass
  if (!cancel) return 0;
  // The program ends either way; a copy that could not be deleted has had its notice.
  demo_stop_run();
  return 1;
}

int demo_done(int, wizard_screen& s) {
  s.next = wizard_quit;
  s.title = UTL_translate_string("Finshed Web Demo Install");
  if (stg.extract_failed) {
    s.body = UTL_translate_string(
        "There were problem installing the Vantrel 9 web demo - it may not be usable.");
    return 0;
  }
  s.body = UTL_string_sub(
      UTL_translate_string("I have finished installing the Vantrel 9 web demo at: %1:file path%."),
      dest_dir_path);
  if (dvd_state.unrecorded) s.body += "\n\n" + dvd_unrecorded_note(dvd_state.unrecorded);
  s.body_paths = {dest_dir_path, registration_file_path()};
  s.choice_labels.push_back(UTL_translate_string("Fly Vantrel 9 Now"));
  s.choice_targets.push_back(dvd_do_run_sim);
  return 0;
}

// ============================================================================================
// Test entry
// ============================================================================================

void wizard_test_entry() {
  const char* e = getenv("VT_WIZARD_ENTRY");
  if (!e) return;
  std::string entry = e;
  if (entry == "net_start") g_wizard = net_start;
  else if (entry == "demo_start") g_wizard = demo_start;
  else return;
  xer << "Wizard entry for tests: " << entry << "\n";
}

// The DVD flows' step logic apart from drawing.
//
// Sections:
//   Run state          dvd_state, dvd_run, pass_clock
//   Flow texts         dvd_texts
//   Work steps         dvd_start_run, UTIL_cancel_install, dvd_ask_failed_file
//   Selection steps    dvd_ask_stop_run, dvd_delete_partial_copy, dvd_end_unfinished_install
//   Disc-change steps  UTIL_verify_disk, UTIL_switch_disk
//   Finish steps       dvd_done_body
#include "dvd_flows.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <sstream>

#include "FILE_ops.h"
#include "UTL_translate.h"
#include "copy_lock.h"
#include "demo.h"
#include "hl_alert.h"
#include "hl_types.h"
#include "ins_globals.h"
#include "ins_tasks.h"
#include "sub_wins.h"
#include "utils.h"
#include "wizard.h"
#include "xtim.h"

dvd_state_t dvd_state;

int& dvd_install_is_running = dvd_state.runs[dvd_flow_install].running;
int& repair_is_running = dvd_state.runs[dvd_flow_repair].running;
int& scenery_install_is_running = dvd_state.runs[dvd_flow_scenery].running;
int& current_disk = dvd_state.current_disk;
int& want_file_disk = dvd_state.want_file_disk;

dvd_run_t& dvd_run(dvd_flow_t flow) { return dvd_state.runs[flow]; }

void pass_clock::begin() {
  start = last = xtim_class::microsecs(), longest = 0, on_disc = 0;
  band_frames = wizard_band_frames();
}

void pass_clock::disc_found() {
  if (!on_disc) on_disc = xtim_class::microsecs();
}

void pass_clock::frame() {
  uint64_t now = xtim_class::microsecs();
  if (last && now - last > longest) longest = now - last;
  last = now;
}

void pass_clock::report(const char* what) const {
  int files = 0;
  for (const file_history_struct& h : sim_info) files += h.current().install;
  uint64_t now = xtim_class::microsecs();
  // One statement, one line: workers write to the log meanwhile.
  std::ostringstream with_disc;
  if (on_disc) with_disc << " (" << (double)(now - start) / 1e6 << " s with finding the disc)";
  xer << what << " pass done: " << files << " files in "
      << (double)(now - (on_disc ? on_disc : start)) / 1e6 << " s" << with_disc.str()
      << ", longest frame " << (double)longest / 1000.0 << " ms, "
      << wizard_band_frames() - band_frames << " frames showed only the bar's band\n";
}

// ============================================================================================
// Flow texts
// ============================================================================================

dvd_flow_texts dvd_texts(dvd_flow_t flow) {
  dvd_flow_texts t;
  t.go_label = UTL_translate_string("Continue");
  switch (flow) {
    case dvd_flow_repair:
      t.work_title = UTL_translate_string("Repairing Vantrel");
      t.work_body = UTL_translate_string("I am repairing %1:file path%.");
      t.progress_text = UTL_translate_string("Repairing: %1:file path%");
      t.finishing = UTL_translate_string("Finishing up...");
      t.error_heading = UTL_translate_string("An error occurred during the repair:");
      t.error_detail = UTL_translate_string(
          "Vantrel may not be usable until you are able to repair the sim without errors.");
      t.stop_label = UTL_translate_string("Stop");
      t.stop_text = UTL_translate_string("the repair.");
      t.verify_title = UTL_translate_string("Repairing Vantrel - Checking DVD");
      t.switch_title = UTL_translate_string("Repairing Vantrel - Please Change DVDs");
      t.done_title = UTL_translate_string("Finished Repairing Vantrel.");
      break;
    case dvd_flow_scenery:
      t.work_title = UTL_translate_string("Installing New Scenery");
      t.work_body = UTL_translate_string("I am installing new scenery for %1:install path%,");
      t.progress_text = UTL_translate_string("Installing: %1:file%");
      t.finishing = UTL_translate_string("Finishing Up...");
      t.error_heading = UTL_translate_string("An error occurred during scenery installation:");
      t.error_detail = UTL_translate_string(
          "You can continue with the installation and attempt to reinstall the damaged files "
          "later, or you can stop the installation");
      t.stop_label = UTL_translate_string("Stop");
      t.stop_text = UTL_translate_string("the scenery install.");
      t.verify_title = UTL_translate_string("Installing Scenery - Verifying DVD");
      t.switch_title = UTL_translate_string("Installing Scenery - Please change DVDs");
      t.done_title = UTL_translate_string("Finished With Add/Remove Scenery");
      break;
    default:
      t.work_title = UTL_translate_string("Installing Vantrel");
      t.work_body = UTL_translate_string("I am installing Vantrel in %1:file path%.");
      t.progress_text = UTL_translate_string("Installing: %1:file%");
      t.finishing = UTL_translate_string("Finishing up...");
      t.error_heading = UTL_translate_string("An error occurred during installation:");
      t.error_detail = UTL_translate_string(
          "You can continue with the installation and attempt to repair the damaged files "
          "later, or you can cancel the installation.");
      t.stop_label = UTL_translate_string("Cancel");
      t.stop_text = UTL_translate_string("the install.");
      t.verify_title = UTL_translate_string("Installing Vantrel - Checking DVD...");
      t.switch_title = UTL_translate_string("Installing Vantrel - Please Change DVDs");
      t.done_title = UTL_translate_string("Finished Installing Vantrel");
      break;
  }
  return t;
}

// ============================================================================================
// Work steps
// ============================================================================================

void dvd_record_run_dest(bool existed) {
  made_copy_t& m = dvd_state.made_copy;
  struct stat st;
  m.path = dest_dir_path;
  m.made = !existed && lstat(dest_dir_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  m.dev = m.made ? st.st_dev : 0;
  m.ino = m.made ? st.st_ino : 0;
  m.folders.clear();
  m.registered = m.line_found = false;
  m.listed = listed_copy_folder(m.path);
  // The folder the pass was recorded on just before, as the copy's lock holds it.
  const copy_folder_t& c = dvd_state.copy_folder;
  m.copy_dev = c.path == m.path ? c.dev : 0;
  m.copy_ino = c.path == m.path ? c.ino : 0;
}

void dvd_register_run_copy() {
  bool added = false;
  made_copy_t& m = dvd_state.made_copy;
  dvd_state.unrecorded = register_new_vantrel(&added);
  // A line found there names the path this run installs into just as one it adds: whatever
  // left it, this run's end decides whether it still names a copy.
  m.registered = dvd_state.unrecorded == 0;
  m.line_found = m.registered && !added;
}

bool copy_of_the_sim_at(const std::string& path) {
  if (path.empty() || !holds_a_copy(path)) return false;
  for (const file_history_struct& h : sim_info) {
    std::string rel = h.current().path;
    trim_dest_folder(rel);
    if (!rel.empty() && file_exists(path + rel)) return true;
  }
  return false;
}

void dvd_drop_line_of_replaced_copy() {
  made_copy_t& m = dvd_state.made_copy;
  if (!m.registered || m.path.empty() || (m.copy_dev == 0 && m.copy_ino == 0)) return;
  if (!folder_gone(m.path, m.copy_dev, m.copy_ino)) return;
  // A copy that is only away (moved, or its disk unmounted) may come back with its files: its
  // line stays, and the list's reader passes over it meanwhile. Only a line that would name
  // something else goes.
  if (!folder_replaced(m.path, m.copy_dev, m.copy_ino)) {
    xer << "The copy " << m.path << " is not at its path; its line stays in the registration file\n";
    return;
  }
  // Another run's copy, or this one back under a new identity: the line names a copy still.
  if (copy_of_the_sim_at(m.path)) {
    xer << "The copy " << m.path << " was replaced by a copy of Vantrel; its line stays in the "
        << "registration file\n";
    return;
  }
  xer << "The copy " << m.path << " was replaced: its line goes from the registration file\n";
  if (unregister_vantrel(m.path, m.listed) == 0) m.registered = false;
}

void dvd_end_run(dvd_flow_t flow) {
  dvd_run_t& run = dvd_run(flow);
  if (flow == dvd_flow_install) dvd_drop_line_of_replaced_copy();
  run.running = 0;
  dvd_forget_copy_folder();
  run.lock.release();
}

bool locked_folder_holds_a_copy(copy_lock& lock) {
  // The folder looked at is the one the lock holds, which every folder and file of the run is
  // made in; only a run without a lock (a file system without locks) looks at the path.
  const int fd = lock.fd();
  if (fd >= 0 ? holds_a_copy_at(fd) : holds_a_copy(dest_dir_path)) return true;
  xer << "The folder " << dest_dir_path << " holds no copy of Vantrel: nothing is done in it\n";
  lock.release();
  MACIBM_alert(0, UTL_translate_string("You selected the folder path:"), dest_dir_path,
               UTL_translate_string("But it does not appear to be an installed copy of "
                                    "Vantrel 9."),
               UTL_translate_string("Please be sure to select the folder that contains the "
                                    "Vantrel application."),
               t_notice);
  locate_all_vantrels();
  return false;
}

dvd_start_t dvd_start_run(dvd_flow_t flow) {
  dvd_run_t& run = dvd_run(flow);
  run.cursor = 0;
  bool made = false;
  const int taken = flow == dvd_flow_install ? run.lock.take_new(dest_dir_path)
                                             : run.lock.take(dest_dir_path, &made);
  if (taken == EEXIST) {
    new_copy_place_taken_notice(dest_dir_path);
    return dvd_start_no_folder;
  }
  if (taken != 0) {
    copy_busy_notice(dest_dir_path);
    return dvd_start_copy_busy;
  }
  if (flow == dvd_flow_install) made = run.lock.held();
  // A repair or a change of scenery works on a copy: a folder of the user's that has taken the
  // listed copy's path since the list was read (the copy moved away) is never written into.
  if (flow != dvd_flow_install && !locked_folder_holds_a_copy(run.lock)) return dvd_start_no_copy;
  run.skipped_causes.clear();
  run.polled = install_running;  // whatever a poll of an earlier run left
  xer << "Starting install at " << (double)xtim_class::microsecs() / 1000000.0 << "\n";
  if (!choose_files()) {
    run.lock.release();
    return dvd_start_cancelled;
  }
  // The lock made the copy's folder when it was new: that is the folder this run made.
  bool existed = run.lock.held() ? !made : dir_exists(dest_dir_path);
  std::vector<std::string> folders;
  if (make_dirs(&folders, run.lock.fd()) != 0) {
    run.lock.release();
    return dvd_start_no_folder;
  }
  dvd_record_copy_folder(&run.lock);
  remove_partial_files();
  if (flow == dvd_flow_install) {
    dvd_record_run_dest(existed);
    dvd_state.made_copy.folders = folders;
    dvd_register_run_copy();
  }
  // A file that could not be deleted is an error of the run (its notice has been shown).
  std::set<int> told;
  int not_deleted = delete_files(&told);
  run.running = 1;
  num_install_errors = not_deleted;
  // The copy folder went before its deletions were done: told now, once, and every file the
  // run still has for it is skipped as if the user had been asked.
  if (told.count(kCopyGoneCause)) dvd_tell_copy_folder_gone(flow);
  // Whatever disc a run finds in the drive is checked first: the first poll asks for the disc
  // of the first file, and the verify step finds it or asks for it.
  current_disk = -1;
  return dvd_started;
}

abort_answer_t UTIL_cancel_install(std::string heading, std::string detail,
                                   std::string first_label, std::string first_text,
                                   std::string second_label, std::string second_text) {
  std::string message;
  // The system's own words where there are some: "no space left" rather than a write of ours
  // that failed.
  int cause = install_err_cause;
  int code = install_files_get_error(message);
  std::string reason = message + " (" + error_str(cause ? cause : code) + ")";
  std::string text = heading + "\n\n" + reason + "\n\n" + detail;
  return abort_alert(text, first_label, first_text, second_label, second_text);
}

namespace {

// The key under which a skipped cause is kept: the system's error, or this one for the copy
// folder gone (whatever error its files met), the key the deletions tell it under.
const int kCopyGoneKey = kCopyGoneCause;

}  // namespace

void dvd_record_copy_folder(const copy_lock* lock) {
  copy_folder_t& c = dvd_state.copy_folder;
  c = copy_folder_t();
  // The folder the lock is on, as it was locked: one that took its path in between is not it.
  pass_root = dest_dir_path.empty()
                  ? nullptr
                  : copy_root::open(dest_dir_path, lock && lock->held() ? lock->fd() : -1);
  if (!pass_root) return;
  // The folders the pass works in, as they stand at its start: a link or mount point among them
  // is the user's arrangement; one that changes from now on is a folder replaced.
  pass_root->meet(pass_folders());
  c.path = dest_dir_path;
  c.dev = pass_root->dev();
  c.ino = pass_root->ino();
}

void dvd_forget_copy_folder() {
  dvd_state.copy_folder = copy_folder_t();
  pass_root.reset();
}

bool dvd_copy_folder_gone() {
  const copy_folder_t& c = dvd_state.copy_folder;
  return !c.path.empty() &&
         (folder_gone(c.path, c.dev, c.ino) || (pass_root && pass_root->gone()));
}

namespace {

// The folder a pass whose copy folder is gone names: the copy's own, or the folder inside it
// that was replaced.
std::string gone_folder() {
  return pass_root ? pass_root->gone_folder() : dvd_state.copy_folder.path;
}

}  // namespace

void dvd_tell_copy_folder_gone(dvd_flow_t flow) {
  if (!dvd_run(flow).skipped_causes.insert(kCopyGoneKey).second) return;
  xer << "The copy folder " << gone_folder() << " is gone\n";
  MACIBM_alert(0, dvd_texts(flow).error_heading,
               copy_folder_gone_text(pass_root.get(), dvd_state.copy_folder.path), "", "", t_notice);
}

bool dvd_copy_folder_gone_at_end(dvd_flow_t flow) {
  // Every folder the pass met is looked at: files placed in one that was replaced since went
  // with it.
  if (pass_root) pass_root->check_folders();
  if (!dvd_copy_folder_gone()) return false;
  // A question about it has been answered, or its deletions told it: its files were counted and
  // logged as they failed.
  if (dvd_run(flow).skipped_causes.count(kCopyGoneKey)) return true;
  ++num_install_errors;
  dvd_tell_copy_folder_gone(flow);
  return true;
}

namespace {

// A failure's error as the cause rule takes it: the system's error behind it, else its code.
int failure_code() { return install_err_cause ? install_err_cause : install_err_num; }

int skip_key(dvd_failure_t cause, int code) {
  return cause == dvd_failure_copy_gone ? kCopyGoneKey : code;
}

}  // namespace

dvd_failure_t dvd_failure_cause(int code, int entry, bool on_dest) {
  // Every file the pass still writes there would fail, for whatever error each one meets.
  if (dvd_copy_folder_gone()) return dvd_failure_copy_gone;
  bool disc_code = false;
  switch (code) {
    case ENOENT:
    case EIO:
    case ENODEV:
    case ENXIO:
    case ENOMEDIUM:
    case ESTALE:
      disc_code = true;
      break;
    default:
      break;
  }
  // Met reading the disc, these tell whether the disc is gone; met on the copy's side, a
  // failing disk or file system there fails every file alike.
  bool from_disc = disc_code && !on_dest;
  if (!from_disc && failure_repeats(code)) return dvd_failure_repeats;
  if (!from_disc) return dvd_failure_one_file;
  if (entry < 0 || entry >= (int)sim_info.size() || dvd_path.empty()) return dvd_failure_one_file;
  std::string archive = dvd_path + install_name + "/" + sim_info[entry].current().path +
                        suffix_for_file(entry);
  if (file_exists(archive)) return dvd_failure_one_file;
  // The disc that was found is still there without this one archive: a fault of the disc, for
  // this file alone. Otherwise it was pulled or changed.
  const std::string& found = dvd_state.verified_archive;
  if (!found.empty() && file_exists(found)) return dvd_failure_one_file;
  return dvd_failure_disc_gone;
}

int dvd_settle_failure(dvd_flow_t flow) {
  int code = failure_code();
  dvd_failure_t cause = dvd_failure_cause(code, install_err_entry, install_err_on_dest);
  if (cause == dvd_failure_one_file) return 0;
  if (cause != dvd_failure_disc_gone && !dvd_run(flow).skipped_causes.count(skip_key(cause, code)))
    return 0;
  std::string message;
  install_files_get_error(message);
  if (cause == dvd_failure_disc_gone) {
    // The file is copied again once its disc is back; nothing more is queued until then.
    install_files_again(install_err_entry);
    current_disk = -1;
    xer << "The DVD is gone from " << dvd_path << ": the file will be copied again once the disc "
        << "is back: " << message << "\n";
    return 1;
  }
  ++num_install_errors;
  xer << "Skipped, as answered for this cause: " << message << " ("
      << (cause == dvd_failure_copy_gone ? "the folder " + gone_folder() + " is gone"
                                         : error_str(code))
      << ")\n";
  return 1;
}

int dvd_ask_failed_file(dvd_flow_t flow) {
  dvd_flow_texts t = dvd_texts(flow);
  int code = failure_code();
  dvd_failure_t cause = dvd_failure_cause(code, install_err_entry, install_err_on_dest);
  bool repeats = cause == dvd_failure_repeats || cause == dvd_failure_copy_gone;
  std::string detail = t.error_detail;
  if (cause == dvd_failure_copy_gone) {
    // Repairing the damaged files later means nothing here: the box says what happened instead.
    detail = copy_folder_gone_text(pass_root.get(), dvd_state.copy_folder.path);
    xer << "The copy folder " << gone_folder() << " is gone\n";
  }
  if (repeats)
    detail += "\n\n" + UTL_translate_string(
                            "If you continue, every other file that fails for the same reason "
                            "will be skipped and listed in the log.");
  if (UTIL_cancel_install(t.error_heading, detail, t.stop_label, t.stop_text, t.go_label,
                          t.stop_text) == abort_first)
    return 1;
  if (repeats) dvd_run(flow).skipped_causes.insert(skip_key(cause, code));
  return 0;
}

// ============================================================================================
// Selection steps
// ============================================================================================

namespace {

std::string real_path(const std::string& p) {
  char buf[PATH_MAX];
  return realpath(p.c_str(), buf) ? std::string(buf) : std::string();
}

// 0 when the folder may be deleted, with fd the descriptor the run holds it by (the copy
// lock's), else why not.
int partial_copy_deletable(const std::string& dest, int& fd) {
  const made_copy_t& m = dvd_state.made_copy;
  if (!m.made || dest.empty() || dest != m.path || dest.back() != '/') return EPERM;
  // Only under the copy's lock: without it another installer may be working in the folder.
  fd = copy_lock::fd_of(m.dev, m.ino);
  if (fd < 0) return ENOLCK;
  std::string path = dest.substr(0, dest.size() - 1);
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return EPERM;
  std::string name = path.substr(slash + 1);
  if (!FILE_name_ok(name)) return EPERM;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;  // a link in its place is never followed
  if (st.st_dev != m.dev || st.st_ino != m.ino) return EPERM;
  std::string parent = real_path(slash == 0 ? "/" : path.substr(0, slash));
  std::string real = real_path(path);
  if (parent.empty() || real.empty()) return EPERM;
  if (real != (parent == "/" ? "/" : parent + "/") + name) return EPERM;
  const char* home = getenv("HOME");
  if (real == "/" || (home && *home && real == real_path(home))) return EPERM;
  return 0;
}

// True when something other than the folder the run installed into stands at its path:
// another folder, a file, or a link that leads elsewhere (folder_replaced). A path that cannot
// be looked at, or a run that knows no identity of its folder, tells nothing.
bool another_entry_at_copy_path(const std::string& path) {
  const made_copy_t& m = dvd_state.made_copy;
  dev_t dev = m.copy_dev || m.copy_ino ? m.copy_dev : m.dev;
  ino_t ino = m.copy_dev || m.copy_ino ? m.copy_ino : m.ino;
  return (dev != 0 || ino != 0) && folder_replaced(path, dev, ino);
}

}  // namespace

int dvd_delete_partial_copy() {
  std::string path = dest_dir_path.empty() ? std::string()
                                           : dest_dir_path.substr(0, dest_dir_path.size() - 1);
  struct stat st;
  if (path.empty()) return 0;
  // Only "no such file" means nothing is left: a folder that cannot be looked at (an I/O
  // error, a loop of links above it) may still hold the copy.
  int code = lstat(path.c_str(), &st) == 0 ? 0 : errno;
  if (code == ENOENT) return 0;
  int fd = -1;
  if (code == 0) code = partial_copy_deletable(dest_dir_path, fd);
  FILE_delete_tally tally;
  if (code == 0) {
    // From the folder the lock holds, never from the path checked a moment ago: whatever has
    // taken the path since stays untouched.
    code = FILE_delete_held_folder(fd, path, &tally);
  }
  if (code == 0) {
    xer << "Deleted the partial copy " << dest_dir_path << ": " << tally.files << " files and "
        << tally.folders << " folders\n";
    return 0;
  }
  xer << "Could not delete the partial copy " << dest_dir_path << ": " << error_str(code)
      << (tally.files || tally.folders
              ? " (" + std::to_string(tally.files) + " files and " +
                    std::to_string(tally.folders) + " folders of it were deleted)"
              : std::string())
      << "\n";
  if (another_entry_at_copy_path(path)) {
    // What stands there now is the user's, not the copy: it was kept on purpose, and the copy
    // is not to be looked for at that path.
    MACIBM_alert(0, UTL_translate_string("I have left the folder at this location as it is:"),
                 dest_dir_path,
                 UTL_translate_string("It is no longer the one I was installing Vantrel into."), "",
                 t_notice);
    return code;
  }
  MACIBM_alert(0, UTL_translate_string("I could not delete the partially installed copy of Vantrel."),
               UTL_translate_string("It is still on your disk:"), dest_dir_path,
               UTL_translate_string("Please choose another install location."), t_notice);
  return code;
}

dvd_stop_t dvd_ask_stop_run(dvd_flow_t flow) {
  std::string message, first, first_text, second_text;
  std::string second = UTL_translate_string("Continue");
  switch (flow) {
    case dvd_flow_repair:
      message = UTL_translate_string(
          "Are you sure you want to stop the repair operation?  Vantrel may not be usable until "
          "repairs are complete.  You can run the repair operation on Vantrel again later to "
          "complete repairs.");
      first = UTL_translate_string("Stop");
      first_text = second_text = UTL_translate_string("the repair operation.");
      break;
    case dvd_flow_scenery:
      message = UTL_translate_string(
          "Are you sure you want to stop scenery installation?  You can add or remove more "
          "scenery later.");
      first = UTL_translate_string("Stop");
      first_text = second_text = UTL_translate_string("the scenery install.");
      break;
    default:
      message = UTL_translate_string(
          "Are you sure you want to cancel the installation?  This will delete the partially "
          "installed copy of Vantrel 9.");
      first = UTL_translate_string("Cancel");
      first_text = UTL_translate_string("the installation and delete partial installation.");
      second_text = UTL_translate_string("the installation process.");
      break;
  }
  // Only the explicit stop button stops (and deletes): a box left otherwise goes on.
  if (abort_alert(message, first, first_text, second, second_text) != abort_first)
    return dvd_go_on;
  install_files_kill();
  dvd_stop_t stopped = flow == dvd_flow_install ? dvd_stop_made_copy(dvd_run(flow).lock)
                                                : dvd_stopped;
  dvd_end_run(flow);
  return stopped;
}

dvd_stop_t dvd_stop_made_copy(copy_lock& lock) {
  // The partial copy is deleted while the lock is still held: no other run may start on it.
  int code = dvd_delete_partial_copy();
  // A copy that is gone is nothing to find later: the path's line goes with it, whether this run
  // added it or found it there.
  const made_copy_t& m = dvd_state.made_copy;
  // A line the run found names a copy that was away when it began (nothing stood at the path):
  // with the run's own folder gone the path is empty again, and that copy may come back.
  if (code == 0 && m.registered && !m.line_found) unregister_vantrel(m.path, m.listed);
  // A copy that could not be deleted because another folder has taken its path: the line
  // would name that folder.
  if (code != 0) dvd_drop_line_of_replaced_copy();
  dvd_state.made_copy = made_copy_t();
  lock.release();
  return code == 0 ? dvd_stopped : dvd_copy_kept;
}

namespace {

// True when a file of the running install is in place: every flagged file of a new copy was
// absent at its start, and an entry is marked current only once its file was renamed into place.
bool install_placed_a_file() {
  for (const file_history_struct& h : sim_info)
    if (h.current().install && h.current().up_to_date) return true;
  return false;
}

}  // namespace

void dvd_take_back_unplaced_copy() {
  made_copy_t& m = dvd_state.made_copy;
  if (!m.path.empty() && !install_placed_a_file()) {
    // Without the lock another run may be working in the folder; a folder in the copy's place
    // that is not the one the run made may be the user's.
    const copy_folder_t& c = dvd_state.copy_folder;
    int fd = c.path == m.path ? copy_lock::fd_of(c.dev, c.ino) : -1;
    if (fd < 0 || dvd_copy_folder_gone()) {
      xer << "The install into " << m.path << " ended before it placed a file; its folders stay: "
          << (fd >= 0 ? "the folder was replaced" : "the copy is not locked") << "\n";
    } else {
      // Reached from the held folder, never by path; only empty folders go: one that holds
      // anything stays, and so do its parents.
      int kept = 0;
      for (auto it = m.folders.rbegin(); it != m.folders.rend(); ++it) {
        std::string rel = it->compare(0, m.path.size(), m.path) == 0 ? it->substr(m.path.size())
                                                                     : std::string();
        while (!rel.empty() && rel.back() == '/') rel.pop_back();
        if (rel.empty()) continue;
        int e = FILE_remove_made_folder(fd, rel);
        if (e != 0 && e != ENOENT) ++kept;
      }
      // The run placed nothing: a line it found names a copy that was at the path before it, or
      // one that was away (moved, its disk unmounted) and may come back; either way it stays.
      if (m.registered && !m.line_found) unregister_vantrel(m.path, m.listed);
      xer << "The install into " << m.path << " ended before it placed a file: the folders it "
          << "made were removed" << (kept ? " but " + std::to_string(kept) + ", not empty" : "")
          << "\n";
    }
  }
  dvd_drop_line_of_replaced_copy();
  dvd_state.made_copy = made_copy_t();
}

void dvd_end_unfinished_install() {
  if (!dvd_install_is_running) return;
  dvd_take_back_unplaced_copy();
  // The lock's release takes the copy's own folder (and the parents it made) when it is empty.
  dvd_end_run(dvd_flow_install);
}

// ============================================================================================
// Disc-change steps
// ============================================================================================

int UTIL_verify_disk() {
  if (want_file_disk < 0 || want_file_disk >= (int)sim_info.size()) return 0;
  const file_version_struct& e = sim_info[want_file_disk].current();
  std::string key = install_name + "/" + e.path + suffix_for_file(want_file_disk);
  demo.set_key_file(key);
  demo.check_any(0, 1);
  demo.set_key_file("");
  // Without a mount point the key would name a path below the working folder, which is no disc.
  if (dvd_path.empty() || dvd_path[0] != '/') return 0;
  if (!file_exists(dvd_path + key)) return 0;
  current_disk = e.disk_num;
  dvd_state.verified_archive = dvd_path + key;
  return 1;
}

int UTIL_switch_disk(int clear) {
  if (clear && !dvd_path.empty()) {
    eject_dvd(dvd_path);
    dvd_path.clear();
    current_disk = -1;  // no disc is known until the verify step finds one
  }
  if (want_file_disk < 0 || want_file_disk >= (int)sim_info.size()) return 0;
  return sim_info[want_file_disk].current().disk_num;
}

std::string dvd_switch_body() {
  int n = UTIL_switch_disk(0);
  return UTL_string_sub(
      UTL_translate_string("Please insert DVD number %1:disk number% and click continue."),
      std::to_string(n + 1));
}

// ============================================================================================
// Finish steps
// ============================================================================================

std::string dvd_unrecorded_note(int why) {
  std::string file = registration_file_path();
  return UTL_string_sub(UTL_translate_string(
                            "Vantrel was installed, but I could not record it in %1:file path% "
                            "(%2:reason%), so this installer will not find it later to repair "
                            "it or to change its scenery."),
                        file.empty() ? std::string("~/.vantrel/") : file, error_str(why));
}

std::string dvd_done_body(dvd_flow_t flow, int errors, int installs, int deletes) {
  bool ok = errors <= 0;
  if (flow == dvd_flow_install)
    return ok ? UTL_translate_string("Installation was successful.")
              : UTL_translate_string(
                    "There were errors during the install; your copy of Vantrel may not be "
                    "usable.\n\nYou can click Go Back and use the repair and add-remove scenery "
                    "functions to try to reinstall any missing or damaged files.");
  if (flow == dvd_flow_repair)
    return ok ? UTL_string_sub(UTL_translate_string("I have finished repairing %1:install path% - "
                                                    "click Go Back to return to the main menu."),
                               dest_dir_path)
              : UTL_translate_string(
                    "There were errors during the repair; your copy of Vantrel may not be "
                    "usable.\n\nYou can click Go Back and use the repair and add-remove scenery "
                    "functions to try to reinstall any missing or damaged files.");
  std::string body;
  bool add = installs > 0, del = deletes > 0;
  if (ok) {
    if (add && del)
      body = UTL_translate_string("I have successfully added and removed scenery to match your choices on the map.");
    else if (add)
      body = UTL_translate_string("I have successfully installed more scenery to match your choices on the map.");
    else if (del)
      body = UTL_translate_string("I have successfully removed scenery to match your choices on the map.");
    else
      body = UTL_translate_string("I have successfully updated scenery to match your choices on the map.");
    return body;
  }
  if (add && del)
    body = UTL_translate_string("There were errors while adding and removing your scenery.");
  else if (add)
    body = UTL_translate_string("There were errors while installing your scenery.");
  else if (del)
    body = UTL_translate_string("There were errors while removing your scenery.");
  else
    body = UTL_translate_string("There were errors while updating your scenery.");
  return body + UTL_translate_string(
                    "  Your copy of Vantrel may not be usable.\n\nYou can click Go Back and use "
                    "the repair and add-remove scenery functions to try to reinstall any missing "
                    "or damaged files.");
}

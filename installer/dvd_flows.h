#pragma once
// The three DVD flows (install, repair, add-or-remove scenery) share one design for their work,
// disc-change, selection and finish steps; they differ in texts, targets and a few calls. What
// those steps do apart from drawing lives here, so it can be driven without a window: the start
// of a run, the failed-file and stop questions, the deletion of a cancelled copy, the disc
// check and the finish texts. Main thread only.
#include <sys/types.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "copy_lock.h"
#include "ins_tasks.h"
#include "sub_wins.h"

enum dvd_flow_t { dvd_flow_install = 0, dvd_flow_repair = 1, dvd_flow_scenery = 2 };

// Timing of a flow's install pass, for the log: when it began, the frame before, the longest
// time between two frames of the pass (a question box in between does not count).
struct pass_clock {
  uint64_t start = 0, last = 0, longest = 0;
  uint64_t on_disc = 0;  // when the pass first ran with its disc found (0: not yet)
  int band_frames = 0;   // the run's frames that showed only the bar's band, at the begin
  void begin();
  void frame();
  void pause() { last = 0; }
  // The pass has its disc: its own time counts from the first such frame, as an engine pass
  // does from its first queued file; the time before went to finding and checking the disc.
  void disc_found();
  // Logs "<what> pass done: ..." with the files installed, the pass's time from its disc on,
  // the time since the run started (for a pass that found a disc) and the longest frame.
  void report(const char* what) const;
};

// One flow's DVD run: what it knows from its start (dvd_start_run) until it ends (dvd_end_run).
struct dvd_run_t {
  // 1 from the end of the start work until the run ends, also while its flow shows the
  // disc-change or selection step.
  int running = 0;
  int cursor = 0;  // the next entry install_files looks at; only install_files moves it on
  // What a poll between frames got, for the flow's work step to handle in the next frame.
  install_poll_t polled = install_running;
  std::set<int> skipped_causes;  // failure codes the user chose to skip in this run
  pass_clock clock;
  copy_lock lock;  // held on the copy from the start of the run until its end
};

// The copy a starting install (from the disc or the web demo) made: its path and the identity
// of its folder, so that only that folder is ever deleted on a cancel, not whatever has taken
// its place since.
struct made_copy_t {
  std::string path;
  bool made = false;  // the run created the folder; nothing is deleted otherwise
  dev_t dev = 0;
  ino_t ino = 0;
  // The folders the run made inside it (parents first), and whether the copy's line in the
  // registration file is this run's: it added the line, or found it there (left by an earlier
  // run whose copy was away at its end, or by a copy deleted by hand). An install that ends
  // before it placed a file takes both away again; a line it found stays while a copy of the
  // simulator stands at the path.
  std::vector<std::string> folders;
  bool registered = false;
  bool line_found = false;  // the line was in the list before the run: registered, not added
  // The identity of the folder the run installs into (made or found), as its lock took it:
  // whether the path still names the copy the line was added for.
  dev_t copy_dev = 0;
  ino_t copy_ino = 0;
  // The folder the path led to while the run's copy stood there (listed_copy_folder): the run's
  // line is dropped by it, never by a name looked up once the copy is gone.
  std::string listed;
};

// The folder a run installs into, as it was when the run made (or found) it: a pass that finds
// it gone, or another folder (or an unmounted file system's mount point) in its place, knows
// that every remaining file will fail.
struct copy_folder_t {
  std::string path;  // empty: no run has recorded one
  dev_t dev = 0;
  ino_t ino = 0;
};

// Every DVD run's state, in one place: the three flows' runs, the disc in the drive as the runs
// know it, the copy the running install made, and the run the frame pump polls between frames.
// Owned by dvd_flows.cpp; main thread only.
struct dvd_state_t {
  dvd_run_t runs[3];
  int current_disk = 0;    // number of the disc now in the drive; -1 while none is known
  int want_file_disk = 0;  // the entry whose disc the pass needs, once it reported another disc
  // The disc's archive that UTIL_verify_disk last found, which tells a pulled or changed disc
  // from one missing archive.
  std::string verified_archive;
  made_copy_t made_copy;
  copy_folder_t copy_folder;  // the running pass's copy folder
  // Why the registration of the last install's copy could not be written (an error code), 0
  // when it was (or none was needed). Its finish page says so.
  int unrecorded = 0;
  int polled_flow = -1;  // the flow whose work step was shown last (a dvd_flow_t), or -1
};
extern dvd_state_t dvd_state;
// The run of a flow, inside dvd_state.
dvd_run_t& dvd_run(dvd_flow_t flow);

// The run flags under their own names: the running member of each flow's run.
extern int& dvd_install_is_running;
extern int& repair_is_running;
extern int& scenery_install_is_running;

// The texts of one flow, translated now (placeholders still to fill).
struct dvd_flow_texts {
  std::string work_title;      // "Installing Vantrel"
  std::string work_body;       // %1 the copy's folder
  std::string progress_text;   // %1 the entry's path
  std::string finishing;       // past the last entry, while the last unpacks run
  std::string error_heading;   // the failed-file question
  std::string error_detail;
  std::string stop_label;      // "Cancel" or "Stop"
  std::string stop_text;       // the text beside both buttons of the failed-file question
  std::string go_label;        // "Continue"
  std::string verify_title;
  std::string switch_title;
  std::string done_title;
};
dvd_flow_texts dvd_texts(dvd_flow_t flow);

// --- Work steps ------------------------------------------------------------------------------
// What came of the stop question of a running flow.
enum dvd_stop_t {
  dvd_go_on = 0,       // the user goes on (also when the box was left without an answer)
  dvd_stopped = 1,     // the run was stopped: queued files finished, pools released, flag
                       // cleared, and in the install flow the partial copy deleted
  dvd_copy_kept = 2,   // as dvd_stopped, but the partial copy could not be deleted (a notice
                       // said so); the install flow then goes back to the destination step
};
// How the start work of a run ended.
enum dvd_start_t {
  dvd_started = 0,          // the run is on
  dvd_start_cancelled = 1,  // the user cancelled in the decisions
  dvd_start_no_folder = 2,  // a folder could not be made (its notice already shown)
  dvd_start_copy_busy = 3,  // another installer is working on the copy (its notice already
                            // shown; nothing was decided or written)
  dvd_start_no_copy = 4,    // a repair or scenery run found no copy in the folder it locked (its
                            // notice already shown, the list read again; nothing written)
};
// The start work of a run: log line, decisions (with the modified-file box), folders, the
// copy's registration (install flow only), deletions; then the run flag is set and the error
// count is the number of files that could not be deleted. A started run begins at cursor 0 with nothing skipped, holds the copy's lock
// until dvd_end_run, and knows no disc yet (current_disk -1): its first poll leads to the
// verify step.
dvd_start_t dvd_start_run(dvd_flow_t flow);
// The end of a flow's run: run flag cleared, the copy's lock released.
void dvd_end_run(dvd_flow_t flow);

// Records dest_dir_path as the copy of a starting install, made by this run when it did not
// exist before (existed 0) and is a real folder now; only such a copy is ever deleted on a
// cancel. The web demo install records its copy the same way.
void dvd_record_run_dest(bool existed);
// Registers the starting install's copy (register_new_vantrel), noting why it could not be
// (dvd_state.unrecorded) and whether the path's line is this run's (made_copy.registered: added
// now or found there, made_copy.line_found). A line found there may spell the path otherwise
// (without its trailing "/", in another letter case, through a link): it leads to the same
// folder, and is the run's all the same.
void dvd_register_run_copy();
// When something else stands at the path of the new copy (made_copy) in place of the folder the
// run installed into (another folder, a file, a link that leads elsewhere), the path's line would
// offer whatever holds the path now as a copy to run or repair: that line goes, whether the run
// added it or found it, and with it every other spelling of the run's folder (unregister_vantrel
// with the folder the path led to while the copy stood). It stays when what stands there is
// itself a copy of the simulator (copy_of_the_sim_at: another run's, or this copy back under a
// new identity, its disk mounted again or the folder copied back), and when the copy is only
// away (nothing at its path: moved, or its disk unmounted; or a path that cannot be looked at),
// to be found again once it is back. A line that is not the run's (it could not be written) is left alone. Every
// end of an install run calls it while the record of its copy is still there.
void dvd_drop_line_of_replaced_copy();
// The check a run that works on an existing copy (a repair, a change of scenery, a web update)
// makes once it holds the copy's lock, before it makes or writes anything: true when the folder
// the lock holds (the path's, without a lock) holds a copy. Otherwise a folder of the user's has
// taken the copy's path: the lock is released, a notice says the folder is no installed copy,
// the list of copies is read again (it no longer offers the folder), and false is returned.
// Main thread.
bool locked_folder_holds_a_copy(copy_lock& lock);
// True when the folder at path (ending in '/'; a link is followed) is a copy of the simulator:
// it holds a copy, damaged or whole (holds_a_copy), and at least one file the directory lists. Folders alone are no copy: a user who remakes a moved copy's folders
// has put nothing there that a repair should fill. Main thread (reads sim_info).
bool copy_of_the_sim_at(const std::string& path);
// The program ends while the install flow's run is on (closed, QUIT, an end signal, at a disc
// prompt or in the pass), once the pools are stopped: when no file of the run was placed, the
// empty folders the run made and the path's line in the registration file go (a line the run
// found stays: it names a copy that stood there, or one away for now), while the copy's lock still
// holds (nothing goes without the lock, from a folder that holds a file, or from a copy folder
// replaced since); then the run ends.
void dvd_end_unfinished_install();
// The part of dvd_end_unfinished_install that the web demo install shares: when no file of the
// new copy (made_copy) was placed, its empty folders go (reached from the held copy folder) and
// its registration line when the run added it (a found one stays: it names a copy that stood
// there, or one away for now), while the copy's lock still holds; the record of the copy is cleared.
void dvd_take_back_unplaced_copy();
// The stop of an install that may have made its copy, once the user chose to stop and the
// run's transfers are stopped: the partial copy is deleted while the run still holds the
// copy's lock (no other run may start on it meanwhile), the record of the copy is cleared and
// the lock released. The DVD install and the web demo stop this way. dvd_stopped when no copy
// of this run is left, dvd_copy_kept when it could not be deleted (a notice said so).
dvd_stop_t dvd_stop_made_copy(copy_lock& lock);

// Shows the failed-file question with the engine's last error: abort_first for the first button
// (stop), abort_second for the second (go on), abort_left when the box was left otherwise.
abort_answer_t UTIL_cancel_install(std::string heading, std::string detail,
                                   std::string first_label, std::string first_text,
                                   std::string second_label, std::string second_text);
// Why a file failed, from its error (the system's error behind it where there is one, as
// install_err_cause gives it, else its code), entry, and whether it was met on the copy's side
// (install_err_on_dest) or reading the disc: a fault of that file alone (a damaged archive); a
// cause that will repeat for every remaining file (the destination or the temporary folder full
// or not writable, or a failing disk under the copy: failure_repeats); the copy folder gone
// (removed, replaced, or its file system unmounted) or a folder inside it replaced, whatever the
// error; or, for an error met reading the disc, its disc gone (the archive is not there, nor the
// archive the disc was found by: pulled or changed).
enum dvd_failure_t {
  dvd_failure_one_file,
  dvd_failure_repeats,
  dvd_failure_disc_gone,
  dvd_failure_copy_gone
};
dvd_failure_t dvd_failure_cause(int code, int entry, bool on_dest = false);
// Records dest_dir_path as the running pass's copy folder (dvd_state.copy_folder) and holds it
// open as the pass's root (pass_root), which its files are placed in: the folder the lock holds
// when it holds one (so a folder that took the path after the lock was taken is not it), else
// the folder at the path now; the folders the pass works in (pass_folders) are met as they
// stand now (copy_root::meet). Nothing is recorded when it cannot be opened.
void dvd_record_copy_folder(const copy_lock* lock = nullptr);
// Forgets the running pass's copy folder and its root (the pass has ended).
void dvd_forget_copy_folder();
// True when the recorded copy folder is no longer there as it was, or a folder inside it has
// been seen replaced (copy_root::gone).
bool dvd_copy_folder_gone();
// At the end of a flow's pass, before its finish page: looks at every folder the pass met
// (copy_root::check_folders), and is true when the copy folder or one of those is gone. Unless
// the user has already been asked about it, that is an error of the run, logged and told in one
// notice naming the folder (copy_root::gone_folder), so the run never ends as a success.
bool dvd_copy_folder_gone_at_end(dvd_flow_t flow);
// Tells, once a run, that the copy folder is gone (a log line and a notice naming it), and keeps
// the cause as answered: the files the run still has for it are skipped, each logged and
// counted, without a question.
void dvd_tell_copy_folder_gone(dvd_flow_t flow);
// Settles the engine's last failed file without a question when it needs none: a file whose
// disc is gone is queued again for when the disc is back (current_disk is forgotten, so the
// pass asks for it); a file that failed for a cause the user chose to skip (the same system
// error at whatever stage, or the copy folder gone) is counted and logged. 1 when settled (the error is taken), 0 when the user is to be asked.
int dvd_settle_failure(dvd_flow_t flow);
// The failed-file question of a flow. 1 only when the user pressed its stop button; a box left
// without an answer goes on, because stopping is never chosen for the user. Going on after a
// failure that repeats skips every later file that fails for the same cause in this run.
int dvd_ask_failed_file(dvd_flow_t flow);

// --- Selection steps -------------------------------------------------------------------------
// Asked on entering a flow's selection step while its run is on.
dvd_stop_t dvd_ask_stop_run(dvd_flow_t flow);
// Deletes the copy a cancelled install left behind: only the folder this run created, when its
// real path lies strictly below its parent, is not "/" or $HOME, and is not reached through a
// symbolic link. The deletion goes from the descriptor the copy's lock holds, never by path
// (FILE_delete_held_folder): what a link points to, a mount inside the copy and a folder that
// has taken the copy's path stay. 0 when the folder is gone afterwards (the log counts what
// went), else an error code, after a notice: that the copy is still there, or, when another
// folder, a link or a file has taken its path, that what stands there was left as it is.
int dvd_delete_partial_copy();

// --- Disc-change steps -----------------------------------------------------------------------
// 1 when a mounted disc holds the archive of entry want_file_disk (it becomes dvd_path and its
// number current_disk), else 0.
int UTIL_verify_disk();
// When clear is non-zero and a disc is known: asks for its ejection and forgets it. Returns
// the disc number (from 0) of entry want_file_disk.
int UTIL_switch_disk(int clear);
// "Please insert DVD number %1..." for the disc of entry want_file_disk, translated and filled.
std::string dvd_switch_body();

// --- Finish steps ----------------------------------------------------------------------------
// The finish text of a flow by the run's error count and, for scenery, the install and delete
// counts; translated and filled (the repair text names dest_dir_path).
std::string dvd_done_body(dvd_flow_t flow, int errors, int installs, int deletes);
// The install's note that its copy was installed but could not be recorded, for the error code
// why (never 0): translated and filled with the registration file and the reason.
std::string dvd_unrecorded_note(int why);

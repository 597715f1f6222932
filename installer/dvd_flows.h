#pragma once
// The three DVD flows (install, repair, add-or-remove scenery) share one design for their work,
// disc-change, selection and finish steps; they differ in texts, targets and a few calls. What
// those steps do apart from drawing lives here, so it can be driven without a window: the start
// of a run, the failed-file and stop questions, the deletion of a cancelled copy, the disc
// check and the finish texts. Main thread only.
#include <string>

enum dvd_flow_t { dvd_flow_install = 0, dvd_flow_repair = 1, dvd_flow_scenery = 2 };

// Run flags: 1 from the end of a run's start work until the run ends, also while its flow shows
// the disc-change or selection step.
extern int dvd_install_is_running;
extern int repair_is_running;
extern int scenery_install_is_running;
int& dvd_run_flag(dvd_flow_t flow);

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
// The start work of a run: log line, decisions (with the modified-file box), folders, the
// copy's registration (install flow only), deletions; then the run flag is set and the error
// count zeroed. Returns 0 when the run started, 1 when the user cancelled in the decisions,
// 2 when a folder could not be made (its notice already shown), 3 when another installer is
// working on the copy (its notice already shown; nothing was decided or written). The caller's
// cursor is set to 0 when the run starts. A started run holds the copy's lock until
// dvd_end_run, and knows no disc yet (current_disk -1): its first poll leads to the verify step.
int dvd_start_run(dvd_flow_t flow, int& cursor);
// The end of a flow's run: run flag cleared, the copy's lock released.
void dvd_end_run(dvd_flow_t flow);

// Records dest_dir_path as the copy of a starting install, made by this run when it did not
// exist before (existed 0) and is a real folder now; only such a copy is ever deleted on a
// cancel. The web demo install records its copy the same way.
void dvd_record_run_dest(bool existed);

// Shows the failed-file question with the engine's last error: 1 for the first button (stop),
// 0 for the second (go on), 3 when the box was left otherwise.
int UTIL_cancel_install(std::string heading, std::string detail, std::string first_label,
                        std::string first_text, std::string second_label, std::string second_text);
// Why a file failed, from its error code and entry: a fault of that file alone (a damaged
// archive); a cause that will repeat for every remaining file (the destination or the temporary
// folder full or not writable); or its disc gone (the archive is not there, nor the archive the
// disc was found by: pulled or changed).
enum dvd_failure_t { dvd_failure_one_file, dvd_failure_repeats, dvd_failure_disc_gone };
dvd_failure_t dvd_failure_cause(int code, int entry);
// Settles the engine's last failed file without a question when it needs none: a file whose
// disc is gone is queued again for when the disc is back (current_disk is forgotten, so the
// pass asks for it); a file that failed for a cause the user chose to skip is counted and
// logged. 1 when settled (the error is taken), 0 when the user is to be asked.
int dvd_settle_failure();
// The failed-file question of a flow. 1 only when the user pressed its stop button; a box left
// without an answer goes on, because stopping is never chosen for the user. Going on after a
// failure that repeats skips every later file that fails for the same cause in this run.
int dvd_ask_failed_file(dvd_flow_t flow);

// --- Selection steps -------------------------------------------------------------------------
// Asked on entering a flow's selection step while its run is on. 0: the user goes on (also
// when the box was left without an answer). 1: the run was stopped: queued files finished,
// pools released, flag cleared, and in the install flow the partial copy deleted. 2: as 1, but
// the partial copy could not be deleted (a notice said so); the install flow then goes back to
// the destination step.
int dvd_ask_stop_run(dvd_flow_t flow);
// Deletes the copy a cancelled install left behind: only the folder this run created, when its
// real path lies strictly below its parent, is not "/" or $HOME, and is not reached through a
// symbolic link. 0 when the folder is gone afterwards, else an error code.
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

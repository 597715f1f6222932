#pragma once
// Install engine: the web download scheduler of the web flows. One download stream per update
// server, each on HTTP slot 3 + its index; the entries of sim_info are handed to the streams one
// at a time: flagged files are downloaded, unpacked into the copy and checked against their
// wanted MD5, withdrawn files deleted (delete_listed_file: a failed deletion is reported and its
// entry kept, never retried), other failures retried on whichever stream may take them next.
// While the temporary folder has room for one more download only, a free mirror not known to be
// slower than the others gets it (one not tried yet is given its chance), and a download that a
// mirror fetches slowly gives way to a mirror known or expected to fetch its file much sooner.
// What each mirror did with each file (how often it failed it, whether its latest answer was a
// 404, whether it has sent part of it, whether the file left it for slowness) is kept on the
// file, and one rule (may_take in web_grab.cpp) decides from it whether a mirror may take a
// file now. Main thread only; nothing here waits.
#include <algorithm>
#include <deque>
#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "install_state.h"  // server_t and servers

class copy_root;

struct file_version_struct;


class next_class {
 public:
  struct stream_info {
    int entry_index = 0;     // at or above the entry count: the stream has run out
    int wants_new = 1;       // takes another entry when next served
    float progress = 0;      // in-flight share: downloaded fraction x download size
    float finished = 0;      // summed download sizes of the entries it completed
    float wait_until = 0;    // frame-clock seconds; not served before
    // A file it fetched failed its unpack after the stream had moved on: it pauses before it
    // takes another entry.
    bool pause_due = false;
    // Free, but waiting for room in the temporary folder for its next download (or leaving it
    // to a faster mirror, the room holding only one).
    bool waits_for_room = false;
    std::string status_text; // translated text of its last failure, or empty
    // Stall watch of the entry in flight: the frame-clock time and the slot's byte count at the
    // start of the current window, and when bytes last arrived.
    float window_start = 0;
    int64_t window_bytes = 0;
    int64_t seen_bytes = 0;
    float last_data = 0;
    // The body of a successful answer that the transfer in flight has received, as the stall
    // watch saw it grow: (frame-clock time, bytes) at each growth, the oldest kept at or before
    // the start of the latest stall_seconds, so that what arrived within them is known.
    std::deque<std::pair<float, int64_t>> body_growth;
    // Its transfer in flight is receiving a successful answer's body (counted in progress): it
    // received at least the stall bound of it within the stall time, so a mirror that sends in
    // bursts keeps its rate over the gaps between them. Only then does a page tell a rate for
    // it, never for a connection that has sent nothing. Set anew by every grab_files call, as
    // progress is.
    bool delivering = false;
    // The pace its mirror has shown lately: the bytes and frame-clock seconds of its latest
    // closed window (kPaceSeconds or more of one transfer), or of its latest whole file; known
    // (paced) once it has shown either. A mirror quick earlier in the pass whose current
    // transfer crawls is judged by the crawl, not by a sum over the pass. A window that closes
    // on a transfer still moving (see delivering) but did not grow all through takes what that
    // transfer received over the latest stall time instead: a few seconds may hold a burst of
    // a mirror that sends in bursts, part of one, or a gap. run_* is the open window of the
    // transfer in flight, judged (own_window) once that transfer has closed one; pace_mark_* is
    // where the transfer's count stood at its last turn; file_start is when the transfer began.
    int64_t pace_bytes = 0;
    float pace_seconds = 0;
    bool paced = false;
    int64_t run_bytes = 0;
    float run_seconds = 0;
    bool own_window = false;
    int64_t pace_mark_bytes = 0;
    float pace_mark_time = 0;
    float file_start = 0;
    // It has taken a download over on expectation (before it was measured) in this pass: a
    // mirror gets that trial once, so one that fails at once, and so is never measured, does
    // not take files over again and again.
    bool tried_on_expectation = false;
    // The stream whose download of entry_index this one would take back, having failed that
    // file before (-1: none). Its request holds back the answer's body: only once the answer's
    // head shows that the server now delivers does the other stream give way, so a mirror that
    // fails the file again costs that download nothing.
    int asks_back_from = -1;
    // Its pace as it stood when the transfer in flight began: a transfer that fails (a status,
    // a reset, a stall, a request never answered) gives its windows back, so a measurement
    // taken during a failure ranks the mirror for no longer than the failure itself.
    int64_t pace_bytes_before = 0;
    float pace_seconds_before = 0;
    bool paced_before = false;
  };

  int next_entry = 0;               // index into sim_info to hand out next
  std::vector<stream_info> streams; // one per server, in server order
  float time_stamp = 0;             // frame-clock seconds at the last reset
  float progress_sum = 0;           // in-flight kilobytes, recomputed by every grab_files call
  float finished_download = 0;      // download sizes of the entries finished since the reset
  float finished_installed = 0;     // their installed sizes
  std::list<int> retry_list;        // failed entries, oldest first
  // Entries whose download is being unpacked on the pool, and the stream that fetched each.
  std::map<int, size_t> unpacking;
  // What one mirror did with one entry in this pass.
  struct mirror_mark {
    // Its requests for the entry that ended without the file, whatever the way (a 404, a
    // reset, no answer within the stall time, a damaged archive): each is one of the entry's
    // attempts, counted on the mirror that made it (see kAttempts).
    int failures = 0;
    // Its latest failure was an answer that it has no such file (404): it may not have the
    // file yet, so it goes after the ready mirrors that have shown the file, and does not
    // shrink the share of the mirrors that may have it.
    bool last_missing = false;
    // It has shown the file in this pass: a failed request of it received part of a
    // successful answer's body, or the whole archive, which then failed its unpack.
    bool shown = false;
    // The entry gave way here to the faster mirror of this index (-1: it did not). The mirror
    // is not asked for the entry again, unless that faster one fails it.
    int left_for = -1;
  };
  // The record of one entry in this pass: a mark per mirror (by stream index), and whether a
  // hand-over has already brought it back to a mirror that had failed it (once a pass).
  struct entry_record {
    std::vector<mirror_mark> mirrors;
    bool handed_back = false;
  };
  std::map<int, entry_record> records;
  // Deletions that failed in this pass: the pass ends as one with errors.
  int failed_deletions = 0;
  // Causes of failed deletions already told in a notice (each is told once a pass).
  std::set<int> told_causes;
  // Notice boxes the pass has shown (a box holds the frame it opens in).
  int notices = 0;

  // An entry has kAttempts attempts. Each mirror is sure of its own share of them, whatever
  // the others did: kAttempts split evenly, rounded up, among the mirrors that may have the file
  // (whose latest answer was not a 404), or among all of them for a mirror whose latest answer
  // was a 404. Beyond its share a mirror may go on asking while the entry has failed fewer than
  // kAttempts times in all. A mirror asks again after its retry pause; the entry fails the pass
  // once no mirror may ask. Every request that ends without the file counts, so every pass
  // ends. Four or five mirrors that all leave a file unanswered each spend their share of two
  // (eight or ten in all): the file is told a stall time or two later than with three or six.
  static const int kAttempts = 6;
  // How long a stream whose attempt failed waits before it is served again (frame clock).
  static const int kRetryPause = 30;

  // A download that moves fewer than stall_bytes in stall_seconds (frame clock) is dropped and
  // its entry goes back to the queue for another stream. One that received at least that much
  // of its body within the latest stall_seconds is moving: it counts in the rates and the time
  // left, and when another mirror takes it over it gives way rather than fails. Settings.
  static float stall_seconds;
  static int64_t stall_bytes;
  // A mirror's pace (which decides who gets a download the temporary folder has room for only
  // once) is judged by a window of this many frame-clock seconds of one transfer, or a whole
  // file; a download in flight only once its own transfer has closed such a window.
  static constexpr float kPaceSeconds = 5;
  // A body may pass the directory's download size (whole kilobytes, the archive's own framing)
  // by this much before the transfer fails.
  static const int64_t kBodySlack = 64 * 1024;
  // The four translated lines of the error that ended the pass (empty when none): grab_files
  // shows them once as a notice, and the flows may show them again.
  std::string error_lines[4];
  // Why the pass failed, for the finish page: a server's fault ended it (a file no server
  // delivered, a damaged archive or other bytes than listed: another server may do better);
  // and the first failure that lay on this computer (the temporary folder, the copy's folder
  // or disk, where no other server helps), as two translated lines joined by "\n", or empty.
  bool server_fault = false;
  std::string local_cause;

  // Back to the empty state: finishes the unpacks already queued (web_unpacks_kill), abandons
  // the streams' transfers, deletes their temporary downloads (in the private temporary folder
  // only), forgets every stream, the retry list and the sums. Leaves deleted_files alone.
  void reset_all_streams();
};
extern next_class next;

// One step; call once a frame. Collects the unpacks that finished, then serves the streams.
// While an entry is still to be handed out, downloaded or unpacked: 0. Once every entry is done
// (a stream paused after a failure holds none): 1, after removing the temporary downloads and
// the folders that deletions left empty (deepest first), with stg.extract_failed set when a
// deletion failed. Once the pass has ended with an error: 1 (stg.extract_failed is set).
int grab_files();
// Unpacks a downloaded archive into the folder of the destination file, then deletes the
// archive: only the listed file of version v, put in place only when its bytes are v's wanted
// MD5 (install_listed_file; v is then marked installed). `source` names the download in log
// lines; got_md5 receives the signature of the bytes unpacked. Returns 0 or the unpack's code,
// with *cause the system's error behind it (archive_failure_errno: no space, read-only...), or
// 0. Any thread: the web pass calls it on its unpack pool, where that cause is known, and tells
// the result on the main thread (notice, flag, log line).
int extract_and_delete_file(file_version_struct& v, const std::string& archive,
                            const std::string& destination, const std::string& source,
                            std::string* got_md5 = nullptr, int* cause = nullptr,
                            const copy_root* root = nullptr);
// Waits for the unpacks already queued (their files are never left half-written), records
// their results in sim_info, and destroys the pool. Main thread; at the end of a pass and at
// exit. Returns 1.
int web_unpacks_kill();
// The notice that the server list is newer than this installer reads (extra: its last line);
// opens the maker's demo page and ends the program after this frame.
void new_format(std::string extra);
// The notice that a newer web updater exists; opens the address (http or https only) and ends
// the program after this frame.
void new_installer(std::string address);

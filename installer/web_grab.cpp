// Install engine: the web download scheduler.
#include "web_grab.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <sys/stat.h>

#include "engine_deps.h"
#include "hl_alert.h"
#include "hl_alert_box.h"
#include "hl_types.h"
#include "http.h"
#include "ins_tasks.h"
#include "install_state.h"
#include "utils.h"
#include "UTL_log.h"

next_class next;
float next_class::stall_seconds = 30;
int64_t next_class::stall_bytes = 1024;

// The maker's web host, where the newest installers are offered.
static const char* const kMakerDemoPage = "http://www.vantrel.example/demo.html";

static float clock_now() { return xtim.run_time; }

// Stream s downloads into one file of its own in the private temporary folder, reused.
static std::string stream_temp_file(size_t s) { return temp_path + std::to_string(s) + ".zip"; }

// Removes a stream's temporary download; never touches anything outside the temporary folder.
static void remove_stream_temp_file(size_t s) {
  if (temp_path.empty()) return;
  std::string full = stream_temp_file(s);
  set_path_to_full(full);
  if (FILE_in_temp(full)) delete_file(full);
}

// The record of entry e in this pass, with a mark for every stream.
static next_class::entry_record& record_of(int e) {
  next_class::entry_record& r = next.records[e];
  if (r.mirrors.size() < next.streams.size()) r.mirrors.resize(next.streams.size());
  return r;
}

// What stream t did with entry e so far (nothing, for an entry or stream without a record).
static next_class::mirror_mark mark_of(int e, size_t t) {
  auto f = next.records.find(e);
  if (f == next.records.end() || t >= f->second.mirrors.size()) return {};
  return f->second.mirrors[t];
}

// Stream s's transfer in flight failed: the windows it closed on the way tell the failure, not
// its mirror's pace, which is what it was when the transfer began.
static void forget_failed_pace(size_t s) {
  next_class::stream_info& st = next.streams[s];
  st.pace_bytes = st.pace_bytes_before;
  st.pace_seconds = st.pace_seconds_before;
  st.paced = st.paced_before;
  st.own_window = false;
  st.run_bytes = 0;
  st.run_seconds = 0;
}

// A transfer of stream s starts now: nothing of its body is in yet.
static void start_body_watch(next_class::stream_info& st, float now) {
  st.body_growth.clear();
  st.body_growth.emplace_back(now, 0);
}

// The stall watch saw stream s's transfer in flight at `body` bytes of a successful answer's
// body (0 for any other answer): a growth is kept, and what lies before the latest stall time
// but its last reading is let go.
static void note_body(next_class::stream_info& st, int64_t body, float now) {
  auto& g = st.body_growth;
  if (g.empty() || body < g.back().second) start_body_watch(st, now);  // a new connection
  if (body > g.back().second) g.emplace_back(now, body);
  while (g.size() >= 2 && g[1].first <= now - next_class::stall_seconds) g.pop_front();
}

// What stream s's transfer in flight received of a successful answer's body within the latest
// stall time (or since it started, when that is shorter): *got bytes in *span seconds (at least
// one).
static void recent_body(const next_class::stream_info& st, float now, int64_t* got, float* span) {
  const auto& g = st.body_growth;
  *got = 0;
  *span = 1;
  if (g.empty()) return;
  const float horizon = now - next_class::stall_seconds;
  *span = std::max(g.front().first <= horizon ? next_class::stall_seconds : now - g.front().first,
                   1.0f);
  *got = g.back().second - g.front().second;
}

// Stream s's transfer in flight is moving: within the latest stall time (or since it started,
// when that is shorter) it received a successful answer's body faster than the stall bound
// allows. A mirror that sends in bursts is moving over the gaps between them; a request
// unanswered, a head and nothing more, or a stall under way is not.
static bool moving(const next_class::stream_info& st, float now) {
  int64_t got;
  float span;
  recent_body(st, now, &got, &span);
  return got > 0 && (double)got * next_class::stall_seconds >=
                        (double)next_class::stall_bytes * span;
}

// Stream s's transfer in flight grew all through the span from `from` to now: its body grew
// at times at least half the span apart within it, as a steady download or a crawl does, not
// in one burst.
static bool grew_throughout(const next_class::stream_info& st, float from, float now) {
  float first = -1, last = -1;
  for (const auto& g : st.body_growth) {
    if (g.first <= from) continue;
    if (first < 0) first = g.first;
    last = g.first;
  }
  return first >= 0 && last - first >= (now - from) / 2;
}

// The body bytes of a successful answer that the connection has received (0 for any other).
static int64_t success_body(const down_class* c) {
  return c && c->status_code >= 200 && c->status_code <= 299 ? c->received : 0;
}

// Stream s failed entry e: it pauses (at once when the attempt was its transfer in flight;
// before its next entry when it was an unpack that ended after the stream had moved on), the
// request spends one of the entry's attempts, counted on s (an answer that it has no such file
// when `missing`, which puts s after the mirrors ready for the entry that have shown it), and
// mirrors that the entry left for s (for slowness) may take it again, as s did not deliver it
// after all. A failure is no leave: while s may still try the entry it may take it again once
// its pause is over (may_take). A transfer whose successful answer's body had begun to arrive,
// and an unpack that failed (the archive came whole), show that s has the file.
static void mark_failure(size_t s, int e, const std::string& status, bool in_flight,
                         bool missing = false) {
  next_class::stream_info& st = next.streams[s];
  next_class::entry_record& r = record_of(e);
  bool shown = !in_flight;
  if (in_flight) {
    shown = !st.body_growth.empty() && st.body_growth.back().second > 0;
    st.body_growth.clear();
    st.wants_new = 1;
    st.wait_until = clock_now() + next_class::kRetryPause;
    forget_failed_pace(s);
  } else {
    st.pause_due = true;
  }
  st.status_text = status;
  ++r.mirrors[s].failures;
  r.mirrors[s].last_missing = missing;
  if (shown) r.mirrors[s].shown = true;
  for (next_class::mirror_mark& m : r.mirrors)
    if (m.left_for == (int)s) m.left_for = -1;
}

// The mirror has failed the entry, in any way.
static bool failed_it(const next_class::mirror_mark& m) { return m.failures > 0; }

// The requests for entry e that ended without the file in this pass, at every mirror.
static int failures_at(int e) {
  auto f = next.records.find(e);
  if (f == next.records.end()) return 0;
  int n = 0;
  for (const next_class::mirror_mark& m : f->second.mirrors) n += m.failures;
  return n;
}

// Mirror t's own share of entry e's attempts: kAttempts split evenly, rounded up, among the
// mirrors that may have the file (those whose latest answer was not a 404), so that mirrors
// lacking it never shrink the share of one that may deliver it (the only one that may have it
// gets all six, as a lone mirror does); a mirror whose latest answer was a 404 keeps its share
// among all the mirrors.
static int share_of(int e, size_t t) {
  int among = (int)next.streams.size();
  if (!mark_of(e, t).last_missing) {
    among = 0;
    for (size_t k = 0; k < next.streams.size(); ++k) among += !mark_of(e, k).last_missing;
  }
  among = std::max(1, among);
  return (next_class::kAttempts + among - 1) / among;
}

// Whatever the order of events, mirror t may still try entry e: while it has some of its own
// share of the entry's attempts left, whatever the others did (one mirror's failures never
// spend another's share), or beyond it while the entry has failed fewer than kAttempts times in
// all; never while the entry left it for slowness. Every request that ends without the file
// counts, and no mirror fails an entry more than kAttempts times, so every pass ends.
static bool may_still_try(int e, size_t t) {
  const next_class::mirror_mark m = mark_of(e, t);
  return m.left_for < 0 &&
         (m.failures < share_of(e, t) || failures_at(e) < next_class::kAttempts);
}

// Some mirror may still take entry e: the file is told failed once none may, and never before.
static bool has_taker_left(int e) {
  for (size_t t = 0; t < next.streams.size(); ++t)
    if (may_still_try(e, t)) return true;
  return false;
}

// An attempt at entry e, fetched by stream s, failed (mark_failure): the entry goes back for
// whichever mirror may take it next. Once no mirror with attempts left may take it, or at once
// when `final` (a cause that would fail every file alike), the pass ends with the error in
// `lines`. `missing`: the server answered that it has no such file.
static void entry_failed(size_t s, int e, const std::string& status, const std::string (&lines)[4],
                         bool in_flight, bool local, bool final = false, bool missing = false) {
  mark_failure(s, e, status, in_flight, missing);
  if (!final && has_taker_left(e)) {
    next.retry_list.push_back(e);
    return;
  }
  // The pass has already ended on a failure that was told: an unpack of it that comes back
  // failing afterwards (the same full or read-only disk) is only logged.
  if (stg.extract_failed) return;
  for (int i = 0; i < 4; ++i) next.error_lines[i] = lines[i];
  if (!local)
    next.server_fault = true;
  else if (next.local_cause.empty())
    next.local_cause = lines[0] + "\n" + lines[1];
  stg.extract_failed = 1;
  ++next.notices;
  MACIBM_alert(0, lines[0], lines[1], lines[2], lines[3], t_notice);
}

// True when a file of the temporary folder could not be made or renamed with `cause` because
// that folder itself is gone (removed while the program runs): every later download fails alike.
static bool temp_folder_gone(int cause) {
  return (cause == ENOENT || cause == ENOTDIR) && !temp_path.empty() && !dir_exists(temp_path);
}

// The download of entry e by stream s could not be kept as its temporary file with `cause`:
// the server is not to blame. A cause that will repeat for every download (the temporary
// folder full, over quota, read-only or gone) ends the pass now with one notice that names
// it; any other is retried like a failed transfer.
static void download_not_saved(size_t s, int e, int cause, const std::string& temp_file,
                               const std::string& source) {
  xer << "Could not save the download " << UTL_log_text(source) << " as "
      << UTL_log_text(temp_file) << ": " << error_str(cause) << "\n";
  remove_stream_temp_file(s);
  const bool repeats = failure_repeats(cause) || temp_folder_gone(cause);
  std::string status = UTL_translate_string("The installer could not save a downloaded file.");
  const std::string lines[4] = {status, UTL_translate_string("Error: ") + error_str(cause),
                                UTL_translate_string("Compressed File: ") + source,
                                UTL_translate_string("Temporary File: ") + temp_file};
  entry_failed(s, e, status, lines, true, true, repeats);
}

// --- Unpacking on the pool --------------------------------------------------------------------

int extract_and_delete_file(file_version_struct& v, const std::string& archive,
                            const std::string& destination, const std::string& source,
                            std::string* got_md5, int* cause, const copy_root* root) {
  int code = install_listed_file(v, archive, source, destination, got_md5, nullptr, root);
  // The system's error behind the unpack's own code ("could not write completely") is kept by
  // the thread that met it: it is read here, on that thread, or never.
  if (cause) *cause = code ? archive_failure_errno(code) : 0;
  return code;
}

// The pool that unpacks, checks and places the downloads; made by the first download that
// finishes, destroyed by web_unpacks_kill.
static UTL_worker_threads* unpack_pool = nullptr;

// A finished download waits here under a name of its own entry, so that its stream can fetch
// its next file into the stream's file meanwhile.
static std::string unpack_temp_file(int e) { return temp_path + "e" + std::to_string(e) + ".zip"; }

namespace {

// Installs the listed file of one entry from its downloaded archive (install_listed_file), on a
// worker. It works on a copy of the entry's version, made on the main thread, and touches
// nothing shared: the main thread records the result when it collects the task.
class web_unpack_task : public UTL_work_task {
 public:
  web_unpack_task(int e, size_t s, const file_version_struct& v, std::string archive_,
                  std::string destination_, std::string source_)
      : entry(e), stream(s), version(v), archive(std::move(archive_)),
        destination(std::move(destination_)), source(std::move(source_)), root(pass_root) {}
  void do_it() override {
    result = extract_and_delete_file(version, archive, destination, source, &got_md5, &cause,
                                     root.get());
  }
  int check_error(std::string& message) override {
    message = got_md5;
    return result;
  }
  // The pool was stopped at exit before the unpack ran: the download is only removed.
  void not_run() override {
    delete_file(archive);
    result = ECANCELED;
  }

  const int entry;
  const size_t stream;
  file_version_struct version;
  const std::string archive, destination, source;
  const std::shared_ptr<const copy_root> root;  // the pass's copy folder, placed into
  std::string got_md5;
  int result = 0;
  int cause = 0;  // the system's error behind result (archive_failure_errno), or 0
};

// Main thread: what a finished unpack means for the pass. A success marks the entry installed
// and counts it; a failure gives the entry back, unless `in_pass` is false (the pass is being
// abandoned), when only the entry's state is recorded.
void unpack_done(web_unpack_task& u, bool in_pass) {
  next.unpacking.erase(u.entry);
  log_file_action(action_expand, u.destination, u.result);
  file_version_struct& v = sim_info[u.entry].current();
  if (u.result == 0) {
    v.installed_md5 = u.version.installed_md5;
    v.up_to_date = u.version.up_to_date;
    if (!in_pass) return;
    next.finished_download += v.download_size;
    next.finished_installed += v.installed_size;
    if (u.stream < next.streams.size()) next.streams[u.stream].finished += v.download_size;
    return;
  }
  if (!in_pass || u.stream >= next.streams.size()) return;
  // A damaged archive or a file that is not the one the directory lists: never put in place nor
  // counted as installed; another stream tries again.
  std::string status = UTL_translate_string("The installer cannot extract a file.");
  bool other_bytes = u.result == err_unpacked_md5;
  // The copy folder, or a folder inside it, removed or replaced: no file of the pass is placed
  // any more.
  bool gone = u.result == err_folder_replaced && u.root;
  // No space, over quota, read-only, access denied, a failing disk, the folder gone: every
  // other file would fail alike, so the pass ends now with one notice that names the real
  // cause, instead of trying it again.
  bool repeats = gone || (!other_bytes && failure_repeats(u.cause));
  std::string why = other_bytes
                        ? UTL_translate_string("The downloaded file does not match the directory file.")
                    : gone ? copy_folder_gone_text(u.root.get(), dest_dir_path)
                           : UTL_translate_string("Error: ") + error_str(repeats ? u.cause : u.result);
  if (other_bytes)
    xer << "Downloaded file does not match its signature: " << u.destination
        << "  sig_want=" << v.wanted_md5 << "  sig_have=" << u.got_md5 << "\n";
  const std::string lines[4] = {status, why, UTL_translate_string("Compressed File: ") + u.source,
                                UTL_translate_string("Destination: ") + u.destination};
  // Whatever the system reported (or the copy folder gone) lay on this computer; a damaged
  // archive or other bytes came from the server.
  bool local = gone || (!other_bytes && u.cause != 0);
  entry_failed(u.stream, u.entry, status, lines, false, local, repeats);
}

// Main thread: records every unpack that has finished.
void collect_unpacks() {
  if (!unpack_pool) return;
  while (UTL_work_task* t = unpack_pool->check_retired_tasks()) {
    unpack_done(*static_cast<web_unpack_task*>(t), true);
    delete t;
  }
}

// Hands the finished download of entry e, fetched by stream s into temp_file, to the pool.
// False (the entry failed, with the reason logged) when the download cannot be set aside.
bool queue_unpack(size_t s, int e, const std::string& temp_file, const std::string& destination,
                  const std::string& source) {
  std::string archive = unpack_temp_file(e);
  if (rename(temp_file.c_str(), archive.c_str()) != 0) {
    int code = errno;
    xer << "Could not set the download " << UTL_log_text(temp_file) << " aside for unpacking: "
        << error_str(code) << "\n";
    // The temporary folder removed under the download: as for a download that cannot be
    // written there, every later one fails alike.
    if (temp_folder_gone(code)) {
      download_not_saved(s, e, code, temp_file, source);
      return false;
    }
    remove_stream_temp_file(s);
    std::string status = UTL_translate_string("The installer cannot extract a file.");
    const std::string lines[4] = {status, UTL_translate_string("Error: ") + error_str(code),
                                  UTL_translate_string("Compressed File: ") + source,
                                  UTL_translate_string("Destination: ") + destination};
    entry_failed(s, e, status, lines, true, true);
    return false;
  }
  if (!unpack_pool) {
    // Unpacking is quick next to downloading: a few workers keep up with every stream.
    int n = std::max(1, std::min(UTL_count_processors(), (int)servers.size()));
    unpack_pool = new UTL_worker_threads(n, 2 * n);
  }
  next.unpacking[e] = s;
  unpack_pool->enqueue_task(
      new web_unpack_task(e, s, sim_info[e].current(), archive, destination, source));
  return true;
}

}  // namespace

int web_unpacks_kill() {
  if (!unpack_pool) return 1;
  while (UTL_work_task* t = poll_retired(unpack_pool)) {
    unpack_done(*static_cast<web_unpack_task*>(t), false);
    delete t;
  }
  delete unpack_pool;
  unpack_pool = nullptr;
  next.unpacking.clear();
  return 1;
}

// Watches the transfer of stream s: true when its current window has run out with fewer bytes
// than the stall bound; otherwise a full window starts a new one.
static bool stalled(size_t s) {
  next_class::stream_info& st = next.streams[s];
  down_class* c = http.connection(3 + (int)s);
  int64_t moved = c ? c->response_bytes : 0;
  float now = clock_now();
  if (moved < st.window_bytes) st.window_bytes = moved;  // a new connection started over
  if (moved > st.seen_bytes) st.last_data = now;
  st.seen_bytes = moved;
  note_body(st, success_body(c), now);
  if (now - st.window_start < next_class::stall_seconds) return false;
  if (moved - st.window_bytes < next_class::stall_bytes) return true;
  st.window_start = now;
  st.window_bytes = moved;
  return false;
}

// Bytes the archive of version v may take in the temporary folder: its download size (whole
// kilobytes) when it is downloaded at all.
static int64_t archive_bytes(const file_version_struct& v) {
  if (!v.install || v.do_delete || !(v.download_size > 0)) return 0;
  return (int64_t)v.download_size * 1024;
}

// Adds what the transfer of stream s moved since its last turn to its open window; r is the
// slot's answer this turn. A window of kPaceSeconds closes and becomes its mirror's pace; a whole
// file does too, with the last window it closed when it had one, so a mirror is judged by what it
// showed lately.
static void measure_pace(size_t s, int r) {
  next_class::stream_info& st = next.streams[s];
  down_class* c = http.connection(3 + (int)s);
  // Until its request goes out (a name being looked up) the slot still holds the last
  // transfer's connection, whole: none of its bytes are this transfer's.
  // Its body's bytes only: a head that came before a stall is no pace.
  bool started = c && !(r == 0 && c->content_length == c->received);
  int64_t moved = started ? c->response_bytes - c->header_bytes : 0;
  float now = clock_now();
  if (moved < st.pace_mark_bytes) st.pace_mark_bytes = 0;  // a new connection started over
  st.run_bytes += moved - st.pace_mark_bytes;
  st.run_seconds += now - st.pace_mark_time;
  st.pace_mark_bytes = moved;
  st.pace_mark_time = now;
  if (r == 1) {
    // Its tail, shorter than a window, counts with the window before it.
    if (st.own_window) {
      st.run_bytes += st.pace_bytes;
      st.run_seconds += st.pace_seconds;
    }
  } else if (st.run_seconds < next_class::kPaceSeconds) {
    return;
  } else if (started) {
    // A download still moving whose window did not grow all through (a burst of a mirror that
    // sends in bursts, the first part of one, or a gap between two) is judged by what it
    // received over the latest stall time, the span that tells it is moving: the window alone
    // would make it look much quicker or slower than it is, or as one that sends nothing. One
    // that grew all through, steady or crawling, is judged by the window, as ever.
    note_body(st, success_body(c), now);
    if (moving(st, now) && !grew_throughout(st, now - st.run_seconds, now)) {
      recent_body(st, now, &st.run_bytes, &st.run_seconds);
    }
  }
  st.pace_bytes = st.run_bytes;
  st.pace_seconds = st.run_seconds;
  st.paced = st.own_window = true;
  st.run_bytes = 0;
  st.run_seconds = 0;
}

// Frame-clock seconds stream s would take to fetch `bytes` at the pace its mirror has shown
// lately, or -1 while that pace is not known.
static float seconds_for(size_t s, int64_t bytes) {
  const next_class::stream_info& st = next.streams[s];
  if (!st.paced) return -1;
  if (st.pace_bytes <= 0) return 1e30f;
  return (float)((double)bytes * st.pace_seconds / (double)st.pace_bytes);
}

// Every archive stays in the temporary folder from its first byte until its unpack is done, and
// a pass of many mirrors could otherwise fill the folder (often a small memory file system).
// What the folder holds beside stream s's next download.
struct temp_room {
  int64_t wanted = 0;   // bytes of the entry s would take next (0: nothing is downloaded)
  int64_t to_come = 0;  // bytes the other downloads in flight will still write
  bool busy = false;    // another download in flight, or an unpack outstanding
  bool pool_full = false;
  bool measured = false;  // the file system answered free_bytes
  unsigned long long free_bytes = 0;
};

// The size of the file at path (0 when there is none).
static int64_t file_bytes(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return 0;
  return (int64_t)st.st_size;
}

// Bytes the download of stream o has put in its temporary file. The connection's count runs
// ahead of the file by what the file's buffer still holds, and only what is written is gone
// from the folder's free space.
static int64_t written_bytes(size_t o) { return file_bytes(stream_temp_file(o)); }

// What the folder holds beside a download of `wanted` bytes by stream s.
static temp_room temp_room_for(size_t s, int64_t wanted) {
  temp_room room;
  const int count = (int)sim_info.size();
  room.wanted = wanted;
  if (room.wanted == 0) return room;  // deleted or skipped: nothing is downloaded
  room.pool_full = unpack_pool && !unpack_pool->has_free_slot();
  room.busy = !next.unpacking.empty();
  for (size_t o = 0; o < next.streams.size(); ++o) {
    const next_class::stream_info& other = next.streams[o];
    // A request that asks a file back holds no room: the download it would take holds it.
    if (o == s || other.wants_new || other.entry_index >= count || other.asks_back_from >= 0)
      continue;
    int64_t whole = archive_bytes(sim_info[other.entry_index].current());
    if (whole == 0) continue;
    room.busy = true;
    int64_t written = written_bytes(o);
    if (whole > written) room.to_come += whole - written;
  }
  unsigned long long total = 0;
  room.measured = get_free_space(temp_path + "0.zip", &total, &room.free_bytes) == 0;
  // An archive being unpacked holds its room until its unpack is collected, though the worker
  // removes it as it ends: the room frees as a frame starts, never while the streams are being
  // served, so which stream takes the next download does not hang on the instant a worker
  // finished. Looked at after the free space, an archive removed between the two counts twice
  // for a frame, never not at all.
  for (const auto& u : next.unpacking) {
    int64_t whole = archive_bytes(sim_info[u.first].current());
    int64_t on_disk = file_bytes(unpack_temp_file(u.first));
    if (whole > on_disk) room.to_come += whole - on_disk;
  }
  return room;
}

// Stream t is free and may start a download now.
static bool ready_now(size_t t, float now) {
  const next_class::stream_info& other = next.streams[t];
  return other.wants_new && !other.pause_due && other.wait_until <= now;
}

// How a stream would come to an entry: from the queue of entries to fetch (the retry list), or
// by a hand-over of a download in flight (make_room_for).
enum class take_way { from_queue, by_hand_over };

// Who goes first among the mirrors that failed an entry, by what their requests showed: one
// that has sent part of it (a reset or cut part-way, a damaged archive) and whose latest answer
// was no 404 has it; one whose latest answer was a 404 may not have synced it yet; one that
// never sent a byte of it (its requests left unanswered) showed nothing. A mirror that has not
// failed the entry goes before them all.
static int standing(const next_class::mirror_mark& m) {
  if (!failed_it(m)) return 0;
  if (m.shown && !m.last_missing) return 1;
  return m.last_missing ? 2 : 3;
}

// How long a mirror that showed nothing of an entry leaves it to a mirror that did, whose
// pause is ending (frame clock): their pauses began at the same turn of events, and the one
// whose request ended a few frames later must not lose the file to the silent one by them.
static const float kPauseEnding = 2;

// The one rule of who may fetch entry e, from what the mirrors did with it in this pass:
//  - never a mirror that may not try it any more (may_still_try): one beyond its own share of
//    the entry's attempts once the entry has failed kAttempts times in all, or one the entry
//    left for slowness, unless the mirror it left for failed it (then the leave is void: it
//    went to a mirror that did not deliver it);
//  - a mirror that failed it may take it again once its pause is over: from a slower mirror
//    fetching it, by asking for it back (the download there gives way only once the answer
//    shows the server delivers, and so once a pass: an answer that fails part-way costs that
//    download its bytes), and from the queue unless a mirror that may still try it should go
//    first (standing): one ready now that has not failed it (else every failing mirror would
//    take it again as its pause ends, while the mirror that would deliver it waits); for a
//    mirror whose latest answer was a 404, also one ready now that has sent part of it; for a
//    mirror that never sent a byte of it, also one that answered it (sent part of it, or a
//    404), ready now or within kPauseEnding. A mirror busy elsewhere never holds the entry up,
//    nor does one pausing hold up one that answered it, so a 404 mirror's requests stay a
//    pause apart, never behind a silent one.
// The entry fails only when no mirror may try it any more (has_taker_left).
static bool may_take(size_t s, int e, take_way way) {
  if (!may_still_try(e, s)) return false;
  const next_class::mirror_mark mine = mark_of(e, s);
  if (!failed_it(mine)) return true;
  if (way == take_way::by_hand_over) return !next.records[e].handed_back;
  const float now = clock_now();
  const int my_standing = standing(mine);
  for (size_t t = 0; t < next.streams.size(); ++t) {
    if (t == s || !may_still_try(e, t)) continue;
    const next_class::stream_info& other = next.streams[t];
    const bool ready = ready_now(t, now) ||
                       (my_standing == 3 && other.wants_new && !other.pause_due &&
                        other.wait_until <= now + kPauseEnding);
    if (ready && standing(mark_of(e, t)) < my_standing) return false;
  }
  return true;
}

// The entry stream s would take next: the oldest failed one it may take (*retry points at it in
// the retry list), else the next one not handed out yet (*retry is the list's end; the count of
// entries when none is left).
static int entry_for(size_t s, std::list<int>::iterator* retry) {
  for (auto it = next.retry_list.begin(); it != next.retry_list.end(); ++it)
    if (may_take(s, *it, take_way::from_queue)) {
      *retry = it;
      return *it;
    }
  *retry = next.retry_list.end();
  return next.next_entry;
}

static temp_room temp_room_beside(size_t s, int e) {
  const int count = (int)sim_info.size();
  return temp_room_for(s, e < count ? archive_bytes(sim_info[e].current()) : 0);
}

// Stream s starts another download only when
//  - the unpack pool has room for another task (two per worker): while the unpacks lag behind,
//    more downloads would only wait there holding their space; and
//  - the folder's free space holds the new archive beside what the downloads in flight will
//    still write.
// With nothing in flight and nothing being unpacked the download starts whatever the space: an
// archive the folder cannot hold then fails writing with the folder's own cause (no space),
// which ends the pass with one notice. Without an answer from the file system the count alone
// bounds the folder.
static bool room_holds(const temp_room& room) {
  if (room.wanted == 0) return true;
  if (room.pool_full) return false;
  if (!room.busy || !room.measured) return true;
  return (unsigned long long)(room.to_come + room.wanted) <= room.free_bytes;
}

// The folder holds the next download but not a second one of its size: only one free stream can
// start, and it should be the one that will hold the room for the shortest time.
static bool room_for_one_only(const temp_room& room) {
  return room.wanted > 0 && room_holds(room) && room.measured &&
         (unsigned long long)(room.to_come + 2 * room.wanted) > room.free_bytes;
}

// Whether the free stream t should fetch `bytes` rather than stream s: t is known to be faster,
// or s has been measured and t not yet. A mirror not tried yet is given its chance rather than
// taken for slow: if it turns out slow, a mirror known to be faster or not tried yet takes its
// file over once its transfer has shown a window (make_room_for), so trying it costs little, and
// one slow mirror measured first does not keep every file.
static bool sooner(size_t t, size_t s, int64_t bytes) {
  float mine = seconds_for(s, bytes), theirs = seconds_for(t, bytes);
  if (mine < 0) return false;
  if (theirs < 0) return true;
  return theirs < mine;
}

// Stream s is free and could start the next download, but the room holds only one: it leaves it
// to another free stream that is ready now and would fetch it sooner. Otherwise the slowest
// mirror, when first in line, would take every file while the others wait for its room.
static bool leave_to_a_faster_stream(size_t s, const temp_room& room, int e) {
  if (!room_for_one_only(room)) return false;
  float now = clock_now();
  for (size_t t = 0; t < next.streams.size(); ++t) {
    // A stream that may not take the entry (one that failed it leaves it to s) is no choice.
    if (t == s || !ready_now(t, now) || !may_take(t, e, take_way::from_queue)) continue;
    if (sooner(t, s, room.wanted)) return true;
  }
  return false;
}

// What stream s, not measured yet, may be expected to need for `bytes` while stream o's
// download holds the room: as long as the quickest other mirror measured (the untried mirror is
// taken for one like them), or -1 when no mirror but o has been measured.
static float expected_seconds(size_t s, size_t o, int64_t bytes) {
  float best = -1;
  for (size_t k = 0; k < next.streams.size(); ++k) {
    if (k == s || k == o) continue;
    float t = seconds_for(k, bytes);
    if (t >= 0 && (best < 0 || t < best)) best = t;
  }
  return best;
}

// The download of stream o gives way to stream s, which takes its entry over: its transfer is
// dropped with its partial archive. Giving way is no failed attempt but a leave for slowness:
// the entry is not asked of o again (while s does not fail it); a file taken back by a mirror
// that had failed it is so once a pass. A download that is not moving (its request unanswered,
// a head and nothing more, a stall under way) does not give way but fails: a request that got
// no byte is a failed attempt, judged before the stall time is up. One that is moving gives way
// whatever its latest window showed, however long since its last burst.
static void give_way(size_t o, size_t s) {
  next_class::stream_info& st = next.streams[o];
  const int e = st.entry_index;
  const file_version_struct& v = sim_info[e].current();
  const std::string where =
      UTL_log_text(servers[o].host) + UTL_log_text(servers[o].path + v.path + ".zip");
  http.net_cancel(3 + (int)o);
  remove_stream_temp_file(o);
  if (!moving(st, clock_now())) {
    xer << "Download gets no answer, a faster server takes it over: " << where << "\n";
    mark_failure(o, e, UTL_translate_string("Server is not responding normally."), true);
  } else {
    xer << "Download gives way to a faster server, the temporary folder has no room for both: "
        << where << "\n";
    record_of(e).mirrors[o].left_for = (int)s;
    st.body_growth.clear();
    st.wants_new = 1;
  }
  if (failed_it(mark_of(e, s))) next.records[e].handed_back = true;
}

// Some stream other than s asks the download of stream o back.
static bool asked_back_by_another(size_t o, size_t s) {
  for (size_t t = 0; t < next.streams.size(); ++t)
    if (t != s && next.streams[t].asks_back_from == (int)o) return true;
  return false;
}

// Stream s waits for room that the downloads in flight hold. The one that will hold its room the
// longest (by the pace its own transfer has shown lately) gives way to s, when s may take its
// entry by a hand-over (may_take) and
//  - s has been measured and would fetch the file in less than half the time it still needs; or
//  - s has not been measured, and the download still needs longer than the stall time, or the
//    quickest other mirror measured (what s is expected to be like) would fetch it in less than
//    half that time; and this is s's one trial on expectation in the pass, or s failed this
//    file before (its one hand-back: the failure told nothing of its pace).
// A download is judged only once its own transfer has closed a window of kPaceSeconds; it then
// gives way (give_way) at once, or, to a mirror that failed its file, once that mirror's answer
// shows it delivers now. So hand-overs end by themselves: each mirror is tried on expectation
// once, a file goes back to a mirror that failed it once, and every other hand-over goes to a
// mirror measured much faster. The entry now s's, or -1.
static int make_room_for(size_t s, const temp_room& room) {
  if (room.wanted == 0 || room.pool_full || !room.measured) return -1;
  const int count = (int)sim_info.size();
  float longest = -1;
  size_t slowest = 0;
  int64_t slowest_whole = 0;
  for (size_t o = 0; o < next.streams.size(); ++o) {
    const next_class::stream_info& other = next.streams[o];
    if (o == s || other.wants_new || other.entry_index >= count || !other.own_window) continue;
    if (!may_take(s, other.entry_index, take_way::by_hand_over)) continue;
    // A download that another mirror asks back already is not asked back twice: only one of the
    // two requests could go on, and the other would be dropped unanswered.
    if (failed_it(mark_of(other.entry_index, s)) && asked_back_by_another(o, s)) continue;
    int64_t whole = archive_bytes(sim_info[other.entry_index].current());
    if (whole == 0) continue;
    down_class* c = http.connection(3 + (int)o);
    int64_t got = c ? c->received : 0;
    float left_seconds = seconds_for(o, whole > got ? whole - got : 0);
    if (left_seconds > longest) {
      longest = left_seconds;
      slowest = o;
      slowest_whole = whole;
    }
  }
  if (longest < 0) return -1;
  next_class::stream_info& st = next.streams[slowest];
  const int e = st.entry_index;
  const bool back = failed_it(mark_of(e, s));
  float mine = seconds_for(s, slowest_whole);
  bool sooner_here;
  if (mine >= 0) {
    sooner_here = 2 * mine < longest;
  } else if (next.streams[s].tried_on_expectation && !back) {
    sooner_here = false;
  } else {
    float expected = expected_seconds(s, slowest, slowest_whole);
    sooner_here = longest > next_class::stall_seconds || (expected >= 0 && 2 * expected < longest);
  }
  // Asking back a file that fails again pauses s for its retry pause: worth it only while the
  // download still needs longer than that.
  if (!sooner_here || (back && longest <= next_class::kRetryPause)) return -1;
  // The room freed is its part still to come and the part already written.
  int64_t written = std::min(written_bytes(slowest), slowest_whole);
  int64_t to_come = room.to_come - (slowest_whole - written);
  if ((unsigned long long)(to_come + slowest_whole) > room.free_bytes + (unsigned long long)written)
    return -1;

  if (back) {
    // s failed this file before: it asks for it again first, and the download gives way only
    // once the answer's head shows that s's server delivers now (serve_stream).
    next.streams[s].asks_back_from = (int)slowest;
    return e;
  }
  give_way(slowest, s);
  if (mine < 0) next.streams[s].tried_on_expectation = true;
  return e;
}

// Nothing is left to hand out, and stream s is free while the last downloads run. In a
// temporary folder that could not hold a second download as large as the largest of them, the
// room rule holds to the pass's end: the slowest of them gives way to s as it would for a next
// download of s's (make_room_for), so a slow mirror holds the last files no longer than it may
// hold any other. The entry now s's, or -1.
static int take_over_a_last_download(size_t s) {
  const int count = (int)sim_info.size();
  int64_t largest = 0;
  for (size_t o = 0; o < next.streams.size(); ++o) {
    const next_class::stream_info& other = next.streams[o];
    if (o == s || other.wants_new || other.entry_index >= count || other.asks_back_from >= 0)
      continue;
    largest = std::max(largest, archive_bytes(sim_info[other.entry_index].current()));
  }
  if (largest == 0) return -1;
  temp_room room = temp_room_for(s, largest);
  return room_holds(room) ? -1 : make_room_for(s, room);
}

// Stream s no longer asks a download back: its slot reads answers whole again.
static void end_asking_back(size_t s) {
  next.streams[s].asks_back_from = -1;
  http.net_hold_body(3 + (int)s, false);
}

// The transfer of stream s moved less than the stall bound in its latest window (stalled): it
// is dropped, and true is returned.
static bool dropped_as_stalled(size_t s, const server_t& srv, const std::string& server_path) {
  if (!stalled(s)) return false;
  xer << "Download stalled, less than " << next_class::stall_bytes << " bytes in "
      << next_class::stall_seconds << " seconds: " << UTL_log_text(srv.host)
      << UTL_log_text(server_path) << "\n";
  http.net_cancel(3 + (int)s);
  return true;
}

// One turn of stream s while it asks entry e back (it failed e before) from the download of
// another stream, the answer's body held back:
//  - the download asked back is over: delivered or handed elsewhere, the request is dropped, no
//    failure of s's; failed, so that the entry waits for a mirror again, the request goes on as
//    s's download of it when s may take it from the queue (may_take), its stall watch running
//    on from the ask's start: a request that gets no byte is a failed attempt like any other,
//    never dropped and asked again uncounted;
//  - the answer's head shows that s's server delivers now: the other download gives way, and
//    this one goes on from here;
//  - it fails again (a status, a reset, a stall): the download asked back goes on untouched.
// True when s's turn is over; false when s now fetches e as any download, which the turn serves.
static bool serve_ask_back(size_t s, int e, const server_t& srv, const std::string& server_path,
                           const std::string& temp_file, int64_t limit) {
  next_class::stream_info& st = next.streams[s];
  const next_class::stream_info& other = next.streams[st.asks_back_from];
  if (other.wants_new || other.entry_index != e) {
    end_asking_back(s);
    auto waiting = std::find(next.retry_list.begin(), next.retry_list.end(), e);
    if (waiting != next.retry_list.end() && may_take(s, e, take_way::from_queue)) {
      next.retry_list.erase(waiting);
      return false;
    }
    http.net_cancel(3 + (int)s);
    remove_stream_temp_file(s);
    st.wants_new = 1;
    return true;
  }
  http.net_hold_body(3 + (int)s, true);
  int r = http.net_check(3 + (int)s, srv.host, server_path, temp_file, limit);
  down_class* answer = http.connection(3 + (int)s);
  if (r != 2 && answer && answer->holding()) {
    give_way((size_t)st.asks_back_from, s);
    end_asking_back(s);
    const float now = clock_now();
    st.window_start = st.last_data = st.pace_mark_time = now;
    st.window_bytes = st.seen_bytes = st.pace_mark_bytes = answer->response_bytes;
    start_body_watch(st, now);
    return true;
  }
  if (r == 2 || (r == 0 && dropped_as_stalled(s, srv, server_path))) {
    remove_stream_temp_file(s);
    end_asking_back(s);
    mark_failure(s, e, UTL_translate_string("Server is not responding normally."), true,
                 r == 2 && http.failed_status(3 + (int)s) == 404);
  }
  return true;
}

// One turn of stream s.
static void serve_stream(size_t s) {
  next_class::stream_info& st = next.streams[s];
  int count = (int)sim_info.size();
  if (st.wants_new) {
    st.waits_for_room = false;
    if (st.pause_due) {
      st.pause_due = false;
      st.wait_until = clock_now() + next_class::kRetryPause;
      return;
    }
    // A download handed over to s by a slower mirror, else the entry s would take next, when
    // the temporary folder has room for it and no faster free mirror should have it.
    int e = -1;
    if (next.retry_list.empty() && next.next_entry >= count) e = take_over_a_last_download(s);
    if (e < 0) {
      std::list<int>::iterator retry;
      const int wanted = entry_for(s, &retry);
      temp_room room = temp_room_beside(s, wanted);
      if (!room_holds(room))
        e = make_room_for(s, room);
      else if (!leave_to_a_faster_stream(s, room, wanted))
        e = wanted;
      if (e < 0) {
        // A pool full of unpacks is no lack of room in the folder.
        st.waits_for_room = !room.pool_full;
        return;
      }
      if (e == wanted && retry != next.retry_list.end())
        next.retry_list.erase(retry);
      else if (e == wanted && next.next_entry < count)
        next.next_entry++;
    }
    st.wants_new = 0;
    st.entry_index = e;
    st.pace_bytes_before = st.pace_bytes;
    st.pace_seconds_before = st.pace_seconds;
    st.paced_before = st.paced;
    st.window_start = st.last_data = clock_now();
    st.window_bytes = st.seen_bytes = 0;
    start_body_watch(st, st.window_start);
    st.file_start = st.pace_mark_time = st.window_start;
    st.pace_mark_bytes = st.run_bytes = 0;
    st.run_seconds = 0;
    st.own_window = false;
  }
  if (st.entry_index >= count) {
    // Run out, but still free: it takes over an entry that another stream gives back.
    st.wants_new = 1;
    return;
  }

  int e = st.entry_index;
  file_version_struct& v = sim_info[e].current();
  const server_t& srv = servers[s];
  std::string server_path = srv.path + v.path + ".zip";
  std::string destination = listed_file_path(v.path);
  std::string temp_file = stream_temp_file(s);
  crnt_file_path = server_path;
  size_t slash = server_path.rfind('/');
  crnt_file_name = slash == std::string::npos ? server_path : server_path.substr(slash + 1);

  if (path_has_no_file(v.path))
    MACIBM_alert(0, "I am working through the list and found a path that has no file!",
                 "This is impossible to download or delete!", "It is:", v.path, t_quit);

  bool finished = false;
  if (v.do_delete) {
    int told = (int)next.told_causes.size();
    int code = delete_listed_file(v, deleted_files, action_web_delete, &next.told_causes);
    if (code == err_folder_replaced) {
      // The copy folder removed or replaced: nothing more is deleted or placed. The pass ends
      // now, as for an unpack that met it, with the one notice that names the folder.
      ++next.failed_deletions;
      std::string status = UTL_translate_string("The installer cannot extract a file.");
      const std::string lines[4] = {status, copy_folder_gone_text(pass_root.get(), dest_dir_path),
                                    "", ""};
      entry_failed(s, e, status, lines, true, true, true);
    } else if (code != 0) {
      ++next.failed_deletions;
      if (next.local_cause.empty())
        next.local_cause =
            UTL_translate_string("Could not delete a file that I no longer want to have!") + "\n" +
            UTL_translate_string("Error: ") + error_str(code);
      if (!failure_repeats(code) || (int)next.told_causes.size() > told) ++next.notices;
    }
    finished = true;
  } else if (!v.install) {
    stg.file_action = v.up_to_date ? 2 : 3;
    finished = true;
  } else {
    stg.file_action = 1;
    int64_t limit = (int64_t)(v.download_size > 0 ? v.download_size : 0) * 1024 +
                    next_class::kBodySlack;
    if (st.asks_back_from >= 0 && serve_ask_back(s, e, srv, server_path, temp_file, limit))
      return;
    int r = http.net_check(3 + (int)s, srv.host, server_path, temp_file, limit);
    measure_pace(s, r);
    if (r == 0 && dropped_as_stalled(s, srv, server_path)) r = 2;
    if (r == 0) {
      float fraction = 0;
      float in_flight = 0;  // kilobytes of this file towards the rates
      bool body = false;    // the answer is a success, its body on the way
      if (down_class* c = http.connection(3 + (int)s)) {
        body = c->status_code >= 200 && c->status_code <= 299;
        if (c->content_length < 0) {
          // A body of unknown length (chunked) has no share to show, but its bytes are
          // downloaded all the same: they count as kilobytes, up to the listed size.
          fraction = -0.01f;
          in_flight = std::min((float)((double)c->received / 1024.0), (float)v.download_size);
        } else if (c->content_length > 0) {
          fraction = (float)((double)c->received / (double)c->content_length);
          in_flight = fraction * v.download_size;
        }
      }
      stg.file_progress = fraction;
      // Only a stream that is moving counts towards the rates and the time left, over the
      // gaps between its bursts too, so the time left holds while it only pauses; a file whose
      // length is not known counts its bytes, never less than nothing.
      if (in_flight > 0 && body && moving(st, clock_now())) {
        next.progress_sum += in_flight;
        st.progress += in_flight;
        st.delivering = true;
      }
    } else if (r == 2 && http.local_file_error(3 + (int)s) != 0) {
      download_not_saved(s, e, http.local_file_error(3 + (int)s), temp_file,
                         srv.host + server_path);
    } else if (r == 2) {
      // A successful answer cut off part-way (a reset, the server closing early) showed the
      // file: its body began in the temporary file.
      const int code = http.failed_status(3 + (int)s);
      if (code >= 200 && code <= 299 && written_bytes(s) > 0) record_of(e).mirrors[s].shown = true;
      remove_stream_temp_file(s);
      std::string status = UTL_translate_string("Server is not responding normally.");
      const std::string lines[4] = {
          status, UTL_translate_string("I could not download this file after several attempts:"),
          UTL_translate_string("Compressed File: ") + srv.host + server_path,
          UTL_translate_string("Destination: ") + destination};
      entry_failed(s, e, status, lines, true, false, false,
                   http.failed_status(3 + (int)s) == 404);
    } else if (queue_unpack(s, e, temp_file, destination, srv.host + server_path)) {
      // The stream is free for its next file while this one is unpacked.
      finished = true;
    }
  }
  if (finished) st.wants_new = 1;
}

int grab_files() {
  collect_unpacks();
  if (stg.extract_failed) return stg.extract_failed;
  next.progress_sum = 0;
  for (auto& st : next.streams) {
    st.progress = 0;
    st.delivering = false;
  }
  float now = clock_now();
  // Every server has its stream before any stream is served: a mirror whose answer comes within
  // the turn that sent its request (a quick 404 on a busy machine) fails its file while the
  // mirrors after it in the list would otherwise have no stream yet, and the file would be told
  // failed without them ever having been asked (has_taker_left looks at the streams).
  if (next.streams.size() < servers.size()) {
    const size_t had = next.streams.size();
    next.streams.resize(servers.size());
    for (size_t s = had; s < servers.size(); ++s) next.streams[s].wait_until = now;
  }
  for (size_t s = 0; s < servers.size(); ++s) {
    if (next.streams[s].wait_until > now) continue;
    serve_stream(s);
    if (stg.extract_failed) return stg.extract_failed;
  }
  // A download being unpacked is still in flight for the rates and the time left.
  for (const auto& u : next.unpacking) {
    float kb = sim_info[u.first].current().download_size;
    next.progress_sum += kb;
    if (u.second < next.streams.size()) next.streams[u.second].progress += kb;
  }

  // The pass is over once every entry is done: none is left to hand out or to retry, no stream
  // holds one in flight and no unpack is outstanding. A stream paused after a failure has
  // given its entry back, so its pause never holds the end up.
  int count = (int)sim_info.size();
  bool open = !next.unpacking.empty() ||
              (!next.streams.empty() && (next.next_entry < count || !next.retry_list.empty()));
  for (const auto& st : next.streams)
    if (!st.wants_new && st.entry_index < count) open = true;
  if (open) return 0;

  web_unpacks_kill();
  for (size_t s = 0; s < next.streams.size(); ++s) remove_stream_temp_file(s);
  for (auto it = deleted_files.rbegin(); it != deleted_files.rend(); ++it)
    delete_emptied_folder(*it);
  // A file that is still there after its deletion failed leaves the copy unlike the directory:
  // the run had errors.
  if (next.failed_deletions > 0) stg.extract_failed = 1;
  return 1;
}

void next_class::reset_all_streams() {
  // The files being unpacked are finished, never left half-written; their state is recorded.
  web_unpacks_kill();
  for (size_t s = 0; s < streams.size(); ++s) {
    // An abandoned transfer must not go on writing, nor be taken for the next pass's.
    http.net_hold_body(3 + (int)s, false);
    http.net_cancel(3 + (int)s);
    remove_stream_temp_file(s);
  }
  next_entry = 0;
  retry_list.clear();
  streams.clear();
  unpacking.clear();
  failed_deletions = 0;
  records.clear();
  told_causes.clear();
  notices = 0;
  for (std::string& l : error_lines) l.clear();
  server_fault = false;
  local_cause.clear();
  time_stamp = clock_now();
  progress_sum = finished_download = finished_installed = 0;
}

void new_format(std::string extra) {
  MACIBM_alert(0,
               UTL_translate_string("OK I am checking the Corvell Research servers and I am "
                                    "finding file formats that are newer than I can understand!"),
               UTL_translate_string("In other words, you need to get a new installer!"),
               UTL_translate_string("Please download the newest installer from the download "
                                    "section of the Corvell Research web site."),
               extra, t_notice);
  go_to_URL(kMakerDemoPage);
  stg.exit_reason = 2;
  app_done = 1;
}

void new_installer(std::string address) {
  MACIBM_alert(0, UTL_translate_string("There is a newer version of the Vantrel web updater available."),
               UTL_translate_string("I will take you to the web page where you can downoad it."),
               "", "", t_notice);
  go_to_URL(address);
  app_done = 1;
}

// Install engine: the web download scheduler.
#include "web_grab.h"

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

// An attempt at entry e on stream s failed: the entry goes back for another stream, and the
// stream pauses. After too many attempts the pass ends with the error in `lines`.
static void entry_failed(size_t s, int e, const std::string& status, const std::string (&lines)[4]) {
  next_class::stream_info& st = next.streams[s];
  st.wants_new = 1;
  st.wait_until = clock_now() + 30.0f;
  st.status_text = status;
  int& tries = next.failures[e];
  if (++tries <= next_class::kMaxRetries) {
    next.retry_list.push_back(e);
    return;
  }
  for (int i = 0; i < 4; ++i) next.error_lines[i] = lines[i];
  stg.extract_failed = 1;
  MACIBM_alert(0, lines[0], lines[1], lines[2], lines[3], t_notice);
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
  if (now - st.window_start < next_class::stall_seconds) return false;
  if (moved - st.window_bytes < next_class::stall_bytes) return true;
  st.window_start = now;
  st.window_bytes = moved;
  return false;
}

// One turn of stream s.
static void serve_stream(size_t s) {
  next_class::stream_info& st = next.streams[s];
  int count = (int)sim_info.size();
  if (st.wants_new) {
    st.wants_new = 0;
    if (!next.retry_list.empty()) {
      st.entry_index = next.retry_list.front();
      next.retry_list.pop_front();
    } else {
      st.entry_index = next.next_entry;
      if (next.next_entry < count) next.next_entry++;
    }
    st.window_start = st.last_data = clock_now();
    st.window_bytes = st.seen_bytes = 0;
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
    delete_listed_file(v, deleted_files, action_web_delete);
    finished = true;
  } else if (!v.install) {
    stg.file_action = v.up_to_date ? 2 : 3;
    finished = true;
  } else {
    stg.file_action = 1;
    int64_t limit = (int64_t)(v.download_size > 0 ? v.download_size : 0) * 1024 +
                    next_class::kBodySlack;
    int r = http.net_check(3 + (int)s, srv.host, server_path, temp_file, limit);
    if (r == 0 && stalled(s)) {
      xer << "Download stalled, less than " << next_class::stall_bytes << " bytes in "
          << next_class::stall_seconds << " seconds: " << UTL_log_text(srv.host)
          << UTL_log_text(server_path) << "\n";
      http.net_cancel(3 + (int)s);
      r = 2;
    }
    if (r == 0) {
      float fraction = 0;
      if (down_class* c = http.connection(3 + (int)s)) {
        if (c->content_length < 0)
          fraction = -0.01f;
        else if (c->content_length > 0)
          fraction = (float)((double)c->received / (double)c->content_length);
      }
      stg.file_progress = fraction;
      // Only a stream that is moving counts towards the rates and the time left.
      if (clock_now() - st.last_data < next_class::stall_seconds / 6) {
        next.progress_sum += fraction * v.download_size;
        st.progress += fraction * v.download_size;
      }
    } else if (r == 2) {
      remove_stream_temp_file(s);
      std::string status = UTL_translate_string("Server is not responding normally.");
      const std::string lines[4] = {
          status, UTL_translate_string("I could not download this file after several attempts:"),
          UTL_translate_string("Compressed File: ") + srv.host + server_path,
          UTL_translate_string("Destination: ") + destination};
      entry_failed(s, e, status, lines);
    } else {
      std::string md5;
      int code = extract_and_delete_file(v, temp_file, destination, srv.host + server_path, &md5);
      if (code == 0) {
        next.finished_download += v.download_size;
        st.finished += v.download_size;
        next.finished_installed += v.installed_size;
        finished = true;
      } else {
        // A damaged archive or a file that is not the one the directory lists: never put in
        // place nor counted as installed; another stream tries again.
        std::string status = UTL_translate_string("The installer cannot extract a file.");
        bool other_bytes = code == err_unpacked_md5;
        std::string why = other_bytes ? UTL_translate_string(
                                            "The downloaded file does not match the directory file.")
                                      : UTL_translate_string("Error: ") + error_str(code);
        if (other_bytes)
          xer << "Downloaded file does not match its signature: " << destination
              << "  sig_want=" << v.wanted_md5 << "  sig_have=" << md5 << "\n";
        const std::string lines[4] = {status, why,
                                      UTL_translate_string("Compressed File: ") + srv.host +
                                          server_path,
                                      UTL_translate_string("Destination: ") + destination};
        entry_failed(s, e, status, lines);
      }
    }
  }
  if (finished) st.wants_new = 1;
}

int grab_files() {
  next.progress_sum = 0;
  for (auto& st : next.streams) st.progress = 0;
  float now = clock_now();
  for (size_t s = 0; s < servers.size(); ++s) {
    if (s >= next.streams.size()) {
      next.streams.resize(s + 1);
      next.streams[s].wait_until = now;
    } else if (next.streams[s].wait_until > now) {
      continue;
    }
    serve_stream(s);
  }

  int count = (int)sim_info.size();
  for (const auto& st : next.streams)
    if (st.entry_index < count) return stg.extract_failed;

  for (size_t s = 0; s < next.streams.size(); ++s) remove_stream_temp_file(s);
  for (auto it = deleted_files.rbegin(); it != deleted_files.rend(); ++it)
    delete_emptied_folder(*it);
  return 1;
}

int extract_and_delete_file(file_version_struct& v, const std::string& archive,
                            const std::string& destination, const std::string& source,
                            std::string* got_md5) {
  int code = install_listed_file(v, archive, source, destination, got_md5);
  log_file_action(action_expand, destination, code);
  return code;
}

void next_class::reset_all_streams() {
  for (size_t s = 0; s < streams.size(); ++s) {
    // An abandoned transfer must not go on writing, nor be taken for the next pass's.
    http.net_cancel(3 + (int)s);
    remove_stream_temp_file(s);
  }
  next_entry = 0;
  retry_list.clear();
  streams.clear();
  failures.clear();
  for (std::string& l : error_lines) l.clear();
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

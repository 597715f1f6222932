// Rate and time texts of the web install steps, and the bar's fraction.
#include "web_texts.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "UTL_translate.h"
#include "hl_types.h"
#include "http.h"
#include "install_state.h"
#include "server_list.h"
#include "utils.h"
#include "web_grab.h"

int web_whole(double v) {
  if (std::isnan(v)) return 0;
  if (v >= (double)INT_MAX) return INT_MAX;
  if (v <= (double)INT_MIN) return INT_MIN;
  return (int)v;  // truncation toward zero
}

// A one-placeholder text in the form chosen for n (translated where it is written), filled with n.
static std::string counted(int n, const std::string& form) {
  return UTL_string_sub(form, std::to_string(n));
}

std::string rate_str(float r) {
  int n = web_whole(r);
  return counted(n, UTL_translate_plural(n, "%1:rate% kilobyte/second", "%1:rate% kilobytes/second"));
}

std::string time_str(float t) {
  // A NaN fails both comparisons and lands in the hours row, as the table reads.
  if (t < 120) {
    int n = web_whole(t);
    return counted(n, UTL_translate_plural(n, "%1:seconds% second", "%1:seconds% seconds"));
  }
  if (t < 7200) {
    int n = web_whole(t / 60.0);
    return counted(n, UTL_translate_plural(n, "%1:minutes% minute", "%1:minutes% minutes"));
  }
  int n = web_whole(t / 3600.0);
  return counted(n, UTL_translate_plural(n, "%1:hours% hour", "%1:hours% hours"));
}

std::string web_time_left(float remaining_kb, float kb_per_second) {
  if (!(remaining_kb > 0)) return time_str(0);
  float t = remaining_kb / kb_per_second;
  if (!(kb_per_second > 0) || !std::isfinite(t)) return UTL_translate_string("an unknown time");
  return time_str(t);
}

static float non_negative(float v) { return v > 0 ? v : 0; }

static float clamp01(float v) {
  if (std::isnan(v)) return 0;
  return v < 0 ? 0 : (v > 1 ? 1 : v);
}

float web_fraction(float done, float need) {
  if (!(need > 0)) return 1;  // nothing to install: the update is complete
  return clamp01(done / need);
}

float web_smooth(float previous, float target, float dt) {
  previous = clamp01(previous);
  float k = 5.0f * dt;
  float v = (1.0f - k) * previous + k * clamp01(target);
  if (!std::isfinite(v)) return previous;
  return clamp01(v);
}

// --- Texts of the web steps ---------------------------------------------------------------

int web_directory_percent() {
  http.make_stream_if_needed(1);
  down_class* c = http.connection(1);
  if (!c) return 0;
  if (c->content_length < 0) return -1;
  if (c->content_length == 0) return 0;
  return web_whole((double)c->received * 100.0 / (double)c->content_length);
}

std::string web_directory_progress_text(int p) {
  if (p == -1)
    return UTL_translate_string(
        "I am checking the net for the latest version of Vantrel 9 right now, and I am "
        "connecting to the server...");
  return UTL_string_sub(UTL_translate_string("I am checking the net for the latest version of "
                                             "Vantrel 9 right now, and I am %1:progress%% done "
                                             "checking."),
                        std::to_string(p));
}

// The sentence ends the message itself: a message's own full stop would make two.
static std::string without_final_stop(const std::string& message) {
  if (!message.empty() && message.back() == '.') return message.substr(0, message.size() - 1);
  return message;
}

std::string web_action_text() {
  switch (stg.file_action) {
    case 0:
      return UTL_string_sub(
          UTL_translate_string("Deleting %1:file% because that file is no longer needed!"),
          crnt_file_name);
    case 1:
      return UTL_string_sub(UTL_translate_string("Downloading and installing %1:file%, currently "
                                                 "%2:progress%% done with that file."),
                            crnt_file_name,
                            // A file whose length is not known yet has done nothing, not less.
                            std::to_string(std::max(0, web_whole(stg.file_progress * 100.0f))));
    case 2:
      return UTL_string_sub(
          UTL_translate_string("Skipping %1:file% because it is already installed."),
          crnt_file_name);
    case 3:
      return UTL_string_sub(UTL_translate_string("Skipping %1:file% because you don't need it."),
                            crnt_file_name);
    default:
      return std::string();
  }
}

// The pass's rate and time left are told only once it has run this long (frame-clock seconds):
// before, the bytes of its first moments, while the connections open, would make the rate far
// too low and the time left hours for an install of minutes.
static const float kRateSeconds = 3;

std::string web_install_body(float now) {
  float downloaded = next.finished_download + next.progress_sum;
  float since = now - next.time_stamp;
  bool measured = since >= kRateSeconds;
  float elapsed = since >= 1 ? since : 1;
  float remaining = stg.size_sum_1 - downloaded;
  if (!(remaining > 0)) remaining = 0;
  // A rate is never below zero, whatever the sums hold.
  float rate = non_negative(downloaded / elapsed);
  int n = (int)servers.size();
  // Once measured, nothing left to download is 0 seconds whatever the rate; else the time left
  // needs a rate of a whole kilobyte a second at least, which the summary can tell as one.
  // A time left at the pass's rate while nothing arrives (every request unanswered, every
  // mirror paused) would tell minutes for an install that is not moving.
  bool delivering = remaining == 0 || !next.unpacking.empty();
  for (const next_class::stream_info& st : next.streams) delivering = delivering || st.delivering;
  std::string body;
  if (measured && delivering && (remaining == 0 || rate >= 1))
    body = UTL_string_sub(
        UTL_translate_plural(n,
                             "About %1:time% left in the install, downloading at %2:rate% with "
                             "%3:number% download stream.",
                             "About %1:time% left in the install, downloading at %2:rate% with "
                             "%3:number% simultaneous servers."),
        web_time_left(remaining, rate), rate_str(rate), std::to_string(n));
  else
    body = UTL_translate_string("The time left in the install is not known yet.");
  const int count = (int)sim_info.size();
  for (int i = 0; i < n; ++i) {
    const std::string& host = servers[i].host;
    if (i >= (int)next.streams.size()) {
      body += UTL_string_sub(UTL_translate_string("\n\n%1:server% is finished."), host);
      continue;
    }
    const next_class::stream_info& st = next.streams[i];
    if (now < st.wait_until) {
      int s = web_whole(st.wait_until - now);
      if (s < 0) s = 0;
      body += UTL_string_sub(
          UTL_translate_plural(s, "\n\n%1:server%: %2:errormessage%.  Will retry in %3:seconds% second.",
                               "\n\n%1:server%: %2:errormessage%.  Will retry in %3:seconds% seconds."),
          host, without_final_stop(st.status_text), std::to_string(s));
    } else if (st.entry_index >= count) {
      body += UTL_string_sub(UTL_translate_string("\n\n%1:server% is finished."), host);
    } else if (st.waits_for_room) {
      body += UTL_string_sub(
          UTL_translate_string("\n\n%1:server% is waiting for room in the temporary folder."), host);
    } else {
      // As the summary, a mirror's rate is told once measured and of a kilobyte a second at
      // least, and only while it delivers: one that has sent nothing yet (or nothing lately) is
      // at its download, not downloading at its earlier files' rate.
      float own = non_negative((st.progress + st.finished) / elapsed);
      if (measured && own >= 1 && st.delivering)
        body += UTL_string_sub(UTL_translate_string("\n\nDownloading at %1:rate% from %2:server%."),
                               rate_str(own), host);
      else
        body += UTL_string_sub(UTL_translate_string("\n\nDownloading from %1:server%."), host);
    }
  }
  return body;
}

float web_streams_idle_until(float now) {
  const int count = (int)sim_info.size();
  if (next.streams.size() < servers.size()) return -1;  // a stream not started yet
  if (!next.unpacking.empty()) return -1;  // a result to collect as soon as it is in
  bool nothing_left = next.retry_list.empty() && next.next_entry >= count;
  float until = -1;
  for (const next_class::stream_info& st : next.streams) {
    if (now < st.wait_until) {
      // Its countdown ("Will retry in N seconds", N truncated) steps down once a second.
      float left = st.wait_until - now;
      float step = left - std::floor(left);
      float change = now + (step > 0 ? step : 1.0f);
      if (until < 0 || change < until) until = change;
    } else if (!(st.entry_index >= count && nothing_left)) {
      return -1;
    }
  }
  return until;
}

std::string web_unreachable_text() {
  // A cause on this computer is told as one at once: no server is to blame, and waiting for
  // the network would not mend it.
  if (web_retry.failures > 0 && web_retry.local)
    return UTL_string_sub(UTL_translate_string("I cannot save the downloaded information in the "
                                               "temporary folder %1:folder% right now "
                                               "(%2:error%). I will keep trying."),
                          temp_path, web_retry.last_error);
  if (!web_servers_unreachable()) return std::string();
  return UTL_string_sub(UTL_translate_string("The Corvell Research servers cannot be reached right "
                                             "now (%1:error%). I will keep trying."),
                        web_retry.last_error);
}

int web_nothing_to_update() { return stg.num_to_install == 0 && stg.num_to_delete == 0; }

// --- Rules of the web steps -----------------------------------------------------------------

std::string web_path_copy() {
  if (cmd_line_path.empty()) return std::string();
  std::string p = cmd_line_path;
  if (p.back() != '/') p += '/';
  std::string kept = dest_dir_path;
  dest_dir_path = p;
  int ok = path_is_to_a_sim();
  dest_dir_path = kept;
  if (ok) return p;
  xer << "The -path folder " << p << " holds no installed copy of Vantrel; a copy is picked instead.\n";
  return std::string();
}

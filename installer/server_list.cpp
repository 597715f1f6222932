// The update servers' list, the web-flow server options and the directory download.
#include "server_list.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include "FILE_compress.h"
#include "FILE_errors.h"
#include "FILE_ops.h"
#include "UTL_log.h"
#include "UTL_cmdline.h"
#include "UTL_translate.h"
#include "scan_dvd.h"
#include "hl_alert.h"
#include "hl_math.h"
#include "hl_types.h"
#include "http.h"
#include "install_state.h"
#include "ins_tasks.h"
#include "utils.h"
#include "web_grab.h"
#include "xmap.h"
#include "xtim.h"

const char* const kServerListHost = "updates.vantrel.example";

std::string server_list_local_path() { return temp_path + "serverlist9.txt"; }
std::string directory_zip_local_path() { return temp_path + "directory.txt.zip"; }
std::string directory_local_path() { return temp_path + "directory.txt"; }

// --- Reading the list ---------------------------------------------------------------------------

namespace {

// Servers left out because the list was full, since the last report of them.
int dropped_servers = 0;

// Appends a server unless its host or path cannot be requested or the list is full.
bool add_server(const server_t& s, const char* source) {
  if (!http_class::net_host_ok(s.host) || !http_class::net_path_ok(s.path)) {
    xer << "Server list: " << source << " refused, its host or path cannot be requested: \""
        << UTL_log_text(s.host) << "\" \"" << UTL_log_text(s.path) << "\"\n";
    return false;
  }
  if ((int)servers.size() >= kMaxServers) {
    dropped_servers++;
    return false;
  }
  servers.push_back(s);
  return true;
}

// One line for all the servers a list or the options named beyond the cap.
void report_dropped(const char* source) {
  if (dropped_servers > 0)
    xer << "Server list: " << dropped_servers << " " << source
        << " servers ignored, the list already holds " << kMaxServers << " servers\n";
  dropped_servers = 0;
}

void set_install_name(const std::string& name, const char* source) {
  if (!folder_name_ok(name)) {
    xer << "Server list: " << source << " refused, it cannot be a folder name: \""
        << UTL_log_text(name) << "\"\n";
    return;
  }
  install_name = name;
}

}  // namespace

static int read_records(const char* p, const char* end, int beta, std::string& address);

int read_server_records(const char* p, const char* end, int beta, std::string& address) {
  dropped_servers = 0;
  int r = read_records(p, end, beta, address);
  report_dropped("SERVER");
  return r;
}

static int read_records(const char* p, const char* end, int beta, std::string& address) {
  record_cursor r{p, end};
  r.skip_blanks_and_line_ends();
  while (!r.at_end()) {
    if (r.keyword("BETA")) {
      std::string name = r.rest_of_line();
      if (beta) set_install_name(name, "BETA");
    } else if (r.keyword("FINAL")) {
      std::string name = r.rest_of_line();
      if (!beta) set_install_name(name, "FINAL");
    } else if (r.keyword("INS_VERSION", true)) {
      int version = 0;
      bool number = r.int_saturating(&version);
      std::string web = r.word();
      r.word();
      r.skip_line();
      if (!number) {
        xer << "Server list: INS_VERSION without a number is ignored\n";
      } else if (version > kInstallerVersion) {
        address = web;
        return 1;
      }
    } else if (r.keyword("SERVER")) {
      server_t s;
      s.host = r.rest_of_line();
      std::string path = r.next_line();
      s.name = r.next_line();
      s.path = path + install_name + "/";
      add_server(s, "SERVER");
    } else if (r.keyword("ENDOFLIST")) {
      return 0;
    } else {
      r.skip_line();
    }
    r.skip_blanks_and_line_ends();
  }
  return 0;
}

// --- The options --------------------------------------------------------------------------------

// The server an option names: host up to the first "/", the path from there.
static bool server_from_option(const std::string& value, const char* option, server_t& out) {
  size_t slash = value.find('/');
  if (slash == std::string::npos) {
    xer << "Server list: " << option << "=" << UTL_log_text(value)
        << " refused, it needs a host and a path (host/path)\n";
    return false;
  }
  out.host = value.substr(0, slash);
  out.path = value.substr(slash) + install_name + "/";
  out.name = value;
  if (!http_class::net_host_ok(out.host) || !http_class::net_path_ok(out.path)) {
    xer << "Server list: " << option << "=" << UTL_log_text(value)
        << " refused, its host or path cannot be requested\n";
    return false;
  }
  return true;
}

// The value as atoi reads it (leading blanks, a sign, digits up to the first other character),
// saturating instead of overflowing.
static long long option_count(const std::string& v) {
  size_t i = 0;
  while (i < v.size() && (v[i] == ' ' || (v[i] >= '\t' && v[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < v.size() && (v[i] == '-' || v[i] == '+')) negative = v[i++] == '-';
  long long n = 0;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i)
    if (n < INT_MAX) n = n * 10 + (v[i] - '0');
  return negative ? -n : n;
}

void apply_server_options() {
  dropped_servers = 0;
  if (cmdline.has_option("--install_name"))
    set_install_name(cmdline.get_option("--install_name"), "--install_name");
  if (cmdline.has_option("--server")) {
    server_t s;
    if (server_from_option(cmdline.get_option("--server"), "--server", s)) {
      servers.clear();
      add_server(s, "--server");
    }
  }
  if (cmdline.has_option("--add_server")) {
    server_t s;
    if (server_from_option(cmdline.get_option("--add_server"), "--add_server", s))
      add_server(s, "--add_server");
  }
  if (cmdline.has_option("--server_clone")) {
    long long n = option_count(cmdline.get_option("--server_clone"));
    if (n > 0 && servers.empty()) xer << "Server list: --server_clone with no server to copy\n";
    for (long long i = 0; i < n && !servers.empty(); ++i)
      if (!add_server(servers.front(), "--server_clone")) break;
  }
  report_dropped("option");
}

// --- The download -------------------------------------------------------------------------------

// True when the view begins with the list's own header (the framework header with a version
// of digits and the type word "SERVERS") whatever its version: only such a file is a list of
// another format. A login page, a proxy's error page or an empty answer is not.
static bool has_list_header(const xmap_class& view) {
  const char* p = view.begin;
  const char* end = view.end;
  if (end - p >= 3 && (unsigned char)p[0] == 0xEF && (unsigned char)p[1] == 0xBB &&
      (unsigned char)p[2] == 0xBF)
    p += 3;
  if (p >= end || (*p != 'I' && *p != 'A')) return false;
  record_cursor r{p + 1, end};
  r.next_record();
  int version = 0;
  if (!r.int_saturating(&version)) return false;
  r.next_record();
  return r.keyword("SERVERS");
}

// The list has arrived on slot 0: read it, then apply the options. False when the answer is
// not a server list at all (the attempt failed).
static bool read_downloaded_list() {
  std::string local = server_list_local_path();
  xmap_class view(local);
  static const int versions[] = {820, 0};
  if (!view.is_open() || view.check_file(xmap_form_text, versions, "SERVERS", nullptr) != 820) {
    bool other_format = view.is_open() && has_list_header(view);
    view.close();
    if (!other_format) return false;
    new_format(local);
    return true;
  }
  std::string address;
  if (read_server_records(view.cursor, view.end, stg.get_beta, address) == 1) {
    view.close();
    new_installer(address);
    return true;
  }
  apply_server_options();
  xer << "Server list read: " << servers.size() << " servers, install name "
      << UTL_log_text(install_name) << "\n";
  return true;
}

// --- Retries ------------------------------------------------------------------------------------

web_retry_t web_retry;
float web_retry_max_seconds = 60;

void web_retry_reset() { web_retry = web_retry_t(); }

bool web_servers_unreachable() { return web_retry.failures >= kUnreachableAfter; }

static bool web_retry_waiting() { return xtim.run_time < web_retry.next_attempt; }

float web_retry_due() {
  bool waits = servers.empty() || (stg.dir_state == dir_none);
  return waits && web_retry_waiting() ? web_retry.next_attempt : -1.0f;
}

// An attempt failed: one log line, and the pause before the next one doubles up to the cap.
// `shown` (when not empty) is what the page says instead of the log's English words; `local`
// when the cause lay on this computer (the temporary folder), not with the server.
static void web_retry_failed(const char* what, const std::string& why,
                             const std::string& shown = std::string(), bool local = false) {
  web_retry.failures++;
  web_retry.last_error = shown.empty() ? why : shown;
  web_retry.local = local;
  float pause = web_retry_max_seconds;
  if (web_retry.failures <= 30) {
    float doubled = (float)(1u << (web_retry.failures - 1));
    if (doubled < pause) pause = doubled;
  }
  web_retry.next_attempt = xtim.run_time + pause;
  xer << what << ": attempt " << web_retry.failures << " failed (" << UTL_log_text(why)
      << "); next attempt in " << (int)pause << " seconds\n";
}

// After a server failed an attempt, the next one goes to another server, drawn at random among
// the others: a mirror that answers with a login page or a damaged archive would fail every
// attempt alike. With one server, that one is asked again.
static void switch_server() {
  int n = (int)servers.size();
  if (n <= 1) {
    stg.server_index = 0;
    return;
  }
  int pick = int_rand(0, n - 2);
  if (pick >= stg.server_index) ++pick;
  stg.server_index = pick;
}

void UTL_download_directory() {
  std::string zip_path = directory_zip_local_path();
  if (servers.empty()) {
    if (web_retry_waiting()) return;
    int r = http.net_check(0, kServerListHost, "/serverlist9.txt", server_list_local_path());
    if (r == 2) {
      web_retry_failed("Server list", http.last_error(0), std::string(),
                       http.local_file_error(0) != 0);
    } else if (r == 1) {
      if (!read_downloaded_list()) {
        // A captive portal's login page, a proxy's error page, an empty answer: the network
        // is not through yet, which another attempt may find mended.
        web_retry_failed("Server list", "the answer is not a server list",
                         UTL_translate_string("the answer is not a server list"));
        return;
      }
      if (app_done) return;
      if (servers.empty())
        web_retry_failed("Server list", "the server list names no server");
      else
        web_retry_reset();
    }
    return;
  }
  if (stg.server_index < 0 || stg.server_index >= (int)servers.size()) stg.server_index = 0;
  switch (stg.dir_state) {
    case dir_none: {
      if (web_retry_waiting()) break;
      const server_t& s = servers[stg.server_index];
      int r = http.net_check(1, s.host, s.path + "directory.txt.zip", zip_path);
      if (r == 2) {
        // The archive could not be written into the temporary folder: no server is to blame,
        // and the same one is asked again once the pause is over.
        bool local = http.local_file_error(1) != 0;
        web_retry_failed("Directory", http.last_error(1), std::string(), local);
        if (!local) switch_server();
      } else if (r == 1) {
        int e = unpack_directory_file(zip_path, temp_path);
        // The system's error behind a failed unpack (no space...) is read on this thread, now.
        int system_error = e ? archive_failure_errno(e) : 0;
        delete_file(zip_path);
        if (e == 0) {
          web_retry_reset();
          stg.dir_state = dir_downloaded;
        } else {
          // A failed attempt like any other: it backs off, and the page says why once the
          // servers count as unreachable. A login page or a proxy's error page in place of the
          // archive fails every attempt alike, so each cause gets one notice, not one a try,
          // and the next attempt goes to another server. A write that failed in the temporary
          // folder (no space) is not the server's doing.
          bool local = system_error != 0 && e != EFBIG;
          // The page names a local cause in the system's words, as a failed write of a download.
          web_retry_failed("Directory", error_str(e),
                           local ? std::string(strerror(system_error)) : std::string(), local);
          if (!local) switch_server();
          if (web_retry.told.insert(e).second)
            MACIBM_alert(0, UTL_translate_string("The installer cannot extract a file."),
                         UTL_string_sub(UTL_translate_string("Error: %1:message%."), error_str(e)),
                         UTL_string_sub(UTL_translate_string("Compressed File  %1:file%."), zip_path),
                         UTL_string_sub(UTL_translate_string("Destination Path: %1:file%."), temp_path),
                         t_notice);
        }
      }
      break;
    }
    case dir_downloaded:
      // The checksum pool's tasks write into sim_info's entries: stop it before the model is
      // read again.
      checksum_directory_kill();
      stg.dir_state = read_directory(directory_local_path(), "");
      break;
    default:
      break;
  }
}

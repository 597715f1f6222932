// The update servers' list, the web-flow server options and the directory download.
#include "server_list.h"

#include <climits>

#include "FILE_errors.h"
#include "FILE_ops.h"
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

const char* const kServerListHost = "updates.vantrel.example";

std::string server_list_local_path() { return temp_path + "serverlist9.txt"; }
std::string directory_zip_local_path() { return temp_path + "directory.txt.zip"; }
std::string directory_local_path() { return temp_path + "directory.txt"; }

// --- Reading the list ---------------------------------------------------------------------------

namespace {

// Appends a server unless its host or path cannot be requested or the list is full.
bool add_server(const server_t& s, const char* source) {
  if (!http_class::net_host_ok(s.host) || !http_class::net_path_ok(s.path)) {
    xer << "Server list: " << source << " refused, its host or path cannot be requested: \""
        << s.host << "\" \"" << s.path << "\"\n";
    return false;
  }
  if ((int)servers.size() >= kMaxServers) {
    xer << "Server list: " << source << " " << s.host << " ignored, the list already holds "
        << kMaxServers << " servers\n";
    return false;
  }
  servers.push_back(s);
  return true;
}

void set_install_name(const std::string& name, const char* source) {
  if (!folder_name_ok(name)) {
    xer << "Server list: " << source << " refused, it cannot be a folder name: \"" << name
        << "\"\n";
    return;
  }
  install_name = name;
}

}  // namespace

int read_server_records(const char* p, const char* end, int beta, std::string& address) {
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
    xer << "Server list: " << option << "=" << value
        << " refused, it needs a host and a path (host/path)\n";
    return false;
  }
  out.host = value.substr(0, slash);
  out.path = value.substr(slash) + install_name + "/";
  out.name = value;
  if (!http_class::net_host_ok(out.host) || !http_class::net_path_ok(out.path)) {
    xer << "Server list: " << option << "=" << value << " refused, its host or path cannot be requested\n";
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
}

// --- The download -------------------------------------------------------------------------------

// The list has arrived on slot 0: read it, then apply the options.
static void read_downloaded_list() {
  std::string local = server_list_local_path();
  xmap_class view(local);
  static const int versions[] = {820, 0};
  if (!view.is_open() || view.check_file(xmap_form_text, versions, "SERVERS", nullptr) != 820) {
    view.close();
    new_format(local);
    return;
  }
  std::string address;
  if (read_server_records(view.cursor, view.end, stg.get_beta, address) == 1) {
    view.close();
    new_installer(address);
    return;
  }
  apply_server_options();
  xer << "Server list read: " << servers.size() << " servers, install name " << install_name
      << "\n";
}

void UTL_download_directory() {
  std::string zip_path = directory_zip_local_path();
  if (servers.empty()) {
    int r = http.net_check(0, kServerListHost, "/serverlist9.txt", server_list_local_path());
    if (r == 1) read_downloaded_list();
    return;
  }
  if (stg.server_index < 0 || stg.server_index >= (int)servers.size()) stg.server_index = 0;
  switch (stg.dir_state) {
    case 0: {
      const server_t& s = servers[stg.server_index];
      int r = http.net_check(1, s.host, s.path + "directory.txt.zip", zip_path);
      if (r == 2) {
        stg.server_index = int_rand(0, (int)servers.size() - 1);
      } else if (r == 1) {
        int e = unpack_directory_file(zip_path, temp_path);
        delete_file(zip_path);
        if (e == 0) {
          stg.dir_state = 1;
        } else {
          MACIBM_alert(0, UTL_translate_string("The installer cannot extract a file."),
                       UTL_string_sub(UTL_translate_string("Error: %1:message%."), error_str(e)),
                       UTL_string_sub(UTL_translate_string("Compressed File  %1:file%."), zip_path),
                       UTL_string_sub(UTL_translate_string("Destination Path: %1:file%."), temp_path),
                       t_notice);
        }
      }
      break;
    }
    case 1:
      // The checksum pool's tasks write into sim_info's entries: stop it before the model is
      // read again.
      checksum_directory_kill();
      stg.dir_state = read_directory(directory_local_path(), "");
      break;
    default:
      break;
  }
}

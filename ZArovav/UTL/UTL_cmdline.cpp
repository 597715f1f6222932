#include "UTL_cmdline.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "cmnd.h"
#include "hl_types.h"

UTL_cmdline cmdline;

void UTL_cmdline::store(const std::string& key, const std::string& value) {
  // Items come from outside: a line end inside one must not forge a log line.
  if (opts_.count(key))
    xer << "WARNING: command line option " << UTL_log_text(key) << "=" << UTL_log_text(value)
        << "used twice." << "\n";
  opts_[key] = value;
  xer << "     '" << UTL_log_text(key);
  if (!value.empty()) xer << "'='" << UTL_log_text(value);
  xer << "'" << "\n";
}

void UTL_cmdline::add_item(const std::string& item) {
  size_t eq = item.find('=');
  if (eq == std::string::npos) store(item, "");
  else store(item.substr(0, eq), item.substr(eq + 1));
}

void UTL_cmdline::init_unix(int argc, const char** argv) {
  for (int i = 1; i < argc; ++i) add_item(argv[i]);
  init_common();
}

int UTL_cmdline::init_win(const char* line) {
  const char* p = line;
  while (p && *p) {
    while (*p && isspace((unsigned char)*p)) ++p;
    if (!*p) break;
    std::string key, value;
    while (*p && !isspace((unsigned char)*p) && *p != '=') key += *p++;
    if (*p == '=') {
      ++p;
      while (*p && !isspace((unsigned char)*p)) value += *p++;
    }
    if (!key.empty()) store(key, value);
  }
  return init_common();
}

int UTL_cmdline::has_option(const char* key) const { return opts_.count(key) ? 1 : 0; }

std::string UTL_cmdline::get_option(const char* key) const {
  auto it = opts_.find(key);
  return it == opts_.end() ? std::string() : it->second;
}

// The installer's own version text (not the framework's version_string).
static const char* const installer_version = "Vantrel DVD Installer 2.06r1";

// Ends the run after a printing option: everything printed reaches the terminal or pipe first.
[[noreturn]] static void finish_printing() {
  std::fflush(stdout);
  xer.flush();
  std::exit(0);
}

int UTL_cmdline::init_common() {
  if (has_option("--cmnds")) {
    std::string which = get_option("--cmnds");
    if (which == "all") {
      for (int i = 0; i < cmnd.count(); ++i)
        std::printf("%-50s %s\n", cmnd.paths[i].c_str(), cmnd.descriptions[i].c_str());
    } else {
      std::vector<std::string> entries;
      cmnd.get_cmds_in_path(which, entries);
      std::sort(entries.begin(), entries.end());  // std::string compares bytes
      for (const std::string& e : entries) std::printf("%s\n", e.c_str());
    }
    finish_printing();
  }
  if (has_option("--version")) {
    std::printf("%s\n", installer_version);
    finish_printing();
  }
  if (has_option("-h") || has_option("--help")) {
    std::printf("%s\n", UTL_help_text);
    finish_printing();
  }
  return 0;
}

void UTL_cmdline::set_datarefs() {
  static const std::string prefix = "--dref:";
  for (const auto& kv : opts_) {
    const std::string& key = kv.first;
    if (key.size() <= prefix.size() || key.compare(0, prefix.size(), prefix) != 0) continue;
    // The simulator's data references do not exist here: the reference is made and dropped.
    data_ref ref(key.c_str() + prefix.size());
    (void)ref;
  }
}

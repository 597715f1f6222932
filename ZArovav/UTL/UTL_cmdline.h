#pragma once
// The options of this run, parsed once at start-up into `cmdline`: key -> value.
// Filled on the main thread before any other thread exists; read-only afterwards.
#include <map>
#include <string>

class UTL_cmdline {
 public:
  // Parses argv[1..argc-1], logging each item, then runs init_common().
  void init_unix(int argc, const char** argv);
  // Parses one command-line string (no quoting), then runs init_common().
  int init_win(const char* line);
  // Handles "--cmnds", "--version", "-h"/"--help": prints and exits 0; else returns 0.
  int init_common();
  // 1 when an item had exactly this key (with or without a value).
  int has_option(const char* key) const;
  // The value of key; empty when absent or given without a value.
  std::string get_option(const char* key) const;
  // Applies the "--dref:" options (which change nothing in this program).
  void set_datarefs();

  // Parses one item (split at the first '='), warns on a repeat and logs it.
  void add_item(const std::string& item);
  void clear() { opts_.clear(); }
  const std::map<std::string, std::string>& options() const { return opts_; }

 private:
  void store(const std::string& key, const std::string& value);
  std::map<std::string, std::string> opts_;
};

extern UTL_cmdline cmdline;

// The help text printed by "--help" and "-h".
extern const char* const UTL_help_text;

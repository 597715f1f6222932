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
  // The printing options, first match wins: "--cmnds" (=all: every command of the registry
  // `cmnd` with its description; else the sorted next level below the value as a path),
  // "--version", "-h"/"--help". Each prints on standard output and exits the process with 0;
  // without them returns 0.
  int init_common();
  // 1 when an item had exactly this key (with or without a value).
  int has_option(const char* key) const;
  // The value of key; empty when absent or given without a value.
  std::string get_option(const char* key) const;
  // Makes a data_ref for every "--dref:<name>" key (in key order; the bare prefix is skipped).
  // Data references hold nothing in this program, so this changes nothing.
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

// The help text printed by "--help" and "-h" (117 lines, each ending in a line feed).
extern const char* const UTL_help_text;

#pragma once
// The registry of named commands. A command is a slash-separated path ("sim/general/left")
// numbered by its index; number 0, "sim/none/none", is what every failed lookup gives. Filled
// with the built-in commands at static initialisation; nothing here executes a command.
// Main thread only; no locks.
#include <map>
#include <string>
#include <vector>

// One built-in command: enum name, path, description, kind (2 or 3, stored and never read),
// default virtual key (0 none) and default modifier flags (1 Shift, 4 Control).
struct default_command_t {
  const char* enum_name;
  const char* path;
  const char* description;
  int kind;
  int key;
  int flags;
};
const int default_command_count = 28;
extern const default_command_t default_commands[default_command_count];

class cmnd_class {
 public:
  cmnd_class();

  // The number stored for name as an alias; else the first command whose path equals name
  // (case-sensitive); else 0.
  int get_cmnd_by_name(const std::string& name) const;
  // Stores number for name, replacing an earlier alias of that name. A number that names no
  // command of the registry is not stored (an earlier alias of that name stays).
  void alias_cmd(const std::string& name, int number);
  // Appends a command (enum name "DYNAMIC", kind 2) and returns its number. A path already
  // present is added again; lookups find the first.
  int add_cmd(const std::string& path, const std::string& description);
  // 1 after replacing text by the longest common prefix of every path that starts with it;
  // 0 and text unchanged when none does.
  int tab_complete_cmnd(std::string& text) const;
  // out = the next level of the command tree below prefix: "general/" for a folder, "left" for a
  // command, each once, in the order of first appearance. Only paths longer than prefix count.
  void get_cmds_in_path(const std::string& prefix, std::vector<std::string>& out) const;
  // out = every path that contains each blank-separated word of filter, ignoring case; with no
  // words, every path.
  void get_cmnds_by_filter(const std::string& filter, std::vector<std::string>& out) const;

  // The parallel per-command lists, indexed by command number.
  int count() const { return (int)paths.size(); }
  std::vector<std::string> enum_names;
  std::vector<std::string> paths;
  std::vector<std::string> descriptions;
  std::vector<int> kinds;
  std::map<std::string, int> aliases;
};

extern cmnd_class cmnd;

// A plug-in data reference: a handle on a named value of the simulator. This program has no
// simulator values, so it holds nothing and its constructors do nothing.
class data_ref {
 public:
  data_ref() {}
  explicit data_ref(const char* name) {}
  data_ref(const data_ref&) {}
};

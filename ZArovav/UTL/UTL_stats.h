#pragma once
// Debugging hooks: statistics (named floats registered by kind), remote commands (named
// callbacks with an id) and the profiler entry points. No front-end exists in this program, so
// statistics are used only by their owners and no remote command is ever invoked.
//
// Both kinds of object are globals made during static initialisation, in any order relative to
// this unit: they wait on plain linked lists (constant-initialised) until start-up switches the
// registry on. Main thread only; nothing locks.
#include <map>
#include <set>

// Groups statistics; kinds 0, 2 and 4 are used.
typedef int UTL_stat_type;

class UTL_stat {
 public:
  // Stands for its own value, which starts at start.
  UTL_stat(const char* name, UTL_stat_type kind, float start);
  // Stands for an outside float; the own value is not set.
  UTL_stat(float* target, const char* name, UTL_stat_type kind);
  ~UTL_stat() {}  // stays registered
  UTL_stat(const UTL_stat&) = delete;
  UTL_stat& operator=(const UTL_stat&) = delete;

  // Registers every statistic made so far; later ones register at once. Start-up, once, before
  // the remote commands and the profiler.
  static void init_stats();
  // Enters this statistic under its kind (held once however often it is entered).
  void publish();
  // Sets the own value of every statistic registered under kind to 0.
  static void reset_stats(UTL_stat_type kind);

  // The registry: kind -> statistics registered under it (empty until init_stats).
  static const std::map<UTL_stat_type, std::set<UTL_stat*>>& registered();
  static int is_initialized();

  float value;
  UTL_stat_type kind;
  UTL_stat* next_waiting;
  float* value_ptr;
  const char* name;  // not copied

 private:
  void enroll();
};

class UTL_remote_cmd {
 public:
  // Takes the next free id (the first command made gets 1) and goes to the head of the list.
  UTL_remote_cmd(const char* name, void (*callback)());
  ~UTL_remote_cmd() {}  // stays in the list
  UTL_remote_cmd(const UTL_remote_cmd&) = delete;
  UTL_remote_cmd& operator=(const UTL_remote_cmd&) = delete;

  // Calls the callback of the first command with this id; nothing when no command has it.
  static void invoke(void* arg, int id);
  void publish() {}
  // Marks the commands initialised and publishes each (which does nothing). Start-up, once.
  static void init_remote_cmds();

  UTL_remote_cmd* next;
  void (*callback)();
  const char* name;  // not copied
  int id;

  static UTL_remote_cmd* cmd_list;  // newest first
  static int free_id;
  static int inited;
};

// Profiler entry points; they do nothing.
void UTL_profiler_init();
void UTL_profiler_start(const char* name);
void UTL_profiler_stop();

/*
 * Keeps a registry of statistics grouped by kind, plus a linked list of remote commands with
 * increasing ids. A statistic constructed before init_stats is pushed onto the waiting list
 * through next_waiting. init_stats moves that list into the map and sets stat_initialized; after
 * that, enroll inserts straight into the map. Remote commands link themselves at the head of
 * cmd_list as they are constructed, and invoke finds them by id. The profiler entry points do
 * nothing.
 */
#include "UTL_stats.h"

// Plain words: zero before any dynamic initialisation, whatever unit registers first.
static UTL_stat* waiting = nullptr;
// Zero until init_stats, so every statistic constructed during static initialisation takes the
// waiting branch of enroll.
static int stat_initialized = 0;

// Built on first use, so that a statistic registered during static initialisation never finds
// the map unbuilt.
static std::map<UTL_stat_type, std::set<UTL_stat*>>& all_stats() {
  static std::map<UTL_stat_type, std::set<UTL_stat*>>* m =
      new std::map<UTL_stat_type, std::set<UTL_stat*>>;  // lives to the end of the run
  return *m;
}

void UTL_stat::enroll() {
  if (!stat_initialized) {
    // Pushes at the head, so init_stats inserts the newest first; the order does not matter
    // because each one lands in a set.
    next_waiting = waiting;
    waiting = this;
  } else {
    all_stats()[kind].insert(this);
  }
}

UTL_stat::UTL_stat(const char* n, UTL_stat_type k, float start)
    : value(start), kind(k), next_waiting(nullptr), value_ptr(&value), name(n) {
  enroll();
}

UTL_stat::UTL_stat(float* target, const char* n, UTL_stat_type k)
    : value(0.0f), kind(k), next_waiting(nullptr), value_ptr(target), name(n) {
  enroll();
}

void UTL_stat::init_stats() {
  // The waiting list is walked but not cleared, so a repeated call inserts the same pointers again
  // and the sets keep one copy of each.
  for (UTL_stat* s = waiting; s; s = s->next_waiting) all_stats()[s->kind].insert(s);
  stat_initialized = 1;
}

void UTL_stat::publish() { all_stats()[kind].insert(this); }

void UTL_stat::reset_stats(UTL_stat_type kind) {
  auto it = all_stats().find(kind);
  if (it == all_stats().end()) return;
  for (UTL_stat* s : it->second) s->value = 0.0f;
}

const std::map<UTL_stat_type, std::set<UTL_stat*>>& UTL_stat::registered() { return all_stats(); }
int UTL_stat::is_initialized() { return stat_initialized; }

UTL_remote_cmd* UTL_remote_cmd::cmd_list = nullptr;
// With three commands constructed, the ids are 1, 2 and 3, and the head of cmd_list holds id 3.
int UTL_remote_cmd::free_id = 1;
int UTL_remote_cmd::inited = 0;

UTL_remote_cmd::UTL_remote_cmd(const char* n, void (*cb)())
    : next(cmd_list), callback(cb), name(n), id(free_id++) {
  cmd_list = this;
}

void UTL_remote_cmd::invoke(void* arg, int want) {
  for (UTL_remote_cmd* c = cmd_list; c; c = c->next) {
    if (c->id != want) continue;
    if (c->callback) c->callback();
    return;
  }
}

void UTL_remote_cmd::init_remote_cmds() {
  inited = 1;
  for (UTL_remote_cmd* c = cmd_list; c; c = c->next) c->publish();
}

void UTL_profiler_init() {}
void UTL_profiler_start(const char* name) {}
void UTL_profiler_stop() {}

/*
 * Keeps the single task queue in a file-static pointer and runs tasks by polling without waiting.
 * Before init or after shutdown, every call does nothing, returns 0 or drops the task.
 */
#include "UTL_runloop.h"

#include "UTL_message_queue.h"

static UTL_message_queue<UTL_runloop_task*>* s_runloop_q = nullptr;

void UTL_runloop_init() { s_runloop_q = new UTL_message_queue<UTL_runloop_task*>; }

void UTL_runloop_queue(UTL_runloop_task* task) {
  if (s_runloop_q) UTL_message_queue_write(s_runloop_q, task);
}

int UTL_runloop_run(int max) {
  int n = 0;
  if (!s_runloop_q) return 0;
  while (n < max) {
    UTL_runloop_task* t = UTL_message_queue_read(s_runloop_q, 0);
    if (!t) break;
    t->run_task();
    ++n;
  }
  return n;
}

int UTL_runloop_drain() {
  int n = 0;
  if (!s_runloop_q) return 0;
  // A queued null task also ends the drain, because the poll returns null for it too.
  while (UTL_runloop_task* t = UTL_message_queue_read(s_runloop_q, 0)) {
    t->run_task();
    ++n;
  }
  return n;
}

void UTL_runloop_shutdown() {
  if (!s_runloop_q) return;
  delete s_runloop_q;
  s_runloop_q = nullptr;
}

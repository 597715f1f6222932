#pragma once
// One framework-wide queue of tasks that any thread can hand over, to be run later one at a
// time by whichever thread calls UTL_runloop_run or UTL_runloop_drain. The thread layer creates
// it (THREAD_make_workers) and frees it (THREAD_shutdown).

class UTL_runloop_task {
 public:
  virtual ~UTL_runloop_task() {}
  // Runs the task on the thread that runs the loop; the result is ignored. The loop never
  // deletes a task: whoever queued it owns it.
  virtual int run_task() = 0;
};

// Creates the queue. Main thread, once.
void UTL_runloop_init();
// Appends a task. Any thread.
void UTL_runloop_queue(UTL_runloop_task* task);
// Runs at most max queued tasks on the calling thread, stopping at the first empty poll;
// returns how many ran.
int UTL_runloop_run(int max);
// Runs queued tasks until the queue is empty, tasks queued meanwhile included; returns how many.
int UTL_runloop_drain();
// Destroys the queue when it exists; tasks still in it are neither run nor deleted. Main thread.
void UTL_runloop_shutdown();

#pragma once
// A pool of a fixed number of plain worker threads that run long file jobs (checksums, archive
// copies, unpacking) off the main thread. One owning thread creates the pool, allocates every
// task, enqueues it, collects finished tasks by polling, reads each result and deletes the task.
// The pool never reports anything by itself and never deletes a task; an owner that sleeps
// between its polls may have the pool write an eventfd as tasks are retired (set_retire_wake).
//
// A worker that dies inside a task (a fatal alert ends its thread) loses that task: it never
// reaches the done queue. The waits notice such losses, and a stopped pool retires the tasks it
// will never run, so every drain, polling or blocking, ends.
#include <atomic>
#include <string>
#include <vector>

#include "UTL_message_queue.h"

class UTL_work_task {
 public:
  // The owner deletes a collected task through this interface.
  virtual ~UTL_work_task() {}
  // Runs the job on a worker thread. Must not draw, touch the UI or throw.
  virtual void do_it() = 0;
  // After collection: the result code (0 success) and the error text (empty when none).
  virtual int check_error(std::string& message) = 0;
  // Called on the thread that stops the pool, for a task retired without running because its
  // pool was stopped (stop_all at shutdown); check_error should then report the failure. By
  // default the task stays as it was.
  virtual void not_run() {}
};

class UTL_worker_threads {
 public:
  // Starts thread_count workers (0 starts none); the limit bounds outstanding tasks. Owner.
  // nice_step: how much lower than the creating thread the workers run. Pools of CPU-bound work
  // keep the default so frames stay quick; a single worker of a stage that mostly waits on its
  // disc may run at the owner's priority (0), so drawing never holds the whole chain up.
  UTL_worker_threads(int thread_count, int task_limit, int nice_step = worker_nice_step);
  // Lets the workers run every queued task, then stops and joins them. Tasks still in the done
  // queue are dropped, not deleted; only tasks lost with their worker are deleted here, since
  // no owner can ever get them back. Owner.
  ~UTL_worker_threads();
  UTL_worker_threads(const UTL_worker_threads&) = delete;
  UTL_worker_threads& operator=(const UTL_worker_threads&) = delete;

  // Hands a task to the pool (the limit is not checked: ask has_free_slot first). A stopped pool
  // retires the task at once without running it (not_run). Owner.
  void enqueue_task(UTL_work_task* task);
  // 1 while fewer tasks than the limit are outstanding. Owner.
  int has_free_slot();
  // Tasks handed to the pool and not yet collected (or written off as lost by a wait). Owner.
  int count_total_tasks();
  // A finished (or retired unrun) task, or null when none is waiting; never blocks. Tasks lost
  // with their worker are written off here too. The caller owns the result. Owner.
  UTL_work_task* check_retired_tasks();
  // The next finished task; null at once when nothing is outstanding, and null when every
  // outstanding task was lost with its worker or no worker is left to run it. Between polls it
  // shows pending worker errors on the main thread (a fatal one ends the program). Owner.
  UTL_work_task* wait_retired_tasks();

  // From now on every task retired (finished, retired unrun, or lost with its worker) adds 1 to
  // the eventfd wake_fd (-1: none, the default), so that the owner can sleep on it, beside its
  // other descriptors, instead of polling. The write comes after the task is in the done queue:
  // an owner that empties the descriptor before it collects misses no task. The descriptor must
  // stay open while the pool lives. Owner.
  void set_retire_wake(int wake_fd) { retire_wake_.store(wake_fd); }

  // Body of every worker.
  static void* thread_func(void* pool);
  // Called as a worker ends, normally or unwound inside a task (lost: that task, else null).
  static void worker_ended(UTL_worker_threads* pool, UTL_work_task* lost);

  // Stops every live pool's workers after their current task and joins them, so no worker
  // outlives the thread layer. Queued tasks are retired unrun (not_run, then the done queue), so
  // the owners' drains end. The pools stay valid for their owners. Main thread, at shutdown.
  static void stop_all();
  // 1 once a stop has queued its stop items (ahead of the queued tasks, for stop_all): from
  // then on a worker that ends its task takes no further queued one. Any thread.
  int stop_queued() const { return stop_queued_.load() ? 1 : 0; }

  // Poll interval of the waits, in milliseconds.
  static const int wait_poll_ms = 250;
  // How much lower than the thread that starts it a worker runs by default (nice steps).
  static const int worker_nice_step = 5;

 private:
  void stop_workers(int at_front);
  void retire_unrun(UTL_work_task* task);
  // Writes the retire wake, if the owner set one. Any thread.
  void wake_owner();

  UTL_message_queue<void*>* job_q_;
  UTL_message_queue<void*>* done_q_;
  int task_limit_;
  int nice_step_;
  int outstanding_;
  std::vector<unsigned long> h1_, h2_, h3_;
  // Workers still running, and tasks whose worker died inside them (not yet written off).
  std::atomic<int> live_workers_{0};
  std::atomic<int> lost_tasks_{0};
  // The lost tasks themselves: nobody can collect them, so the pool deletes them at the end.
  pthread_mutex_t lost_lock_;
  std::vector<UTL_work_task*> lost_list_;
  std::atomic<bool> stopped_{false};
  std::atomic<bool> stop_queued_{false};
  std::atomic<int> retire_wake_{-1};
};

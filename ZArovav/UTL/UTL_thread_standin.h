#pragma once
// STAND-IN: fixed worker pool and processor count, replaced by the threads/pools issue.
#include <string>

// One job of a fixed pool. The owner deletes it after collection.
class UTL_work_task {
 public:
  virtual ~UTL_work_task() {}
  // Runs the job on a pool thread.
  virtual void do_it() = 0;
  // Result code (0 success) and message. Owner thread, after collection.
  virtual int check_error(std::string& message) = 0;
};

struct UTL_message_queue;

// A fixed pool. Every member but the workers' loop is for the owning thread only.
class UTL_worker_threads {
 public:
  UTL_worker_threads(int thread_count, int task_limit);
  // Lets every queued task run, then joins the threads; uncollected tasks are not deleted.
  ~UTL_worker_threads();
  void enqueue_task(UTL_work_task* task);
  int has_free_slot();
  int count_total_tasks();
  // A finished task or null, without waiting.
  UTL_work_task* check_retired_tasks();
  // Null at once when nothing is outstanding; else waits for the next finished task.
  UTL_work_task* wait_retired_tasks();

 private:
  UTL_message_queue* jobs_;
  UTL_message_queue* done_;
  int limit_;
  int outstanding_;
  int count_;
  void* threads_;
};

// Lines of /proc/cpuinfo beginning "model name"; 1 when none. Any thread.
int UTL_count_processors();

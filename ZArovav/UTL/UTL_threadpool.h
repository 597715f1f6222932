#pragma once
// The framework's general thread pool: workers numbered from 1 take UTL_pool_task objects from
// one shared queue and run them; each task says after it ran whether the runner must delete it.
// Three task kinds coordinate the workers: a swarm (spread a batch, let the caller help), a
// barrier (park every worker, feed them special work, release them) and a sync (every worker
// meets, one callback runs, all go on). The program's one pool is g_threadpool (hl_thread.h);
// its threads start through THREAD_create with a GL loader context requested.
#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "UTL_message_queue.h"

class UTL_pool_task {
 public:
  virtual ~UTL_pool_task() {}
  // Runs the task. worker: pool thread 1..N, 0 through help_a_bit, -1 outside the pool.
  // Non-zero asks whoever ran it to delete the task at once; 0 leaves it to its owner.
  virtual int do_it(int worker) = 0;
  // A name for diagnostics.
  virtual const char* get_debug_name() = 0;
};

class UTL_threadpool {
 public:
  // Starts workers 1..count one after another; each THREAD_create returns once its thread
  // runs. 0 starts none. Main thread.
  explicit UTL_threadpool(int count);
  // Stop items go behind the queued tasks, so every queued task runs; then the workers are
  // joined and the queue destroyed. Main thread; never on a pool thread.
  ~UTL_threadpool();
  UTL_threadpool(const UTL_threadpool&) = delete;
  UTL_threadpool& operator=(const UTL_threadpool&) = delete;

  static void* thread_func(void* start);

  int get_num_threads();
  // 1 when no task is queued or running.
  int empty();
  // Queues one task, ahead of every queued task when at_front is non-zero. Any thread.
  void queue_task(UTL_pool_task* task, int at_front);
  // Queues [begin, end) as one run in array order. Any thread.
  void queue_tasks(UTL_pool_task** begin, UTL_pool_task** end, int at_front);
  // Queues the same task count times as one run; every worker taking an entry runs it.
  void queue_task_multi(UTL_pool_task* task, int count, int at_front);
  // Runs one queued task on the calling thread as do_it(0); 1 when one ran, 0 when none was
  // queued. Never with a sync task queued: its rendezvous would not complete.
  int help_a_bit();
  // Takes every queued entry whose task is in the set out of the queue (neither run nor
  // deleted) and returns how many; running tasks are not affected.
  int remove_tasks(const std::set<UTL_pool_task*>* tasks);
  // The editor of remove_tasks: erases the set's tasks from v and returns how many.
  static int edit_nuke(std::vector<UTL_pool_task*>& v, void* set);

 private:
  std::vector<unsigned long> h1_, h2_, h3_;
  UTL_message_queue<UTL_pool_task*>* task_q_;
  std::atomic<int32_t> pending_;
};

// Spread a batch over every worker and let the caller help: construct, add_task each piece,
// launch_workers, help_and_wait, delete. The waiting calls never run on a worker of that pool.
class UTL_threadpool_swarm : public UTL_pool_task {
 public:
  explicit UTL_threadpool_swarm(const std::string& name);
  ~UTL_threadpool_swarm() override;
  void add_task(UTL_pool_task* task);
  void launch_workers(UTL_threadpool* pool);
  void help_and_wait();
  int do_it(int worker) override;
  const char* get_debug_name() override;

 private:
  std::string name_;
  int launched_;
  UTL_message_queue<UTL_pool_task*>* queue_;
  UTL_semaphore* done_;
};

// Park every worker: halt_pool_start, halt_pool_finish, queue_task any number of times,
// restart_pool, delete. Between halt_pool_finish and restart_pool no worker takes pool work.
class UTL_threadpool_barrier : public UTL_pool_task {
 public:
  UTL_threadpool_barrier(UTL_threadpool* pool, const char* name);
  ~UTL_threadpool_barrier() override;
  void halt_pool_start(int at_front);
  void halt_pool_finish();
  void queue_task(UTL_pool_task* task);
  void restart_pool();
  int do_it(int worker) override;
  const char* get_debug_name() override;

 private:
  UTL_message_queue<UTL_pool_task*>* queue_;
  UTL_semaphore* sem_;
  UTL_threadpool* pool_;
  const char* name_;
};

// Every worker meets; the last to arrive runs the callback while the others wait; all go on.
class UTL_threadpool_sync : public UTL_pool_task {
 public:
  UTL_threadpool_sync(UTL_threadpool* pool, const char* name);
  ~UTL_threadpool_sync() override;
  // Callback (may be null), its argument, delete-when-done flag, at_front.
  void queue_me(void (*callback)(void*), void* arg, int delete_when_done, int at_front);
  int do_it(int worker) override;
  const char* get_debug_name() override;

 private:
  UTL_semaphore* sem_;
  UTL_threadpool* pool_;
  void (*callback_)(void*);
  void* arg_;
  std::atomic<int32_t> arrivals_;
  int32_t expected_;
  int delete_when_done_;
  const char* name_;
};

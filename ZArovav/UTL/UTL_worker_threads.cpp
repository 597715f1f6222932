#include "UTL_worker_threads.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <set>

#include "hl_thread.h"

// Every live pool, so that the shutdown can stop their workers before the thread layer ends.
static pthread_mutex_t s_pools_lock = PTHREAD_MUTEX_INITIALIZER;
static std::set<UTL_worker_threads*>& live_pools() {
  static std::set<UTL_worker_threads*> pools;
  return pools;
}

UTL_worker_threads::UTL_worker_threads(int thread_count, int task_limit, int nice_step)
    : job_q_(new UTL_message_queue<void*>),
      done_q_(new UTL_message_queue<void*>),
      task_limit_(task_limit),
      nice_step_(nice_step),
      outstanding_(0),
      h1_(thread_count > 0 ? thread_count : 0, 0),
      h2_(h1_.size(), 0),
      h3_(h1_.size(), 0) {
  UTL_critical_section_create(&lost_lock_);
  UTL_critical_section_lock(&s_pools_lock);
  live_pools().insert(this);
  UTL_critical_section_unlock(&s_pools_lock);
  live_workers_.store((int)h1_.size());
  for (size_t i = 0; i < h1_.size(); ++i)
    UTL_thread_create(thread_func, this, &h1_[i], &h2_[i], &h3_[i]);
}

// Takes every item out of a queue that no worker reads any more.
static int take_all(std::vector<void*>& items, void* out) {
  auto* taken = static_cast<std::vector<void*>*>(out);
  taken->insert(taken->end(), items.begin(), items.end());
  int n = (int)items.size();
  items.clear();
  return n;
}

void UTL_worker_threads::wake_owner() {
  int fd = retire_wake_.load();
  if (fd < 0) return;
  // Adds to the count; an eventfd refuses a write only when its count would overflow, and then
  // a wake is pending anyway.
  uint64_t one = 1;
  ssize_t n = write(fd, &one, sizeof one);
  (void)n;
}

void UTL_worker_threads::retire_unrun(UTL_work_task* task) {
  task->not_run();
  UTL_message_queue_write(done_q_, (void*)task);
  wake_owner();
}

void UTL_worker_threads::stop_workers(int at_front) {
  if (stopped_.exchange(true)) return;
  // One stop item per worker. A worker that already died leaves its item in the queue; joining
  // a dead thread returns at once.
  std::vector<void*> stops(h1_.size(), nullptr);
  UTL_message_queue_multi_write(job_q_, stops.data(), (int)stops.size(), at_front);
  stop_queued_.store(true);
  for (size_t i = 0; i < h1_.size(); ++i) UTL_thread_join(&h1_[i], &h2_[i]);
  // What no worker took will never run: retire it, so the owner's count comes down and every
  // drain ends. Stop items left by dead workers are dropped.
  std::vector<void*> left;
  UTL_message_queue_edit(job_q_, take_all, &left);
  for (void* item : left)
    if (item) retire_unrun(static_cast<UTL_work_task*>(item));
}

UTL_worker_threads::~UTL_worker_threads() {
  UTL_critical_section_lock(&s_pools_lock);
  live_pools().erase(this);
  UTL_critical_section_unlock(&s_pools_lock);
  // Stop items go behind the queued tasks: every queued task runs before the workers end.
  stop_workers(0);
  delete job_q_;
  delete done_q_;
  for (UTL_work_task* t : lost_list_) delete t;
  UTL_critical_section_destroy(&lost_lock_);
}

void UTL_worker_threads::stop_all() {
  UTL_critical_section_lock(&s_pools_lock);
  std::set<UTL_worker_threads*> pools = live_pools();
  UTL_critical_section_unlock(&s_pools_lock);
  for (UTL_worker_threads* p : pools) p->stop_workers(1);
}

void UTL_worker_threads::enqueue_task(UTL_work_task* task) {
  ++outstanding_;
  if (stopped_.load()) {
    retire_unrun(task);
    return;
  }
  UTL_message_queue_write(job_q_, (void*)task);
}

int UTL_worker_threads::has_free_slot() { return outstanding_ < task_limit_ ? 1 : 0; }

int UTL_worker_threads::count_total_tasks() { return outstanding_; }

UTL_work_task* UTL_worker_threads::check_retired_tasks() {
  void* t = UTL_message_queue_read(done_q_, 0);
  // Tasks lost with their worker will never come back: a polling drain must not count them.
  if (!t) outstanding_ -= lost_tasks_.exchange(0);
  if (!t) return nullptr;
  --outstanding_;
  return static_cast<UTL_work_task*>(t);
}

UTL_work_task* UTL_worker_threads::wait_retired_tasks() {
  if (outstanding_ <= 0) return nullptr;
  for (;;) {
    void* t = UTL_message_queue_read(done_q_, wait_poll_ms);
    if (t) {
      --outstanding_;
      return static_cast<UTL_work_task*>(t);
    }
    // A worker that died on a fatal alert sent its record first: show it (the program ends).
    if (THREAD_is_inited() && THREAD_is_main_thread()) THREAD_check_exception(0);
    // Tasks lost with their worker will never come back; write them off.
    outstanding_ -= lost_tasks_.exchange(0);
    if (outstanding_ <= 0) return nullptr;
    if (live_workers_.load() == 0) {
      // No worker is left to finish what is still queued. A last worker may have retired a
      // task just before it ended; its write happened before the count dropped.
      t = UTL_message_queue_read(done_q_, 0);
      if (!t) return nullptr;
      --outstanding_;
      return static_cast<UTL_work_task*>(t);
    }
  }
}

namespace {
// Lives on the worker's stack: a fatal alert ends the thread by unwinding it, and this is how
// the pool learns that the task in hand is lost and the worker gone.
struct worker_watch {
  UTL_worker_threads* pool;
  UTL_work_task* running = nullptr;
  ~worker_watch() { UTL_worker_threads::worker_ended(pool, running); }
};
}  // namespace

void UTL_worker_threads::worker_ended(UTL_worker_threads* pool, UTL_work_task* lost) {
  if (lost) {
    UTL_critical_section_lock(&pool->lost_lock_);
    pool->lost_list_.push_back(lost);
    UTL_critical_section_unlock(&pool->lost_lock_);
    pool->lost_tasks_.fetch_add(1);
    // The owner's next poll writes it off.
    pool->wake_owner();
  }
  // Last: a wait that sees no worker left also sees every loss and every retired task.
  pool->live_workers_.fetch_sub(1);
}

// Workers yield to the main thread (and to the GL driver's and X server's threads that finish
// its frames): a frame drawn on a busy machine is done at once, so the main thread is back to
// refill the queues before they run dry. With no frame to draw, the workers still have every
// processor. Where the system refuses, the worker keeps the priority it has.
static void lower_worker_priority(int step) {
  if (step <= 0) return;
  id_t self = (id_t)syscall(SYS_gettid);
  errno = 0;
  int nice_now = getpriority(PRIO_PROCESS, self);
  if (errno != 0) return;
  setpriority(PRIO_PROCESS, self, nice_now + step);
}

void* UTL_worker_threads::thread_func(void* arg) {
  UTL_worker_threads* pool = static_cast<UTL_worker_threads*>(arg);
  worker_watch watch{pool};
  lower_worker_priority(pool->nice_step_);
  for (;;) {
    void* item = UTL_message_queue_read(pool->job_q_, -1);
    if (!item) return nullptr;
    UTL_work_task* task = static_cast<UTL_work_task*>(item);
    watch.running = task;
    task->do_it();
    watch.running = nullptr;
    UTL_message_queue_write(pool->done_q_, item);
    pool->wake_owner();
  }
}

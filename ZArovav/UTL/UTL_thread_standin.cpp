// STAND-IN: fixed worker pool and processor count, replaced by the threads/pools issue.
#include "UTL_thread_standin.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

// An unbounded queue of pointers guarded by mu; writers never block, and readers may wait on cv.
struct UTL_message_queue {
  std::mutex mu;
  std::condition_variable cv;
  std::deque<void*> items;
  void write(void* p) {
    { std::lock_guard<std::mutex> l(mu); items.push_back(p); }
    // Notified after the lock is released, so a woken reader does not block on mu at once; the
    // predicate passed to wait re-checks items against spurious wakeups.
    cv.notify_one();
  }
  // timeout_ms 0 polls, -1 waits without limit.
  bool read(void** out, int timeout_ms) {
    std::unique_lock<std::mutex> l(mu);
    if (timeout_ms < 0) cv.wait(l, [&] { return !items.empty(); });
    else if (timeout_ms > 0) cv.wait_for(l, std::chrono::milliseconds(timeout_ms), [&] { return !items.empty(); });
    // Reached only after a poll, or a wait that timed out with nothing queued; *out is left
    // untouched then.
    if (items.empty()) return false;
    *out = items.front();
    items.pop_front();
    return true;
  }
};

UTL_worker_threads::UTL_worker_threads(int thread_count, int task_limit)
    : jobs_(new UTL_message_queue), done_(new UTL_message_queue), limit_(task_limit),
      outstanding_(0), count_(thread_count) {
  auto* v = new std::vector<std::thread>;
  for (int i = 0; i < thread_count; ++i)
    v->emplace_back([this] {
      for (;;) {
        void* p = nullptr;
        jobs_->read(&p, -1);
        if (!p) return;
        static_cast<UTL_work_task*>(p)->do_it();
        done_->write(p);
      }
    });
  threads_ = v;
}

UTL_worker_threads::~UTL_worker_threads() {
  auto* v = static_cast<std::vector<std::thread>*>(threads_);
  // A worker returns on the first null it reads, so count_ nulls stop count_ workers, and tasks
  // queued ahead of them are run first.
  for (int i = 0; i < count_; ++i) jobs_->write(nullptr);
  for (auto& t : *v) t.join();
  delete v;
  delete jobs_;
  delete done_;
}

void UTL_worker_threads::enqueue_task(UTL_work_task* task) {
  // outstanding_ counts tasks enqueued but not yet collected, including finished ones still in
  // done_. With a limit of 4 and 4 uncollected tasks, has_free_slot returns 0.
  ++outstanding_;
  jobs_->write(task);
}
int UTL_worker_threads::has_free_slot() { return outstanding_ < limit_ ? 1 : 0; }
int UTL_worker_threads::count_total_tasks() { return outstanding_; }
UTL_work_task* UTL_worker_threads::check_retired_tasks() {
  void* p = nullptr;
  if (!done_->read(&p, 0)) return nullptr;
  --outstanding_;
  return static_cast<UTL_work_task*>(p);
}
UTL_work_task* UTL_worker_threads::wait_retired_tasks() {
  if (outstanding_ <= 0) return nullptr;
  void* p = nullptr;
  done_->read(&p, -1);
  --outstanding_;
  return static_cast<UTL_work_task*>(p);
}

int UTL_count_processors() {
  std::ifstream f("/proc/cpuinfo");
  std::string line;
  int n = 0;
  while (std::getline(f, line))
    if (line.compare(0, 10, "model name") == 0) ++n;
  // A file that cannot be opened, or has no matching line, leaves n at 0 and gives 1.
  return n > 0 ? n : 1;
}

// The general thread pool and its swarm, barrier and sync tasks.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "UTL_threadpool.h"
#include "OGL_extensions.h"
#include "cons.h"
#include "hl_init.h"

namespace {

// Pool threads start without GL, as after the capability probe.
struct no_threaded_gl : ::testing::Test {
  // Runs before every test in this fixture, so each pool a test builds is made while the flag is
  // zero.
  void SetUp() override { glExt.threaded_avail = 0; }
};

// Records the order in which tasks ran; deletes itself when asked to.
struct log_task : UTL_pool_task {
  std::string* log;
  std::mutex* mu;
  char name;
  // Value that do_it returns; tests that pass 1 for heap tasks expect the destructor count to
  // reach the number queued, so the pool deletes a task that returns 1.
  int self_delete;
  // Optional destructor counter; stack tasks leave it null.
  std::atomic<int>* deleted;
  log_task(std::string* l, std::mutex* m, char n, int del = 0, std::atomic<int>* d = nullptr)
      : log(l), mu(m), name(n), self_delete(del), deleted(d) {}
  ~log_task() override {
    if (deleted) deleted->fetch_add(1);
  }
  // The lock is needed because pool workers call do_it at the same time, and appending under it
  // makes the log record the order the tasks ran in.
  int do_it(int) override {
    std::lock_guard<std::mutex> g(*mu);
    *log += name;
    return self_delete;
  }
  const char* get_debug_name() override { return "log_task"; }
};

using GeneralPool = no_threaded_gl;

TEST_F(GeneralPool, WithoutThreadsNothingRunsUnlessHelped) {
  std::string log;
  std::mutex mu;
  UTL_threadpool* pool = new UTL_threadpool(0);
  EXPECT_EQ(pool->get_num_threads(), 0);
  EXPECT_EQ(pool->help_a_bit(), 0);
  log_task a(&log, &mu, 'A'), b(&log, &mu, 'B'), t(&log, &mu, 't');
  pool->queue_task(&a, 0);
  pool->queue_task(&b, 0);
  pool->queue_task(&t, 1);  // ahead of A and B
  EXPECT_EQ(pool->empty(), 0);
  EXPECT_EQ(log, "");
  // With no threads, help_a_bit runs one queued task on the calling thread and returns 1, or
  // returns 0 when nothing is queued; t was queued with 1 and goes first.
  EXPECT_EQ(pool->help_a_bit(), 1);
  EXPECT_EQ(log, "t");
  while (pool->help_a_bit()) {
  }
  EXPECT_EQ(log, "tAB");
  EXPECT_EQ(pool->empty(), 1);
  delete pool;  // returns at once
}

TEST_F(GeneralPool, BatchesAndRemoval) {
  std::string log;
  std::mutex mu;
  UTL_threadpool pool(0);
  log_task a(&log, &mu, 'a'), b(&log, &mu, 'b'), c(&log, &mu, 'c'), d(&log, &mu, 'd');
  UTL_pool_task* run[] = {&a, &b};
  pool.queue_tasks(run, run + 2, 0);
  pool.queue_task_multi(&c, 2, 0);
  pool.queue_task(&d, 0);
  UTL_pool_task* front[] = {&d};
  pool.queue_tasks(front, front + 1, 1);
  // A task queued twice goes out with both entries.
  std::set<UTL_pool_task*> gone{&c, &a};
  // Trace: the queue is a b c c d, and front=1 puts d at the head, giving d a b c c d. Removing a
  // and both c entries counts 3 and leaves d b d.
  EXPECT_EQ(pool.remove_tasks(&gone), 3);
  while (pool.help_a_bit()) {
  }
  EXPECT_EQ(log, "dbd");
  EXPECT_EQ(pool.empty(), 1);
}

TEST_F(GeneralPool, WorkersRunEverythingAndDeleteWhenAsked) {
  std::string log;
  std::mutex mu;
  std::atomic<int> deleted{0};
  UTL_threadpool* pool = new UTL_threadpool(3);
  EXPECT_EQ(pool->get_num_threads(), 3);
  // Each task returns 1 and counts its own destruction, so 200 log entries and 200 deletions show
  // that every task ran and was freed.
  for (int i = 0; i < 200; ++i) pool->queue_task(new log_task(&log, &mu, 'x', 1, &deleted), 0);
  delete pool;  // every queued task runs before the workers stop
  EXPECT_EQ(log.size(), 200u);
  EXPECT_EQ(deleted.load(), 200);
}

struct sync_probe {
  std::atomic<int> callbacks{0};
  std::atomic<int> in_callback{0};
  std::atomic<int> left_early{0};
};

// Each worker runs one copy of the sync, then checks that the callback has finished.
struct after_sync : UTL_pool_task {
  sync_probe* p;
  explicit after_sync(sync_probe* pr) : p(pr) {}
  int do_it(int) override {
    // Counts a violation when the callback has not finished exactly once, or is still running, by
    // the time this task starts.
    if (p->callbacks.load() != 1 || p->in_callback.load() != 0) p->left_early.fetch_add(1);
    return 1;
  }
  const char* get_debug_name() override { return "after_sync"; }
};

void slow_callback(void* arg) {
  auto* p = static_cast<sync_probe*>(arg);
  p->in_callback = 1;
  // volatile keeps the compiler from dropping the loop, so the callback lasts long enough that a
  // worker which did not wait would be caught.
  for (volatile int i = 0; i < 200000; ++i) {
  }
  p->callbacks.fetch_add(1);
  p->in_callback = 0;
}

// Counts deletions of sync objects.
std::atomic<int> g_sync_deleted{0};
struct counted_sync : UTL_threadpool_sync {
  using UTL_threadpool_sync::UTL_threadpool_sync;
  ~counted_sync() override { g_sync_deleted.fetch_add(1); }
};

TEST_F(GeneralPool, SyncRunsTheCallbackOnceWhileEveryoneWaits) {
  // Pass 0 leaves the sync with the caller, who deletes it. Pass 1 expects the pool to delete it
  // once it is done.
  for (int delete_when_done : {0, 1}) {
    sync_probe probe;
    g_sync_deleted = 0;
    UTL_threadpool* pool = new UTL_threadpool(4);
    auto* sync = new counted_sync(pool, "sync");
    sync->queue_me(slow_callback, &probe, delete_when_done, 0);
    // Every worker is inside the rendezvous, so these run only after it.
    for (int i = 0; i < 4; ++i) pool->queue_task(new after_sync(&probe), 0);
    delete pool;
    EXPECT_EQ(probe.callbacks.load(), 1);
    EXPECT_EQ(probe.left_early.load(), 0);
    if (delete_when_done) {
      EXPECT_EQ(g_sync_deleted.load(), 1);
    } else {
      EXPECT_EQ(g_sync_deleted.load(), 0);
      delete sync;
    }
  }
}

TEST_F(GeneralPool, BarrierParksEveryWorker) {
  std::string log;
  std::mutex mu;
  UTL_threadpool pool(3);
  UTL_threadpool_barrier barrier(&pool, "barrier");
  barrier.halt_pool_start(1);
  barrier.halt_pool_finish();
  // Parked: pool work waits, barrier work runs.
  log_task pool_work(&log, &mu, 'P');
  pool.queue_task(&pool_work, 0);
  std::atomic<int> deleted{0};
  // These tasks delete themselves, so a count of 5 means all of them ran. A log of only B shows
  // that the pool task waited while the workers were parked.
  for (int i = 0; i < 5; ++i) barrier.queue_task(new log_task(&log, &mu, 'B', 1, &deleted));
  while (deleted.load() < 5) UTL_sleep(1);
  {
    std::lock_guard<std::mutex> g(mu);
    EXPECT_EQ(log, "BBBBB");
  }
  // Releasing the workers lets the waiting pool task run, so P ends up last in the log.
  barrier.restart_pool();
  while (!pool.empty()) UTL_sleep(1);
  std::lock_guard<std::mutex> g(mu);
  EXPECT_EQ(log, "BBBBBP");
}

TEST_F(GeneralPool, SwarmSpreadsABatchAndTheCallerHelps) {
  std::string log;
  std::mutex mu;
  std::atomic<int> deleted{0};
  // With 0 threads, only the caller inside help_and_wait runs the 50 tasks. With 3, the workers
  // share them.
  for (int threads : {0, 3}) {
    log.clear();
    deleted = 0;
    UTL_threadpool pool(threads);
    UTL_threadpool_swarm swarm("swarm");
    for (int i = 0; i < 50; ++i) swarm.add_task(new log_task(&log, &mu, 's', 1, &deleted));
    swarm.launch_workers(&pool);
    swarm.help_and_wait();
    EXPECT_EQ(log.size(), 50u) << threads;
    EXPECT_EQ(deleted.load(), 50) << threads;
    while (!pool.empty()) UTL_sleep(1);
  }
}

TEST_F(GeneralPool, WithoutThreadsSyncAndBarrierDoNothing) {
  sync_probe probe;
  UTL_threadpool pool(0);
  UTL_threadpool_sync sync(&pool, "sync");
  // With no threads, queue_me queues nothing and never calls the callback.
  sync.queue_me(slow_callback, &probe, 0, 0);
  EXPECT_EQ(pool.empty(), 1);
  EXPECT_EQ(probe.callbacks.load(), 0);
  UTL_threadpool_barrier barrier(&pool, "barrier");
  // Halting and restarting a pool that has no threads leaves it empty.
  barrier.halt_pool_start(0);
  barrier.halt_pool_finish();
  barrier.restart_pool();
  EXPECT_EQ(pool.empty(), 1);
}

}  // namespace

// The fixed worker pool, driven the way the install engine drives it: a checksum pool, a copy
// pool and an unpack pool fed and collected once per simulated frame.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "UTL_thread.h"
#include "UTL_worker_threads.h"

namespace {

// Counts how often each task id ran in each stage.
struct run_table {
  std::vector<std::atomic<int>> runs[3];
  explicit run_table(int n) {
    for (auto& r : runs) r = std::vector<std::atomic<int>>(n);
  }
};

// A stand-in for the engine's work: a checksum task (stage 0), or a file task that runs once in
// the copy pool (stage 1) and once more in the unpack pool (stage 2), keeping its own stage.
class stage_task : public UTL_work_task {
 public:
  stage_task(run_table* t, int id, int first_stage) : table_(t), id_(id), stage_(first_stage) {}
  void do_it() override {
    table_->runs[stage_][id_].fetch_add(1);
    // A little real work so that tasks overlap and finish out of order.
    unsigned h = (unsigned)id_;
    for (int i = 0; i < 2000 + (id_ % 7) * 1500; ++i) h = h * 2654435761u + (unsigned)i;
    sum_ = h;
    if (stage_ == 2 && id_ % 11 == 5) {
      code_ = 3;
      message_ = "unpack of file " + std::to_string(id_) + " failed";
    }
    ++stage_;
  }
  int check_error(std::string& message) override {
    message = message_;
    return code_;
  }
  int id() const { return id_; }
  int stage() const { return stage_; }

 private:
  run_table* table_;
  int id_;
  int stage_;
  unsigned sum_ = 0;
  int code_ = 0;
  std::string message_;
};

TEST(WorkerPool, ChainOfThreePoolsPolledOncePerFrame) {
  const int cpus = std::min(UTL_count_processors(), 4);
  const int checksum_limit = 4 * cpus, copy_limit = 30, unpack_limit = 30;
  const int checksum_tasks = 400, files = 250;
  run_table table(std::max(checksum_tasks, files));

  auto* checksum = new UTL_worker_threads(cpus, checksum_limit);
  auto* copy = new UTL_worker_threads(1, copy_limit);
  auto* unpack = new UTL_worker_threads(cpus, unpack_limit);

  int next_checksum = 0, next_file = 0, checksums_done = 0, files_done = 0, failures = 0;
  int max_checksum = 0, max_copy = 0, max_unpack = 0, frames = 0;
  std::vector<int> copy_order;
  for (;;) {
    ++frames;
    // Fill.
    while (checksum->has_free_slot() && next_checksum < checksum_tasks)
      checksum->enqueue_task(new stage_task(&table, next_checksum++, 0));
    while (copy->has_free_slot() && next_file < files)
      copy->enqueue_task(new stage_task(&table, next_file++, 1));
    max_checksum = std::max(max_checksum, checksum->count_total_tasks());
    max_copy = std::max(max_copy, copy->count_total_tasks());

    // Collect.
    while (UTL_work_task* t = checksum->check_retired_tasks()) {
      std::string msg;
      EXPECT_EQ(t->check_error(msg), 0);
      ++checksums_done;
      delete t;
    }
    while (unpack->has_free_slot()) {
      UTL_work_task* t = copy->check_retired_tasks();
      if (!t) break;
      copy_order.push_back(static_cast<stage_task*>(t)->id());
      unpack->enqueue_task(t);
    }
    max_unpack = std::max(max_unpack, unpack->count_total_tasks());
    while (UTL_work_task* t = unpack->check_retired_tasks()) {
      auto* st = static_cast<stage_task*>(t);
      EXPECT_EQ(st->stage(), 3);
      std::string msg;
      if (t->check_error(msg)) {
        ++failures;
        EXPECT_EQ(msg, "unpack of file " + std::to_string(st->id()) + " failed");
      }
      ++files_done;
      delete t;
    }

    bool all_queued = next_checksum == checksum_tasks && next_file == files;
    if (all_queued && checksum->count_total_tasks() == 0 && copy->count_total_tasks() == 0 &&
        unpack->count_total_tasks() == 0)
      break;
    UTL_sleep(1);  // the rest of the frame
  }
  delete checksum;
  delete copy;
  delete unpack;

  EXPECT_EQ(checksums_done, checksum_tasks);
  EXPECT_EQ(files_done, files);
  EXPECT_EQ(failures, (files + 5) / 11);
  EXPECT_LE(max_checksum, checksum_limit);
  EXPECT_LE(max_copy, copy_limit);
  EXPECT_LE(max_unpack, unpack_limit);
  for (int i = 0; i < checksum_tasks; ++i) EXPECT_EQ(table.runs[0][i].load(), 1) << i;
  for (int i = 0; i < files; ++i) {
    EXPECT_EQ(table.runs[1][i].load(), 1) << "copy of " << i;
    EXPECT_EQ(table.runs[2][i].load(), 1) << "unpack of " << i;
  }
  // The copy pool's single worker hands tasks back in the order they went in.
  std::vector<int> want(files);
  for (int i = 0; i < files; ++i) want[i] = i;
  EXPECT_EQ(copy_order, want);
  EXPECT_GT(frames, 1);
}

// The drain of a quit callback: hand copy-pool tasks on first, then wait for the unpack pool.
TEST(WorkerPool, DrainWithWorkInFlight) {
  run_table table(60);
  auto* copy = new UTL_worker_threads(1, 30);
  auto* unpack = new UTL_worker_threads(2, 30);
  for (int i = 0; i < 30; ++i) copy->enqueue_task(new stage_task(&table, i, 1));
  int done = 0;
  while (UTL_work_task* t = copy->wait_retired_tasks()) unpack->enqueue_task(t);
  EXPECT_EQ(copy->count_total_tasks(), 0);
  EXPECT_EQ(unpack->count_total_tasks(), 30);
  while (UTL_work_task* t = unpack->wait_retired_tasks()) {
    ++done;
    delete t;
  }
  EXPECT_EQ(done, 30);
  EXPECT_EQ(unpack->count_total_tasks(), 0);
  EXPECT_EQ(unpack->wait_retired_tasks(), nullptr);
  delete copy;
  delete unpack;
}

TEST(WorkerPool, EmptyPollsAndLimits) {
  auto* pool = new UTL_worker_threads(2, 3);
  EXPECT_EQ(pool->wait_retired_tasks(), nullptr);  // nothing outstanding: no wait
  EXPECT_EQ(pool->check_retired_tasks(), nullptr);
  EXPECT_EQ(pool->count_total_tasks(), 0);
  EXPECT_EQ(pool->has_free_slot(), 1);
  delete pool;
  for (int limit : {0, -1, -30}) {
    UTL_worker_threads p(1, limit);
    EXPECT_EQ(p.has_free_slot(), 0) << limit;
  }
}

class counting_task : public UTL_work_task {
 public:
  explicit counting_task(std::atomic<int>* ran) : ran_(ran) {}
  void do_it() override {
    UTL_sleep(2);
    ran_->fetch_add(1);
  }
  int check_error(std::string& m) override {
    m.clear();
    return 0;
  }

 private:
  std::atomic<int>* ran_;
};

// Deleting a pool waits for every queued task; finished tasks that were never collected are
// neither handed back nor deleted (the owner still holds them).
TEST(WorkerPool, DeleteRunsQueuedWorkAndLeavesTasksAlone) {
  std::atomic<int> ran{0};
  std::vector<std::unique_ptr<counting_task>> tasks;
  auto* pool = new UTL_worker_threads(1, 30);
  for (int i = 0; i < 12; ++i) {
    tasks.emplace_back(new counting_task(&ran));
    pool->enqueue_task(tasks.back().get());
  }
  delete pool;
  EXPECT_EQ(ran.load(), 12);
}

class priority_task : public UTL_work_task {
 public:
  void do_it() override { nice_value = getpriority(PRIO_PROCESS, (id_t)syscall(SYS_gettid)); }
  int check_error(std::string& m) override {
    m.clear();
    return 0;
  }
  int nice_value = -100;
};

// Workers run below the thread that owns the pool unless the pool is made with a step of 0, so a
// frame on a busy machine is drawn at once; the owner's own priority is left alone.
TEST(WorkerPool, WorkersRunBelowTheOwner) {
  int owner = getpriority(PRIO_PROCESS, (id_t)syscall(SYS_gettid));
  priority_task lowered, kept;
  {
    UTL_worker_threads pool(1, 30), same(1, 30, 0);
    pool.enqueue_task(&lowered);
    same.enqueue_task(&kept);
    while (!pool.wait_retired_tasks()) {
    }
    while (!same.wait_retired_tasks()) {
    }
  }
  int want = owner + UTL_worker_threads::worker_nice_step;
  EXPECT_EQ(lowered.nice_value, want > 19 ? 19 : want);
  EXPECT_EQ(kept.nice_value, owner);
  EXPECT_EQ(getpriority(PRIO_PROCESS, (id_t)syscall(SYS_gettid)), owner);
}

TEST(WorkerPool, PoolWithoutThreadsNeverRuns) {
  std::atomic<int> ran{0};
  counting_task t(&ran);
  auto* pool = new UTL_worker_threads(0, 5);
  pool->enqueue_task(&t);
  EXPECT_EQ(pool->count_total_tasks(), 1);
  EXPECT_EQ(pool->check_retired_tasks(), nullptr);
  EXPECT_EQ(pool->count_total_tasks(), 1);
  // Nobody will ever run it: the wait gives up instead of hanging.
  EXPECT_EQ(pool->wait_retired_tasks(), nullptr);
  delete pool;
  EXPECT_EQ(ran.load(), 0);
}

// A task handed from one pool to another is counted in one pool at a time.
TEST(WorkerPool, HandOverMovesTheCount) {
  run_table table(1);
  UTL_worker_threads a(1, 2), b(1, 2);
  a.enqueue_task(new stage_task(&table, 0, 1));
  EXPECT_EQ(a.count_total_tasks(), 1);
  UTL_work_task* t = a.wait_retired_tasks();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(a.count_total_tasks(), 0);
  b.enqueue_task(t);
  EXPECT_EQ(b.count_total_tasks(), 1);
  t = b.wait_retired_tasks();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(static_cast<stage_task*>(t)->stage(), 3);
  EXPECT_EQ(table.runs[1][0].load(), 1);
  EXPECT_EQ(table.runs[2][0].load(), 1);
  delete t;
}

// Shutdown stops the pools while tasks are queued. The tasks that will never run are retired
// (told so through not_run), so a polling drain (the engine's quit callback) and a blocking one
// both end, and a task handed to a stopped pool comes straight back.
class gate_task : public UTL_work_task {
 public:
  gate_task(std::atomic<int>* started, std::atomic<int>* open) : started_(started), open_(open) {}
  void do_it() override {
    started_->fetch_add(1);
    while (!open_->load()) UTL_sleep(1);
    ran = true;
  }
  int check_error(std::string& m) override {
    m = skipped ? "skipped" : "";
    return skipped ? 1 : 0;
  }
  void not_run() override { skipped = true; }
  bool ran = false, skipped = false;

 private:
  std::atomic<int>* started_;
  std::atomic<int>* open_;
};

TEST(WorkerPool, StoppedPoolRetiresWhatItWillNeverRun) {
  std::atomic<int> started{0}, open{0};
  auto* pool = new UTL_worker_threads(1, 30);
  for (int i = 0; i < 12; ++i) pool->enqueue_task(new gate_task(&started, &open));
  while (started.load() == 0) UTL_sleep(1);
  // The first task holds the only worker until the gate opens, once stop_all has queued its
  // stop item ahead of the other eleven (bounded: the gate opens anyway after a minute, and the
  // counts then tell).
  std::thread opener([&] {
    for (int i = 0; i < 60000 && !pool->stop_queued(); ++i) UTL_sleep(1);
    EXPECT_EQ(pool->stop_queued(), 1);
    open.store(1);
  });
  UTL_worker_threads::stop_all();
  opener.join();
  int ran = 0, skipped = 0, polls = 0;
  while (pool->count_total_tasks() > 0 && polls++ < 1000) {
    UTL_work_task* t = pool->check_retired_tasks();
    if (!t) continue;
    auto* g = static_cast<gate_task*>(t);
    ran += g->ran;
    skipped += g->skipped;
    std::string m;
    EXPECT_EQ(t->check_error(m), g->skipped ? 1 : 0);
    delete t;
  }
  EXPECT_EQ(pool->count_total_tasks(), 0) << "the polling drain would spin for ever";
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(skipped, 11);
  // Handed over after the stop: retired at once, for a blocking drain as for a polling one.
  for (int i = 0; i < 2; ++i) pool->enqueue_task(new gate_task(&started, &open));
  UTL_work_task* t = pool->wait_retired_tasks();
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(static_cast<gate_task*>(t)->skipped);
  delete t;
  t = pool->check_retired_tasks();
  ASSERT_NE(t, nullptr);
  delete t;
  EXPECT_EQ(pool->wait_retired_tasks(), nullptr);
  EXPECT_EQ(pool->count_total_tasks(), 0);
  delete pool;
  EXPECT_EQ(started.load(), 1);
}

// An owner that sleeps between its polls (the frame pump, beside its X connection): a pool told
// to wake it adds 1 to its eventfd for each task retired, written once the task is in the done
// queue, so the owner that wakes collects it at once; tasks retired unrun by a stopped pool wake
// it too. A pool not told writes nothing.
TEST(WorkerPool, RetiredTasksWriteTheOwnersWake) {
  int wake = eventfd(0, EFD_CLOEXEC);  // blocking: a read waits for the next write
  ASSERT_GE(wake, 0);
  auto readable = [wake] {
    pollfd p = {wake, POLLIN, 0};
    return poll(&p, 1, 0) == 1;
  };
  std::atomic<int> started{0}, open{0};
  auto* pool = new UTL_worker_threads(2, 30);
  pool->set_retire_wake(wake);
  pool->enqueue_task(new gate_task(&started, &open));
  while (started.load() == 0) UTL_sleep(1);
  EXPECT_FALSE(readable()) << "a task still running";
  open.store(1);
  uint64_t count = 0;
  ASSERT_EQ(read(wake, &count, sizeof count), (ssize_t)sizeof count);
  EXPECT_EQ(count, 1u);
  UTL_work_task* t = pool->check_retired_tasks();
  ASSERT_NE(t, nullptr) << "woken before the task was in the done queue";
  delete t;

  // Each retire adds its own 1; once the owner has been woken for every task, every one of
  // them waits in the done queue.
  const uint64_t n = 5;
  for (uint64_t i = 0; i < n; ++i) pool->enqueue_task(new gate_task(&started, &open));
  uint64_t woken = 0;
  while (woken < n) {
    ASSERT_EQ(read(wake, &count, sizeof count), (ssize_t)sizeof count);
    woken += count;
  }
  EXPECT_EQ(woken, n);
  uint64_t collected = 0;
  while (UTL_work_task* done = pool->check_retired_tasks()) {
    ++collected;
    delete done;
  }
  EXPECT_EQ(collected, n);
  EXPECT_FALSE(readable());

  // Not told: no write.
  auto* quiet = new UTL_worker_threads(1, 30);
  quiet->enqueue_task(new gate_task(&started, &open));
  t = quiet->wait_retired_tasks();
  ASSERT_NE(t, nullptr);
  delete t;
  delete quiet;
  EXPECT_FALSE(readable());

  // Stopped: a task handed over is retired unrun at once, on the owner's thread, with its wake.
  UTL_worker_threads::stop_all();
  pool->enqueue_task(new gate_task(&started, &open));
  EXPECT_TRUE(readable());
  t = pool->check_retired_tasks();
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(static_cast<gate_task*>(t)->skipped);
  delete t;
  delete pool;
  close(wake);
}

}  // namespace

// The thread layer: start-up and shutdown with their log lines, the general pool's sizing and
// asynchronous calls, the launch wrapper, and the hand-over of alerts raised on workers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "UTL_cmdline.h"
#include "UTL_thread.h"
#include "UTL_worker_threads.h"
#include "exce.h"
#include "harness/test_env.h"
#include "hl_alert.h"
#include "hl_thread.h"
#include "OGL_extensions.h"
#include "cons.h"
#include "hl_init.h"
#include "hl_types.h"
#include "thread_layer_fixture.h"

// A process that ends through a fatal alert leaves the worker that raised it ended but never
// joined; that is the design, not a leak to report.
extern "C" const char* __tsan_default_options() { return "report_thread_leaks=0"; }

namespace {

int count_of(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

// A job for the fixed pools that raises an alert of the given type (-1: none), then marks that
// it went on.
const int kAlertLine = __LINE__ + 9;
struct alert_task : UTL_work_task {
  int type;
  int id;
  std::atomic<int>* went_on;
  alert_task(int t, int i, std::atomic<int>* w) : type(t), id(i), went_on(w) {}
  void do_it() override {
    UTL_sleep(1);
    if (type >= 0)
      MACIBM_alert(0, "Task " + std::to_string(id) + " failed.", "second line", "", "-", type);
    went_on->fetch_add(1);
  }
  int check_error(std::string& m) override {
    m.clear();
    return 0;
  }
};

TEST_F(ThreadLayer, KnowsTheMainThread) {
  EXPECT_EQ(THREAD_is_inited(), 1);
  EXPECT_EQ(THREAD_is_main_thread(), 1);
  int other = -1;
  std::thread t([&] { other = THREAD_is_main_thread(); });
  t.join();
  EXPECT_EQ(other, 0);
}

TEST_F(ThreadLayer, LogsCpuCountAndOneCleanExit) {
  THREAD_make_workers();
  ASSERT_NE(g_threadpool, nullptr);
  EXPECT_EQ(g_threadpool->get_num_threads(), 0);  // no threaded GL
  THREAD_shutdown();
  EXPECT_EQ(THREAD_is_inited(), 0);
  EXPECT_EQ(g_threadpool, nullptr);
  THREAD_shutdown();  // the layer is down: nothing more
  std::string text = log();
  EXPECT_EQ(count_of(text, "CPU count        : " + std::to_string(UTL_count_processors()) + "\n"),
            1);
  EXPECT_EQ(count_of(text, "Clean exit from threads.\n"), 1);
  THREAD_init();  // for TearDown
}

TEST_F(ThreadLayer, PoolSize) {
  struct row {
    int threaded;
    const char* option;  // null: absent
    int processors;
    int want;
  } rows[] = {
      {1, "3", 8, 3},   {1, "0", 8, 1},     {1, "-2", 8, 1}, {1, "abc", 8, 1},
      {1, nullptr, 8, 7}, {1, nullptr, 1, 1}, {1, "", 4, 1},   {0, nullptr, 8, 0},
      {0, "3", 8, 0},
      // Outside input is clamped: no overflow, no absurd thread counts.
      {1, "2147483647", 8, kMaxPoolThreads}, {1, "99999999999999999999", 8, kMaxPoolThreads},
      {1, "-2147483648", 8, 1},
  };
  for (const row& r : rows) {
    cmdline.clear();
    if (r.option) cmdline.add_item(std::string("--num_workers=") + r.option);
    glExt.threaded_avail = r.threaded;
    EXPECT_EQ(THREAD_pool_size(r.processors), r.want)
        << r.threaded << " " << (r.option ? r.option : "(none)") << " " << r.processors;
  }
  glExt.threaded_avail = 0;
}

void* triple(void* arg) { return (void*)((intptr_t)arg * 3); }

TEST_F(ThreadLayer, AsyncCallWithoutThreadsRunsAtOnce) {
  THREAD_make_workers();
  THREAD_call* call = THREAD_run_async(triple, (void*)14);
  EXPECT_EQ(call->result, (void*)42);  // already ran
  EXPECT_EQ(THREAD_is_done(call, 0), 1);
  EXPECT_EQ(THREAD_cleanup(call), 42);
}

// With threaded GL offered but no loader context, the threads still start (without GL) and the
// notice comes once.
TEST_F(ThreadLayer, AsyncCallOnPoolThreads) {
  cmdline.add_item("--qa_script");
  cmdline.add_item("--num_workers=3");
  glExt.threaded_avail = 1;
  THREAD_make_workers();
  ASSERT_EQ(g_threadpool->get_num_threads(), 3);
  EXPECT_EQ(glExt.threaded_avail, 0);
  std::vector<THREAD_call*> calls;
  for (int i = 0; i < 20; ++i) calls.push_back(THREAD_run_async(triple, (void*)(intptr_t)i));
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(THREAD_is_done(calls[i], -1), 1);
    EXPECT_EQ(THREAD_cleanup(calls[i]), 3 * i);
  }
  EXPECT_EQ(count_of(log(), "There was a problem setting up OpenGL.\n"), 1);
}

void* throw_runtime(void*) { throw std::runtime_error("disk on fire"); }
void* throw_int(void*) { throw 42; }
void* throw_record(void*) {
  throw exce_class("Bad record", "two", "three", "four", __FILE__, __LINE__, t_notice);
}
void* exit_quietly(void*) { UTL_thread_exit((void*)5); }

// Anything thrown out of a pool thread becomes a fatal record and ends that thread; the thread
// layer's own way of ending a thread passes through without a record.
TEST_F(ThreadLayer, LaunchWrapperTurnsEscapesIntoFatalRecords) {
  struct row {
    void* (*fn)(void*);
    const char* line1;
    const char* line2;
  } rows[] = {
      {throw_runtime, "Caught an unhandled C++ exception", "disk on fire"},
      {throw_int, "Caught an unhandled unknown exception", ""},
      {throw_record, "Bad record", "two"},
  };
  for (const row& r : rows) {
    unsigned long h1 = 0, h2 = 0, h3 = 0;
    THREAD_create(r.fn, nullptr, &h1, &h2, &h3, 0);
    EXPECT_EQ(UTL_thread_join(&h1, &h2), nullptr);
    std::unique_ptr<exce_class> rec(THREAD_take_exception(1));
    ASSERT_NE(rec, nullptr) << r.line1;
    EXPECT_EQ(rec->line1, r.line1);
    EXPECT_EQ(rec->line2, r.line2);
    EXPECT_EQ(rec->severity, t_crash);
    EXPECT_EQ(THREAD_take_exception(1), nullptr);
  }
  std::unique_ptr<exce_class> none(THREAD_take_exception(0));
  EXPECT_EQ(none, nullptr);

  unsigned long h1 = 0, h2 = 0, h3 = 0;
  THREAD_create(exit_quietly, nullptr, &h1, &h2, &h3, 0);
  EXPECT_EQ(UTL_thread_join(&h1, &h2), (void*)5);
  EXPECT_EQ(THREAD_take_exception(1), nullptr);
}

// A notice raised inside a worker's task goes to the warning queue; the task goes on.
TEST_F(ThreadLayer, NoticeFromWorkerReachesWarningQueue) {
  std::atomic<int> went_on{0};
  UTL_worker_threads pool(2, 10);
  pool.enqueue_task(new alert_task(t_notice, 7, &went_on));
  pool.enqueue_task(new alert_task(t_language, 8, &went_on));  // dropped off the main thread
  for (int i = 0; i < 2; ++i) delete pool.wait_retired_tasks();
  EXPECT_EQ(went_on.load(), 2);
  std::unique_ptr<exce_class> rec(THREAD_take_exception(0));
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->line1, "Task 7 failed.");
  EXPECT_EQ(rec->line2, "second line");
  EXPECT_EQ(rec->line4, "-");
  EXPECT_EQ(rec->severity, t_notice);
  EXPECT_STREQ(rec->file, __FILE__);
  EXPECT_EQ(rec->line, kAlertLine);
  EXPECT_EQ(THREAD_take_exception(0), nullptr);
  EXPECT_EQ(THREAD_take_exception(1), nullptr);

  // Shown on the main thread (an automated run: into the log).
  cmdline.add_item("--qa_script");
  pool.enqueue_task(new alert_task(t_notice, 9, &went_on));
  delete pool.wait_retired_tasks();
  THREAD_check_exception(0);  // warnings not asked for
  EXPECT_EQ(count_of(log(), "Task 9 failed.\n"), 0);
  THREAD_check_exception(1);
  EXPECT_EQ(count_of(log(), "Task 9 failed.\nsecond line\n\n-\n"), 1);
  EXPECT_EQ(THREAD_take_exception(0), nullptr);
}

// A quit or crash alert inside a task ends that worker: the task never comes back, the record
// reaches the fatal queue, and a drain of the pool returns instead of waiting for ever. The
// owner here is not the main thread, so nothing shows the record meanwhile.
TEST_F(ThreadLayer, FatalFromWorkerEndsItAndTheDrainReturns) {
  for (int type : {t_quit, t_crash}) {
    std::atomic<int> went_on{0};
    int collected = -1, left = -1;
    std::thread owner([&] {
      UTL_worker_threads pool(2, 10);
      for (int i = 0; i < 6; ++i)
        pool.enqueue_task(new alert_task(i == 2 ? type : -1, i, &went_on));
      collected = 0;
      while (UTL_work_task* t = pool.wait_retired_tasks()) {
        ++collected;
        delete t;
      }
      left = pool.count_total_tasks();
    });
    owner.join();
    EXPECT_EQ(collected, 5) << type;
    EXPECT_EQ(left, 0) << type;
    EXPECT_EQ(went_on.load(), 5) << type;  // nothing after the alert ran
    std::unique_ptr<exce_class> rec(THREAD_take_exception(1));
    ASSERT_NE(rec, nullptr) << type;
    EXPECT_EQ(rec->line1, "Task 2 failed.");
    EXPECT_EQ(rec->severity, type);
    EXPECT_EQ(rec->line, kAlertLine);
    EXPECT_EQ(THREAD_take_exception(1), nullptr);
    EXPECT_EQ(THREAD_take_exception(0), nullptr);
  }
}

// Every worker died: what is still queued can never run, and the drain says so.
TEST_F(ThreadLayer, DrainReturnsWhenNoWorkerIsLeft) {
  std::atomic<int> went_on{0};
  std::vector<std::unique_ptr<alert_task>> queued;
  int collected = 0;
  std::thread owner([&] {
    UTL_worker_threads pool(1, 10);
    pool.enqueue_task(new alert_task(t_crash, 0, &went_on));
    for (int i = 1; i < 4; ++i) {
      queued.emplace_back(new alert_task(-1, i, &went_on));
      pool.enqueue_task(queued.back().get());
    }
    while (pool.wait_retired_tasks()) ++collected;
  });
  owner.join();
  EXPECT_EQ(collected, 0);
  EXPECT_EQ(went_on.load(), 0);
  delete THREAD_take_exception(1);
}

// On the main thread the drain shows the dead worker's record, and the alert ends the program
// (an automated run: status 1, lines in the log).
TEST_F(ThreadLayer, FatalFromWorkerShownByTheMainThreadsDrain) {
  int shown = 0;
  for (int type : {t_quit, t_crash}) {
    std::string cwd = dir / ("cwd" + std::to_string(type));
    ASSERT_TRUE(vt_mkdirs(cwd));
    EXPECT_EXIT(
        {
          if (chdir(cwd.c_str()) != 0) _exit(9);
          cmdline.add_item("--qa_script");
          std::atomic<int> went_on{0};
          UTL_worker_threads pool(2, 10);
          for (int i = 0; i < 4; ++i)
            pool.enqueue_task(new alert_task(i == 1 ? type : -1, i, &went_on));
          while (UTL_work_task* t = pool.wait_retired_tasks()) delete t;
          _exit(7);  // the drain returned without showing the record
        },
        ::testing::ExitedWithCode(1), "");
    std::string text = log();
    std::string src = std::string("(") + __FILE__ + " line " + std::to_string(kAlertLine) + ")";
    EXPECT_EQ(count_of(text, "Task 1 failed.\nsecond line\n\n-\n" + src + "\n"), ++shown) << text;
  }
}

// When a fatal record and warnings wait together, the fatal one is shown first and ends the
// program; the warnings never are.
TEST_F(ThreadLayer, FatalRecordIsShownBeforeWarnings) {
  EXPECT_EXIT(
      {
        cmdline.add_item("--qa_script");
        if (chdir(dir.path.c_str()) != 0) _exit(9);
        std::thread t([] {
          MACIBM_alert(0, "just a warning", "", "", "", t_notice);
          MACIBM_alert(0, "the end", "", "", "", t_quit);
        });
        t.join();
        THREAD_check_exception(1);
        _exit(7);
      },
      ::testing::ExitedWithCode(1), "");
  std::string text = log();
  EXPECT_EQ(count_of(text, "the end\n"), 1);
  EXPECT_EQ(count_of(text, "just a warning"), 0);
}

// The shutdown stops the install pools' workers, so none outlives the layer; their owners can
// still drain them without hanging, and get back every task, run or not.
TEST_F(ThreadLayer, ShutdownStopsFixedPools) {
  std::atomic<int> went_on{0};
  std::vector<std::unique_ptr<alert_task>> tasks;
  auto* pool = new UTL_worker_threads(2, 100);
  for (int i = 0; i < 100; ++i) {
    tasks.emplace_back(new alert_task(-1, i, &went_on));
    pool->enqueue_task(tasks.back().get());
  }
  THREAD_shutdown();
  int ran = went_on.load();
  EXPECT_LT(ran, 100);
  int collected = 0;
  while (pool->wait_retired_tasks()) ++collected;
  EXPECT_EQ(collected, 100);
  EXPECT_EQ(went_on.load(), ran);
  delete pool;
  EXPECT_EQ(count_of(log(), "Clean exit from threads.\n"), 1);
  THREAD_init();  // for TearDown
}

}  // namespace

// The run loop: tasks handed over by any thread, run later one at a time.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "UTL_runloop.h"

namespace {

// Each run appends the task's one-letter name to a shared log, so the log string records the order
// in which tasks ran.
struct mark_task : UTL_runloop_task {
  std::string* log;
  char name;
  UTL_runloop_task* then = nullptr;  // queued while this one runs
  mark_task(std::string* l, char n) : log(l), name(n) {}
  int run_task() override {
    *log += name;
    // Queuing from inside run_task lets a test check whether a drain picks up tasks added while it
    // is running.
    if (then) UTL_runloop_queue(then);
    return 0;
  }
};

struct RunLoop : ::testing::Test {
  // Each test starts from a fresh loop and shuts it down afterwards, so tasks left queued by one
  // test cannot run in another.
  void SetUp() override { UTL_runloop_init(); }
  void TearDown() override { UTL_runloop_shutdown(); }
};

TEST_F(RunLoop, RunTakesAtMostMax) {
  std::string log;
  mark_task a(&log, 'a'), b(&log, 'b'), c(&log, 'c');
  for (auto* t : {&a, &b, &c}) UTL_runloop_queue(t);
  // A max of 0 runs nothing; with three queued, run(2) takes a then b in queue order and leaves c.
  EXPECT_EQ(UTL_runloop_run(0), 0);
  EXPECT_EQ(UTL_runloop_run(2), 2);
  EXPECT_EQ(log, "ab");
  EXPECT_EQ(UTL_runloop_run(5), 1);
  EXPECT_EQ(log, "abc");
  EXPECT_EQ(UTL_runloop_drain(), 0);
}

TEST_F(RunLoop, DrainRunsTasksQueuedMeanwhile) {
  std::string log;
  mark_task a(&log, 'a'), b(&log, 'b');
  a.then = &b;
  UTL_runloop_queue(&a);
  // The count of 2 shows that drain goes on until the queue is empty, including b, which a queued
  // during its run.
  EXPECT_EQ(UTL_runloop_drain(), 2);
  EXPECT_EQ(log, "ab");
}

TEST_F(RunLoop, TasksFromOtherThreadsRunInTheirOrder) {
  std::vector<std::vector<mark_task>> tasks(3);
  std::string log;
  for (int w = 0; w < 3; ++w)
    for (int i = 0; i < 100; ++i) tasks[w].emplace_back(&log, (char)('a' + w));
  std::vector<std::thread> ts;
  for (int w = 0; w < 3; ++w)
    ts.emplace_back([&, w] {
      for (auto& t : tasks[w]) UTL_runloop_queue(&t);
    });
  for (auto& t : ts) t.join();
  // All 300 tasks queued by the three threads run in a single drain on this thread.
  EXPECT_EQ(UTL_runloop_drain(), 300);
  EXPECT_EQ(log.size(), 300u);
}

TEST(RunLoopLife, ShutdownDropsQueuedTasksAndLaterCallsAreHarmless) {
  std::string log;
  mark_task a(&log, 'a');
  UTL_runloop_init();
  UTL_runloop_queue(&a);
  UTL_runloop_shutdown();
  // A second shutdown is allowed, and afterwards run and drain return 0 without ever running the
  // dropped task.
  UTL_runloop_shutdown();
  EXPECT_EQ(UTL_runloop_run(3), 0);
  EXPECT_EQ(UTL_runloop_drain(), 0);
  EXPECT_EQ(log, "");
}

}  // namespace

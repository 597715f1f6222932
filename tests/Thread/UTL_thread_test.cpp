// Semaphores, critical sections, sleep and the processor count.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "UTL_cmdline.h"
#include "UTL_thread.h"
#include "harness/test_env.h"
#include "hl_types.h"

namespace {

struct sem_holder {
  UTL_semaphore* s = nullptr;
  explicit sem_holder(int initial) { UTL_semaphore_create(&s, initial); }
  ~sem_holder() { UTL_semaphore_destroy(s); }
};

TEST(Semaphore, PollNeverWaitsAndNeverGoesBelowZero) {
  sem_holder h(0);
  EXPECT_EQ(UTL_semaphore_dec(h.s, 0), 0);
  EXPECT_EQ(h.s->count.load(), 0);
  UTL_semaphore_inc(h.s);
  UTL_semaphore_inc(h.s);
  EXPECT_EQ(UTL_semaphore_dec(h.s, 0), 1);
  EXPECT_EQ(UTL_semaphore_dec(h.s, -1), 1);  // a free unit: no wait
  EXPECT_EQ(UTL_semaphore_dec(h.s, 0), 0);
  EXPECT_EQ(h.s->count.load(), 0);
}

TEST(Semaphore, TimedTakeThatExpiresRestoresTheCount) {
  sem_holder h(0);
  EXPECT_EQ(UTL_semaphore_dec(h.s, 20), 0);
  EXPECT_EQ(h.s->count.load(), 0);
  // The OS semaphore holds no stray post: the next poll and timed take find nothing.
  EXPECT_EQ(UTL_semaphore_dec(h.s, 0), 0);
  EXPECT_EQ(UTL_semaphore_dec(h.s, 5), 0);
  EXPECT_EQ(h.s->count.load(), 0);
}

TEST(Semaphore, WaiterWokenByGive) {
  sem_holder h(0);
  std::atomic<int> got{-1};
  std::thread t([&] { got = UTL_semaphore_dec(h.s, -1); });
  while (h.s->count.load() != -1) std::this_thread::yield();  // committed to wait
  UTL_semaphore_inc(h.s);
  t.join();
  EXPECT_EQ(got.load(), 1);
  EXPECT_EQ(h.s->count.load(), 0);
}

TEST(Semaphore, DeadlineCarriesNanosecondsIntoSeconds) {
  struct row {
    long sec, usec;
    int ms;
    long want_sec, want_nsec;
  };
  const row rows[] = {
      {12, 600000, 1500, 14, 100000000},  // 12.6 s + 1.5 s
      {12, 0, 1500, 13, 500000000},
      {5, 999999, 999, 6, 998999000},
      {7, 250000, 2000, 9, 250000000},
  };
  for (const row& r : rows) {
    timeval now{r.sec, r.usec};
    timespec d = UTL_semaphore_deadline(now, r.ms);
    EXPECT_EQ(d.tv_sec, r.want_sec) << r.sec << "." << r.usec << " + " << r.ms;
    EXPECT_EQ(d.tv_nsec, r.want_nsec) << r.sec << "." << r.usec << " + " << r.ms;
  }
}

std::atomic<int> g_signals{0};
void on_signal(int) { g_signals.fetch_add(1); }

// A signal that interrupts a waiter is not a unit: counting it as taken loses an item and
// leaves a post behind that hands the next waiter a unit nobody gave.
TEST(Semaphore, SignalDuringWaitIsNotATake) {
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: the wait really is interrupted
  struct sigaction old {};
  ASSERT_EQ(sigaction(SIGUSR1, &sa, &old), 0);

  sem_holder h(0);
  std::atomic<int> returned{0};
  std::thread t([&] {
    UTL_semaphore_dec(h.s, -1);
    returned = 1;
  });
  while (h.s->count.load() != -1) std::this_thread::yield();
  UTL_sleep(20);
  for (int i = 0; i < 3; ++i) {
    int before = g_signals.load();
    pthread_kill(t.native_handle(), SIGUSR1);
    while (g_signals.load() == before) std::this_thread::yield();
    UTL_sleep(10);
  }
  EXPECT_EQ(returned.load(), 0) << "the waiter returned without a unit";
  UTL_semaphore_inc(h.s);
  t.join();
  EXPECT_EQ(h.s->count.load(), 0);
  EXPECT_EQ(UTL_semaphore_dec(h.s, 10), 0) << "a stray post was left behind";
  sigaction(SIGUSR1, &old, nullptr);
}

// Many givers and takers with every kind of take: every unit given is taken exactly once or is
// still in the count at the end, whatever the interleaving of time-outs and gives.
TEST(SemaphoreStress, GivesAndTakesBalance) {
  sem_holder h(0);
  const int givers = 4, takers = 6, per_giver = 3000;
  std::atomic<int> taken{0};
  std::atomic<bool> giving_done{false};
  std::vector<std::thread> ts;
  for (int g = 0; g < givers; ++g)
    ts.emplace_back([&, g] {
      for (int i = 0; i < per_giver; ++i) {
        UTL_semaphore_inc(h.s);
        if ((i + g) % 64 == 0) std::this_thread::yield();
      }
    });
  for (int k = 0; k < takers; ++k)
    ts.emplace_back([&, k] {
      const int timeouts[] = {0, 1, 3, 0, 2};
      int i = k;
      for (;;) {
        int to = timeouts[i++ % 5];
        if (UTL_semaphore_dec(h.s, to)) {
          taken.fetch_add(1);
        } else if (giving_done.load() && h.s->count.load() <= 0) {
          return;
        }
      }
    });
  for (int g = 0; g < givers; ++g) ts[g].join();
  giving_done = true;
  for (size_t i = givers; i < ts.size(); ++i) ts[i].join();
  EXPECT_EQ(taken.load() + h.s->count.load(), givers * per_giver);
  EXPECT_EQ(h.s->count.load(), 0);
  EXPECT_EQ(UTL_semaphore_dec(h.s, 5), 0) << "a post without a unit was left behind";
}

// Waiters without limit, woken one by one: each give wakes exactly one of them.
TEST(SemaphoreStress, BlockingTakersEachGetOneUnit) {
  sem_holder h(0);
  const int n = 8, rounds = 500;
  std::atomic<int> taken{0};
  std::vector<std::thread> ts;
  for (int k = 0; k < n; ++k)
    ts.emplace_back([&] {
      for (int i = 0; i < rounds; ++i) {
        UTL_semaphore_dec(h.s, -1);
        taken.fetch_add(1);
      }
    });
  std::thread giver([&] {
    for (int i = 0; i < n * rounds; ++i) UTL_semaphore_inc(h.s);
  });
  giver.join();
  for (auto& t : ts) t.join();
  EXPECT_EQ(taken.load(), n * rounds);
  EXPECT_EQ(h.s->count.load(), 0);
}

TEST(CriticalSection, GuardsACounter) {
  pthread_mutex_t cs;
  UTL_critical_section_create(&cs);
  long counter = 0;
  std::vector<std::thread> ts;
  for (int k = 0; k < 4; ++k)
    ts.emplace_back([&] {
      for (int i = 0; i < 5000; ++i) {
        UTL_critical_section_lock(&cs);
        ++counter;
        UTL_critical_section_unlock(&cs);
      }
    });
  for (auto& t : ts) t.join();
  UTL_critical_section_destroy(&cs);
  EXPECT_EQ(counter, 20000);
}

// A lock failure is a programming error: the crash alert names the call and the system's code
// (an automated run: into the log, status 1).
TEST(CriticalSection, FailureRaisesTheCrashAlert) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer stops at the destruction of a held lock first";
#endif
  vt_temp_dir dir("cs");
  xer.open(dir / "log.txt");
  EXPECT_EXIT(
      {
        if (chdir(dir.path.c_str()) != 0) _exit(9);
        cmdline.add_item("--qa_script");
        pthread_mutex_t cs;
        UTL_critical_section_create(&cs);
        UTL_critical_section_lock(&cs);
        UTL_critical_section_destroy(&cs);  // still held: EBUSY
        _exit(7);
      },
      ::testing::ExitedWithCode(1), "");
  xer.close();
  EXPECT_NE(vt_read_file(dir / "log.txt")
                .find("\"::pthread_mutex_destroy\" OS error\nerr=16.000000\n\n\n("),
            std::string::npos);
}

// The log header sets the number format on the main thread; lines from worker threads (started
// before or after that) use the same format, so their figures read alike.
TEST(LogStream, WorkerLinesUseTheStreamsNumberFormat) {
  vt_temp_dir dir("logfmt");
  xer.open(dir / "log.txt");
  std::atomic<int> step{0};
  std::thread early([&] {
    xer << "early " << 0.25 << "\n";
    step.store(1);
    while (step.load() != 2) UTL_sleep(1);
    xer << "early again " << 0.25 << "\n";
  });
  while (step.load() != 1) UTL_sleep(1);
  xer << std::fixed << "main " << 0.25 << "\n";
  step.store(2);
  early.join();
  std::thread late([] { xer << "late " << 0.25 << "\n"; });
  late.join();
  xer << std::defaultfloat;
  xer.close();
  EXPECT_EQ(vt_read_file(dir / "log.txt"),
            "early 0.25\nmain 0.250000\nearly again 0.250000\nlate 0.250000\n");
}

TEST(Thread, FailedJoinIsLogged) {
  vt_temp_dir dir("join");
  xer.open(dir / "log.txt");
  unsigned long self = UTL_get_current_thread();
  EXPECT_EQ(UTL_thread_join(&self, &self), nullptr);  // a thread cannot wait for itself
  xer.close();
  EXPECT_EQ(vt_read_file(dir / "log.txt"),
            "Warning: wait on thread cleanup failed with error " + std::to_string(EDEADLK) +
                "\n");
}

TEST(Thread, CreateJoinAndIdentity) {
  static std::atomic<unsigned long> seen{0};
  unsigned long h1 = 0, h2 = 0, h3 = 0;
  UTL_thread_create(
      [](void* arg) -> void* {
        seen = UTL_get_current_thread();
        return arg;
      },
      (void*)0x1234, &h1, &h2, &h3);
  EXPECT_EQ(h1, h2);
  EXPECT_EQ(h1, h3);
  EXPECT_EQ(UTL_thread_join(&h1, &h2), (void*)0x1234);
  EXPECT_EQ(seen.load(), h1);
  EXPECT_NE(seen.load(), UTL_get_current_thread());
}

TEST(Thread, ExitEndsTheThreadAndRunsDestructors) {
  static std::atomic<int> destroyed{0};
  static std::atomic<int> after{0};
  struct guard {
    ~guard() { destroyed = 1; }
  };
  unsigned long h1 = 0, h2 = 0, h3 = 0;
  UTL_thread_create(
      [](void*) -> void* {
        guard g;
        UTL_thread_exit((void*)7);
        after = 1;
        return nullptr;
      },
      nullptr, &h1, &h2, &h3);
  EXPECT_EQ(UTL_thread_join(&h1, &h2), (void*)7);
  EXPECT_EQ(destroyed.load(), 1);
  EXPECT_EQ(after.load(), 0);
}

// A sleep of zero or less returns without sleeping, and a short one returns. The bound is far
// above any of them (they add up to a millisecond) and only catches a sleep that never ends or
// takes a negative count as a huge one.
TEST(Thread, SleepOfZeroOrLessReturns) {
  for (int ms : {0, -5, -2147483647, 1}) {
    auto t0 = std::chrono::steady_clock::now();
    UTL_sleep(ms);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10)) << ms;
  }
}

TEST(Processors, CountedFromModelNameLines) {
  vt_temp_dir dir("cpu");
  std::string eight;
  for (int i = 0; i < 8; ++i)
    eight += "processor\t: " + std::to_string(i) + "\nmodel name\t: Test CPU\nflags\t: fpu\n\n";
  // A line longer than the 511-byte read buffer is looked at in pieces.
  std::string long_line = std::string(511, 'x') + "model name in the middle\n";
  struct row {
    const char* name;
    std::string text;
    int want;
  } rows[] = {
      {"eight", eight, 8},
      {"none", "processor\t: 0\nvendor_id\t: Test\n", 1},
      {"empty", "", 1},
      {"indented", "  model name : x\nModel Name : y\n", 1},
      {"long line", long_line + "model name\t: a\n", 2},
  };
  xer.open(dir / "log.txt");
  for (const row& r : rows) {
    ASSERT_TRUE(vt_write_file(dir / r.name, r.text));
    EXPECT_EQ(UTL_count_processors_in((dir / r.name).c_str()), r.want) << r.name;
  }
  EXPECT_EQ(UTL_count_processors_in((dir / "missing").c_str()), 1);
  xer.close();
  std::string log = vt_read_file(dir / "log.txt");
  EXPECT_NE(log.find("Linux CPU detect failed -- no processors in /proc/cpuinfo\n"),
            std::string::npos);
  EXPECT_NE(log.find("Linux CPU detect failed -- /proc/cpuinfo couldn't be opened\n"),
            std::string::npos);
  EXPECT_GE(UTL_count_processors(), 1);
}

}  // namespace

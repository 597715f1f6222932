// Error records: construction, copies, the log form and how a record is shown.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>

#include "UTL_cmdline.h"
#include "exce.h"
#include "harness/test_env.h"
#include "hl_alert.h"
#include "hl_thread.h"
#include "hl_types.h"

namespace {

TEST(ErrorRecord, DefaultAndCopies) {
  exce_class d;
  EXPECT_EQ(d.line1 + d.line2 + d.line3 + d.line4, "");
  EXPECT_STREQ(d.file, "no exception");
  EXPECT_EQ(d.line, 0);
  EXPECT_EQ(d.severity, t_crash);

  static const char kFile[] = "somewhere.cpp";
  exce_class r("one", "two", "three", "four", kFile, 12, t_notice);
  exce_class c(r);
  exce_class a;
  a = r;
  for (const exce_class* x : {&c, &a}) {
    EXPECT_EQ(x->line1, "one");
    EXPECT_EQ(x->line2, "two");
    EXPECT_EQ(x->line3, "three");
    EXPECT_EQ(x->line4, "four");
    EXPECT_EQ(x->file, kFile);  // the same text, not a copy
    EXPECT_EQ(x->line, 12);
    EXPECT_EQ(x->severity, t_notice);
  }
  c.MakeFatal();
  EXPECT_EQ(c.severity, t_crash);
  EXPECT_EQ(r.severity, t_notice);
}

TEST(ErrorRecord, LogAndContinue) {
  vt_temp_dir dir("exce");
  struct row {
    int severity;
    const char* word;
  } rows[] = {{0, "non-fatal"}, {1, "fatal"}, {2, "fatal"}, {3, "fatal"}};
  for (const row& r : rows) {
    xer.open(dir / "log.txt");
    exce_class rec("a", "b", "", "d", "src.cpp", 77, r.severity);
    rec.LogAndContinue();
    xer.close();
    EXPECT_EQ(vt_read_file(dir / "log.txt"),
              std::string("Logging ") + r.word +
                  " Exception thrown from file: src.cpp, line 77.\na\nb\n\nd\n")
        << r.severity;
  }
}

struct ReportTest : ::testing::Test {
  std::unique_ptr<vt_temp_dir> dir;
  void SetUp() override {
    dir.reset(new vt_temp_dir("rep"));
    xer.open(*dir / "log.txt");
    cmdline.clear();
    THREAD_init();
  }
  void TearDown() override {
    THREAD_shutdown();
    xer.close();
    cmdline.clear();
  }
  std::string log() {
    xer.flush();
    return vt_read_file(*dir / "log.txt");
  }
};

// On the main thread a record is an alert of its own severity with its own source line; in an
// automated run a quit or crash record ends the process with status 1.
TEST_F(ReportTest, OnTheMainThreadAsAnAlert) {
  struct row {
    exce_class rec;
    const char* expect;
  } rows[] = {
      {exce_class("Quit now", "", "", "", "worker.cpp", 41, t_quit),
       "Quit now\n\n\n\n(worker.cpp line 41)\n"},
      {exce_class(), "\n\n\n\n(no exception line 0)\n"},
  };
  for (row& r : rows) {
    EXPECT_EXIT(
        {
          if (chdir(dir->path.c_str()) != 0) _exit(9);
          cmdline.add_item("--qa_script");
          r.rec.Report();
          _exit(7);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_NE(log().find(r.expect), std::string::npos) << r.expect;
  }
  // A notice returns.
  cmdline.add_item("--qa_script");
  exce_class notice("Just so you know", "", "", "", "worker.cpp", 5, t_notice);
  notice.Report();
  EXPECT_NE(log().find("Just so you know\n\n\n\n(worker.cpp line 5)\n"), std::string::npos);
}

// Reported on another thread: logged, the framework shuts down (the thread layer with it) and
// the process ends with status 0.
TEST_F(ReportTest, OnAnotherThreadEndsTheProcess) {
  EXPECT_EXIT(
      {
        std::thread t([] {
          exce_class rec("Far away", "l2", "", "", "far.cpp", 9, t_notice);
          rec.Report();
        });
        t.join();
        _exit(7);
      },
      ::testing::ExitedWithCode(0), "");
  std::string text = log();
  EXPECT_NE(text.find("EXCEPTION REPORTED FROM THREAD!!  File: far.cpp, line 9.\nFar away\nl2\n"
                      "\n\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Clean exit from threads.\n"), std::string::npos);
}

}  // namespace

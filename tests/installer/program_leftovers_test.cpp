// The real program under Xvfb and what its runs leave in "/tmp/": a run killed with SIGKILL
// leaves its private folder, which the next start removes (never the folder of a run still
// alive); SIGTERM, SIGHUP, SIGINT and SIGQUIT end a run as closing its window does.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "harness/program_user.h"
#include "harness/test_env.h"

namespace {

// Each run has a HOME, and so a log, of its own.
struct run_t {
  vt_temp_dir home{"home"};
  program_user u{home.path, "shots/leftovers/"};
  std::string temp;  // the run's private folder, from its log

  // Starts the program without a disc and waits for its first page.
  bool start() {
    if (!u.start_program({"--lang=en"})) {
      ADD_FAILURE() << "the program's window never appeared";
      return false;
    }
    std::string line = u.wait_line("os_dir_temp\t\t\t=");
    temp = line.substr(line.find('=') + 1);
    EXPECT_EQ(temp.compare(0, 13, "/tmp/vantrel-"), 0) << line;
    return u.wait_log("Wizard page: ");
  }
};

// Run B is killed with SIGKILL while run A goes on. The next start removes B's folder, with the
// archives it held; A's folder stays, and A ends normally.
TEST(ProgramLeftovers, AKilledRunsFolderGoesAtTheNextStart) {
  run_t a, b, c;
  ASSERT_TRUE(a.start());
  ASSERT_TRUE(b.start());
  ASSERT_TRUE(vt_write_file(b.temp + "1234abcd_17.zip", std::string(100000, 'a')));
  b.u.send_signal(SIGKILL);
  EXPECT_EQ(b.u.wait_exit(), 128 + SIGKILL);
  ASSERT_TRUE(vt_exists(b.temp + "1234abcd_17.zip")) << "a killed run removes nothing";

  // C's start removes B's folder (unless a program of another test started first and did).
  ASSERT_TRUE(c.start());
  EXPECT_FALSE(vt_exists(b.temp)) << c.u.log();
  EXPECT_TRUE(vt_exists(a.temp)) << "the folder of a live run was removed";
  EXPECT_EQ(c.u.log().find("Removed the temporary folder " + a.temp), std::string::npos);

  EXPECT_EQ(a.u.finish().status, 0);
  EXPECT_FALSE(vt_exists(a.temp));
  EXPECT_EQ(c.u.finish().status, 0);
}

// SIGTERM (a logout), SIGHUP (a closed terminal), SIGINT and SIGQUIT (Ctrl-C and Ctrl-\ in the
// terminal) end the run as a close request: status 0, the preferences written, the private
// folder gone.
TEST(ProgramLeftovers, EndSignalsEndTheRunLikeAClose) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(sig);
    run_t r;
    ASSERT_TRUE(r.start());
    ASSERT_FALSE(vt_exists(r.home / ".vantrel/Vantrel Installer.prf"));
    r.u.send_signal(sig);
    vt_run_result end = r.u.wait_end();
    EXPECT_EQ(end.status, 0) << end.output;
    EXPECT_TRUE(vt_exists(r.home / ".vantrel/Vantrel Installer.prf"));
    EXPECT_FALSE(vt_exists(r.temp)) << r.temp;
  }
}

}  // namespace

// Opening a web page with the desktop's opener (xdg-open, here a stand-in script on PATH): the
// address reaches it as one argument, through no shell; the call returns as soon as the opener
// runs, however long the opener then takes; the opener inherits none of the program's
// descriptors, and no child of the program is left to reap.
#include <gtest/gtest.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "harness/log_test.h"
#include "hl_alert_box.h"

namespace {

// Waits until path exists (looks of 50 ms, bounded).
bool wait_for(const std::string& path, int looks = 1200) {
  for (int i = 0; i < looks; ++i) {
    if (vt_exists(path)) return true;
    usleep(50000);
  }
  return false;
}

struct OpenPage : vt_log_test {
  vt_temp_dir bin{"opener"};
  std::string old_path;
  void SetUp() override {
    vt_log_test::SetUp();
    old_path = getenv("PATH") ? getenv("PATH") : "";
    // The stand-in writes what it got and which descriptors it has, then stays until the test
    // lets it end, as a browser would.
    const std::string d = bin.path;
    ASSERT_TRUE(vt_write_file(
        bin / "xdg-open",
        "#!/bin/sh\n"
        "d='" + d + "'\n"
        "printf '%s\\n' \"$#\" \"$1\" > \"$d/args.tmp\" && mv \"$d/args.tmp\" \"$d/args\"\n"
        "ls /proc/$$/fd > \"$d/fds.tmp\" && mv \"$d/fds.tmp\" \"$d/fds\"\n"
        "while [ ! -e \"$d/go\" ]; do sleep 0.05; done\n"
        "echo done > \"$d/ended\"\n"));
    ASSERT_EQ(chmod((bin / "xdg-open").c_str(), 0755), 0);
    setenv("PATH", (bin.path + ":" + old_path).c_str(), 1);
  }
  void TearDown() override {
    vt_write_file(bin / "go", "");
    setenv("PATH", old_path.c_str(), 1);
    vt_log_test::TearDown();
  }
};

TEST_F(OpenPage, ReturnsOnceTheOpenerRunsAndLeavesNoChild) {
  // A descriptor of this process that a careless spawn would hand on.
  int own = open("/dev/null", O_RDONLY);
  ASSERT_GE(own, 0);
  ASSERT_EQ(dup2(own, 77), 77);
  close(own);

  const std::string url = "https://www.vantrel.example/get it;$(touch x)'\"&a=1";
  std::atomic<bool> returned{false};
  int result = -1;
  std::thread caller([&] {
    result = go_to_URL(url);
    returned = true;
  });
  for (int i = 0; i < 1200 && !returned; ++i) usleep(50000);
  const bool returned_while_running = returned && !vt_exists(bin / "ended");
  if (!returned) vt_write_file(bin / "go", "");  // let a waiting call end, so the test does
  caller.join();
  close(77);
  ASSERT_TRUE(returned_while_running) << "the call waited for the opener to end";
  EXPECT_EQ(result, 1);
  EXPECT_NE(log().find("Opening: " + url + "\nResult: started " + bin.path + "/xdg-open\n"),
            std::string::npos)
      << log();
  // No child of this process is left: the opener is nobody's here to wait for.
  int status;
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);

  ASSERT_TRUE(wait_for(bin / "fds"));
  std::string fds = "\n" + vt_read_file(bin / "fds");
  EXPECT_EQ(fds.find("\n77\n"), std::string::npos) << fds;
  ASSERT_TRUE(wait_for(bin / "args"));
  EXPECT_EQ(vt_read_file(bin / "args"), "1\n" + url + "\n");
  EXPECT_FALSE(vt_exists(bin / "x"));
  vt_write_file(bin / "go", "");
  EXPECT_TRUE(wait_for(bin / "ended"));
}

// Addresses other than http and https never reach the opener; without an opener on PATH the
// call says so and returns.
TEST_F(OpenPage, RefusedAddressesAndNoOpener) {
  for (const std::string bad : {"file:///etc/passwd", "javascript:alert(1)", "-h", ""}) {
    EXPECT_EQ(go_to_URL(bad), 0) << bad;
    EXPECT_NE(log().find("Opening: " + bad + "\nResult: refused, not an http or https address\n"),
              std::string::npos)
        << log();
  }
  EXPECT_FALSE(vt_exists(bin / "args"));

  setenv("PATH", (dir.path + "none").c_str(), 1);
  EXPECT_EQ(go_to_URL("http://www.vantrel.example/"), 0);
  EXPECT_NE(log().find("Result: no xdg-open to open it with\n"), std::string::npos) << log();
}

}  // namespace

// The install pass polled by the real frame pump on the installer's window, with its real copy
// and unpack pools, while it waits on a read from the disc: the disc file's opening is held by
// the test (a fanotify permission mark), so the pass waits as long as the test says, without
// any timing.
#include <gtest/gtest.h>

#include <string>

#include "../engine/engine_fixture.h"
#include "FILE_compress.h"
#include "harness/installer_window.h"
#include "harness/open_gate.h"
#include "hl_event.h"
#include "ins_tasks.h"

namespace {

const vt_installer_window* g_window = vt_add_installer_window("test_pass_wait");

// The pass as the install step polls it between frames: news is any status but running.
int g_cursor = 0, g_polls = 0;
install_poll_t g_last = install_running;
int poll_pass() {
  ++g_polls;
  g_last = install_files(g_cursor, 0);
  return g_last != install_running;
}

// One frame whose wait polls the pass (the hook is set for this frame's wait only: the frame's
// own update sets none, so the pass is polled in the wait and nowhere else).
void frame_polling_the_pass() {
  frame_idle_work = poll_pass;
  MACIBM_event_proc();
}

// While the disc's read is held the frames' waits never poll the pass; once it goes on, the
// pools wake the pump: the task copied from the disc is handed to the unpack pool, and the
// unpacked file collected, each by a poll in a frame's wait, and nothing else is polled (one
// poll hands over and collects both when the unpack is quicker than the main thread).
TEST(PassWait, APassWaitingOnTheDiscIsPolledOnlyWhenItsPoolsHaveNews) {
  vt_temp_dir set("set"), work("work"), tmp("tmp");
  ASSERT_EQ(make_sample_discs(set.path.substr(0, set.path.size() - 1), "--discs 1"), 0);
  reset_engine_state();
  dvd_path = set / "disc1/";
  temp_path = tmp.path;
  dest_dir_path = work / "Install/Vantrel/";
  ASSERT_EQ(zip_to_file(dvd_path + install_name + "/directory.txt.zip", temp_path, nullptr, 0), 0);
  ASSERT_EQ(read_directory(temp_path + "directory.txt", ""), 3);
  // One file to install: the first of disc 1 that this platform wants.
  int entry = -1;
  for (size_t i = 0; i < sim_info.size(); ++i) {
    file_version_struct& v = sim_info[i].current();
    v.install = 0;
    if (entry < 0 && v.disk_num == 0 && v.wanted_md5 != "GONE" &&
        want_this_f((int)i, (int)sim_info[i].versions.size() - 1))
      entry = (int)i;
  }
  ASSERT_GE(entry, 0);
  file_version_struct& v = sim_info[entry].current();
  v.install = 1;
  ASSERT_EQ(make_dirs(), 0);
  open_gate gate(dvd_path + install_name + "/" + v.path + suffix_for_file(entry));
  if (!gate.available()) GTEST_SKIP() << "cannot hold a file's opening here: " << gate.reason();

  g_cursor = 0;
  ASSERT_EQ(install_files(g_cursor, 0), install_running);  // the file queued for its copy
  ASSERT_TRUE(gate.wait_held());
  g_polls = 0;
  for (int i = 0; i < 5; ++i) frame_polling_the_pass();
  EXPECT_EQ(g_polls, 0) << "frames waiting on the disc polled the pass";

  gate.release();
  for (int i = 0; i < 1000 && g_last == install_running; ++i) frame_polling_the_pass();
  EXPECT_EQ(g_last, install_done);
  EXPECT_GE(g_polls, 1);
  EXPECT_LE(g_polls, 2) << "polled more often than its pools retired tasks";
  EXPECT_EQ(v.up_to_date, 1);
  EXPECT_TRUE(vt_exists(listed_file_path(v.path)));
  if (g_last != install_done) install_files_kill();
}

}  // namespace

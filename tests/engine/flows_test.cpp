// The DVD flows' step logic without a window: the start of a run, the deletion of a cancelled
// copy, and the disc check against generated discs bind-mounted in a private mount namespace.
#include <gtest/gtest.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>

#include "FILE_compress.h"
#include "copy_lock.h"
#include "disc_fixture.h"
#include "FILE_errors.h"
#include "dvd_flows.h"
#include "dvd_steps.h"
#include "wizard_steps.h"
#include "harness/log_test.h"
#include "ins_tasks.h"
#include "sub_wins.h"
#include "utils.h"
#include "web_flows.h"
#include "wizard.h"

namespace {

const std::string kNew = "22222222222222222222222222222222";
const std::string kMine = "99999999999999999999999999999999";

int count_of(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

// Every entry below folder, one a line, sorted, then the contents of its files in that order.
std::string tree_of(const std::string& folder) {
  return vt_run({"sh", "-c", "cd '" + folder + "' && find . | sort && find . -type f | sort | "
                                                "xargs -r -d '\\n' cat"})
      .output;
}

int g_answer = 0;
int g_asked = 0;
int scripted(std::string, int) {
  ++g_asked;
  return g_answer;
}

void add_entry(const std::string& path, const std::string& installed) {
  file_history_struct h;
  file_version_struct v;
  v.path = "Vantrel/" + path;
  v.wanted_md5 = kNew;
  v.installed_md5 = installed;
  v.installed_size = 4;
  h.versions.push_back(v);
  sim_info.push_back(h);
}

// The files Resources/old.txt and Resources/old2.txt of a copy, no longer wanted: their older
// version (kMine) stands in the copy as installed_md5 says, and each goes in the next run.
void add_unwanted_resources(const std::string& installed) {
  for (const char* name : {"old.txt", "old2.txt"}) {
    file_history_struct h;
    file_version_struct old, gone;
    old.path = gone.path = std::string("Vantrel/Resources/") + name;
    old.wanted_md5 = kMine;
    gone.wanted_md5 = "GONE";
    gone.installed_md5 = installed;
    h.versions = {old, gone};
    sim_info.push_back(h);
  }
}

// A test HOME, so the registration file and the $HOME rule are the test's own.
struct Flows : vt_log_test {
  vt_temp_dir home{"home"};
  std::string old_home;
  std::string reg;
  void SetUp() override {
    vt_log_test::SetUp();
    reset_engine_state();
    old_home = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", home.path.substr(0, home.path.size() - 1).c_str(), 1);
    reg = home / ".vantrel/vantrel_install.txt";
    choose_files_question = scripted;
    g_asked = 0;
    dvd_install_is_running = repair_is_running = scenery_install_is_running = 0;
    vt_mkdirs(home / "Parent");
    dest_dir_path = home / "Parent/Vantrel 10/";
    add_entry("Resources/a.txt", "NONE");
    add_entry("Aircraft/Trainer/b.acf", "NONE");
  }
  void TearDown() override {
    choose_files_question = select_alert;
    setenv("HOME", old_home.c_str(), 1);
    vt_log_test::TearDown();
  }
  // A repair or a change of scenery works only on a copy: dest_dir_path gets a copy's folders.
  static void make_copy_folders() {
    for (const char* d : {"Airfoils", "Instructions", "Output", "Resources"})
      ASSERT_TRUE(vt_mkdirs(dest_dir_path + d));
  }
};

// The start work in its three outcomes: cancelled in the decisions (nothing made, nothing
// registered), folders that cannot be made, and a started run (folders, one registration,
// flag set, error count zeroed).
TEST_F(Flows, StartOfARun) {
  sim_info[1].current().installed_md5 = kMine;  // asks; cancelled
  g_answer = 3;
  dvd_run(dvd_flow_install).cursor = 7;
  EXPECT_EQ(dvd_start_run(dvd_flow_install), dvd_start_cancelled);
  EXPECT_EQ(g_asked, 1);
  EXPECT_FALSE(vt_exists(dest_dir_path));
  EXPECT_FALSE(vt_exists(reg));
  EXPECT_EQ(dvd_install_is_running, 0);
  EXPECT_NE(log().find("Starting install at "), std::string::npos);

  sim_info[1].current().installed_md5 = "NONE";
  std::string good = dest_dir_path;
  vt_write_file(home / "Blocked", "a file where a folder should go");
  dest_dir_path = home / "Blocked/Vantrel 10/";
  testing::internal::CaptureStdout();  // make_dirs' notice, drawn as text without a window
  EXPECT_EQ(dvd_start_run(dvd_flow_install), dvd_start_no_folder);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(dvd_install_is_running, 0);
  EXPECT_FALSE(vt_exists(reg));

  dest_dir_path = good;
  num_install_errors = 5;
  EXPECT_EQ(dvd_start_run(dvd_flow_install), dvd_started);
  EXPECT_EQ(dvd_run(dvd_flow_install).cursor, 0);
  EXPECT_EQ(dvd_install_is_running, 1);
  EXPECT_EQ(num_install_errors, 0);
  EXPECT_EQ(current_disk, -1) << "a run checks the disc in the drive before it copies";
  EXPECT_TRUE(vt_exists(dest_dir_path + "Aircraft/Trainer"));
  EXPECT_TRUE(vt_exists(dest_dir_path + "Output/preferences"));
  EXPECT_EQ(sim_info[0].current().install, 1);
  EXPECT_EQ(vt_read_file(reg), dest_dir_path + "\n");

  // Repair and scenery runs never register the copy.
  vt_write_file(reg, "");
  ASSERT_NO_FATAL_FAILURE(make_copy_folders());
  EXPECT_EQ(dvd_start_run(dvd_flow_repair), dvd_started);
  EXPECT_EQ(dvd_start_run(dvd_flow_scenery), dvd_started);
  EXPECT_EQ(repair_is_running + scenery_install_is_running, 2);
  EXPECT_EQ(vt_read_file(reg), "");
}

// A cancelled install deletes the folder it made and nothing beside it.
TEST_F(Flows, CancelledCopyIsDeletedAndNothingBesideIt) {
  vt_mkdirs(home / "Parent/Other");
  vt_write_file(home / "Parent/Other/keep.txt", "x");
  ASSERT_EQ(dvd_start_run(dvd_flow_install), dvd_started);
  vt_write_file(dest_dir_path + "Resources/a.txt", "partial");
  ASSERT_EQ(symlink((home / "Parent/Other").c_str(), (dest_dir_path + "link").c_str()), 0);
  EXPECT_EQ(dvd_delete_partial_copy(), 0);
  EXPECT_FALSE(vt_exists(dest_dir_path));
  EXPECT_EQ(vt_read_file(home / "Parent/Other/keep.txt"), "x");
  EXPECT_TRUE(vt_exists(home / "Parent"));
}

// What the notice of a kept copy says when another folder, a link or a file stands at its path.
const char kNotTheCopy[] = "It is no longer the one I was installing Vantrel into.";

// Folders the run did not make, or reached through a link, are never deleted. The user is told
// the copy is still there, or, when something else has taken its path (a link to the user's
// folder, a parent swapped for a link to another place), that what stands there is not the copy.
TEST_F(Flows, CopyNotMadeByThisRunOrReachedThroughALinkStays) {
  // The destination exists by the time the install starts: the install does not start there,
  // says so, and the folder keeps just what it had.
  vt_mkdirs(dest_dir_path);
  vt_write_file(dest_dir_path + "mine.txt", "user data");
  testing::internal::CaptureStdout();
  EXPECT_EQ(dvd_start_run(dvd_flow_install), dvd_start_no_folder);
  std::string notice = testing::internal::GetCapturedStdout();
  EXPECT_NE(notice.find("The folder 'Vantrel 10' already exists inside the folder"),
            std::string::npos) << notice;
  EXPECT_EQ(vt_run({"ls", "-A", dest_dir_path}).output, "mine.txt\n");
  EXPECT_FALSE(dvd_run(dvd_flow_install).lock.held());

  // Made by this run, then swapped for a link to the user's own folder: the link is not
  // followed and the folder behind it keeps its files.
  vt_sh("rm -rf '" + dest_dir_path + "'");
  ASSERT_EQ(dvd_start_run(dvd_flow_install), dvd_started);
  vt_sh("rm -rf '" + dest_dir_path + "'");
  vt_mkdirs(home / "Documents");
  vt_write_file(home / "Documents/thesis.txt", "years of work");
  std::string dest = dest_dir_path.substr(0, dest_dir_path.size() - 1);
  ASSERT_EQ(symlink((home / "Documents").c_str(), dest.c_str()), 0);
  testing::internal::CaptureStdout();
  EXPECT_NE(dvd_delete_partial_copy(), 0);
  notice = testing::internal::GetCapturedStdout();
  EXPECT_NE(notice.find(kNotTheCopy), std::string::npos) << notice;
  EXPECT_EQ(vt_read_file(home / "Documents/thesis.txt"), "years of work");

  // A parent reached through a link: the copy's real path is not below the chosen parent.
  unlink(dest.c_str());
  ASSERT_EQ(dvd_start_run(dvd_flow_install), dvd_started);
  vt_sh("mkdir -p '" + home.path + "Elsewhere/Vantrel 10' && echo keep > '" + home.path +
        "Elsewhere/Vantrel 10/f' && rm -rf '" + home.path + "Parent' && ln -s '" + home.path +
        "Elsewhere' '" + home.path + "Parent'");
  testing::internal::CaptureStdout();
  EXPECT_NE(dvd_delete_partial_copy(), 0);
  notice = testing::internal::GetCapturedStdout();
  EXPECT_NE(notice.find(kNotTheCopy), std::string::npos) << notice;
  EXPECT_EQ(vt_read_file(home / "Elsewhere/Vantrel 10/f"), "keep\n");
}

// A home folder that cannot be written: the finish page gives the first error on the way (its
// ".vantrel" folder could not be made) as why the copy is not recorded, not the registration
// file that is then missing.
TEST_F(Flows, AnUnwritableHomeIsWhyTheCopyIsNotRecorded) {
  vt_temp_dir ro_home("ro_home");
  const std::string h = ro_home.path.substr(0, ro_home.path.size() - 1);
  ASSERT_EQ(vt_ns_bind(h, h), 0);
  struct unbind {
    std::string f;
    ~unbind() { vt_ns_unmount(f); }
  } unbind_later{h};
  setenv("HOME", h.c_str(), 1);
  ASSERT_EQ(dvd_start_run(dvd_flow_install), dvd_started);
  EXPECT_EQ(dvd_state.unrecorded, EROFS);
  wizard_screen screen;
  dvd_done_install(1, screen);
  EXPECT_NE(screen.body.find("could not record it in " + ro_home.path +
                             ".vantrel/vantrel_install.txt (" + error_str(EROFS) + ")"),
            std::string::npos)
      << screen.body;
  EXPECT_NE(log().find("could not make the folder " + ro_home.path + ".vantrel/: "),
            std::string::npos)
      << log();
  dvd_end_run(dvd_flow_install);
}

// The demo's cancel goes through the install's stop: the copy it made is deleted, and the
// record of that copy is cleared whether or not the deletion worked, so no later stop can take
// a folder for this run's copy.
TEST_F(Flows, DemoStopDeletesItsCopyAndClearsItsRecord) {
  vt_mkdirs(dest_dir_path);
  copy_lock run_lock;  // the demo run's hold on its copy, shared by this process
  ASSERT_EQ(run_lock.take(dest_dir_path), 0);
  dvd_record_run_dest(false);
  ASSERT_TRUE(dvd_state.made_copy.made);
  demo_install_is_running = 1;
  EXPECT_EQ(demo_stop_run(), dvd_stopped);
  EXPECT_FALSE(vt_exists(dest_dir_path));
  EXPECT_FALSE(dvd_state.made_copy.made);
  EXPECT_EQ(demo_install_is_running, 0);

  // Swapped for another folder after it was recorded: it stays, the user is told that the folder
  // at the path is not the copy (never that the copy is still there), and the record is gone all
  // the same.
  vt_mkdirs(dest_dir_path);
  ASSERT_EQ(run_lock.take(dest_dir_path), 0);
  dvd_record_run_dest(false);
  std::string dest = dest_dir_path.substr(0, dest_dir_path.size() - 1);
  vt_sh("mv '" + dest + "' '" + dest + ".old' && mkdir '" + dest + "' && echo keep > '" + dest +
        "/f'");
  demo_install_is_running = 1;
  testing::internal::CaptureStdout();
  EXPECT_EQ(demo_stop_run(), dvd_copy_kept);
  std::string notice = testing::internal::GetCapturedStdout();
  EXPECT_NE(notice.find(kNotTheCopy), std::string::npos) << notice;
  EXPECT_EQ(notice.find("I could not delete the partially installed copy"), std::string::npos)
      << notice;
  EXPECT_EQ(vt_read_file(dest_dir_path + "f"), "keep\n");
  EXPECT_FALSE(dvd_state.made_copy.made);
  EXPECT_EQ(demo_install_is_running, 0);
}

// A new copy's folder is made by its lock (with its missing parents), so a second installer
// aiming at the same new place finds it locked. What the lock made goes again when the hold
// ends with nothing put in it; a folder that got files stays, and a folder that was there
// before is not the lock's.
TEST_F(Flows, TheLockMakesANewCopysFolder) {
  dest_dir_path = home / "New/Vantrel 10/";
  copy_lock lock;
  bool made = false;
  ASSERT_EQ(lock.take(dest_dir_path, &made), 0);
  EXPECT_TRUE(made);
  EXPECT_TRUE(copy_lock::holds(dest_dir_path));
  int fd = open(dest_dir_path.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0) << "another installer could lock the new copy";
  lock.release();
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  close(fd);
  EXPECT_FALSE(vt_exists(home / "New"));

  ASSERT_EQ(lock.take(dest_dir_path, &made), 0);
  EXPECT_TRUE(made);
  ASSERT_TRUE(vt_write_file(dest_dir_path + "f", "x"));
  lock.release();
  EXPECT_FALSE(copy_lock::holds(dest_dir_path));
  EXPECT_EQ(vt_read_file(dest_dir_path + "f"), "x");

  ASSERT_EQ(unlink((dest_dir_path + "f").c_str()), 0);
  ASSERT_EQ(lock.take(dest_dir_path, &made), 0);
  EXPECT_FALSE(made);
  lock.release();
  EXPECT_TRUE(vt_exists(dest_dir_path)) << "an empty folder that was there before was removed";
}

// A new install's folder is made by its lock and by nothing else: whatever stands at the path
// by then (a folder with or without files, a link to one, a link that leads nowhere, a plain
// file) is left exactly as it is and refused with EEXIST, nothing held. With nothing there, the
// folder and its missing parents are made and held, and go again when the hold ends.
TEST_F(Flows, ANewCopysLockTakesOnlyAFolderItMakes) {
  const std::string other = home / "Other";
  ASSERT_TRUE(vt_mkdirs(other));
  ASSERT_TRUE(vt_write_file(other + "/mine.txt", "the user's own"));
  struct row {
    const char* what;
    std::function<void(const std::string&)> put;  // puts it at the path (no slash)
  };
  const row rows[] = {
      {"nothing", [](const std::string&) {}},
      {"an empty folder", [](const std::string& p) { ASSERT_TRUE(vt_mkdirs(p)); }},
      {"a folder with a file",
       [](const std::string& p) {
         ASSERT_TRUE(vt_mkdirs(p + "/Output"));
         ASSERT_TRUE(vt_write_file(p + "/Output/log.txt", "x"));
       }},
      {"a link to a folder",
       [&](const std::string& p) { ASSERT_EQ(symlink(other.c_str(), p.c_str()), 0); }},
      {"a link that leads nowhere",
       [&](const std::string& p) { ASSERT_EQ(symlink((home / "none").c_str(), p.c_str()), 0); }},
      {"a plain file", [](const std::string& p) { ASSERT_TRUE(vt_write_file(p, "x")); }},
  };
  const std::string tree_cmd = "cd '" + home.path + "' && find . -path ./.vantrel -prune -o "
                               "-print | sort && find . -type f | sort | xargs -r md5sum";
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    vt_sh("rm -rf '" + home / "New" + "'");
    const std::string path = home / "New/Vantrel 10";
    const bool nothing = std::string(r.what) == "nothing";
    if (!nothing) {
      ASSERT_TRUE(vt_mkdirs(home / "New"));
    }
    r.put(path);
    const std::string before = vt_run({"sh", "-c", tree_cmd}).output;
    copy_lock lock;
    const int got = lock.take_new(path + "/");
    if (nothing) {
      EXPECT_EQ(got, 0);
      EXPECT_TRUE(lock.held());
      EXPECT_TRUE(copy_lock::holds(path + "/"));
      lock.release();
      EXPECT_FALSE(vt_exists(home / "New")) << "what the lock made stayed";
    } else {
      EXPECT_EQ(got, EEXIST);
      EXPECT_FALSE(lock.held());
      EXPECT_EQ(vt_run({"sh", "-c", tree_cmd}).output, before);
    }
  }
}

// A lock with static storage, as the runs' own are, still held when the program ends: it is
// destroyed during the static destruction (after the lock registry's file would have destroyed
// its own statics), and must end cleanly there; a fault shows as a sanitizer report at exit.
copy_lock g_held_at_exit;
TEST_F(Flows, ALockHeldAtTheProgramsEndIsReleasedCleanly) {
  ASSERT_EQ(g_held_at_exit.take(dest_dir_path), 0);
  EXPECT_TRUE(g_held_at_exit.held());
}

// A file that cannot be deleted (its folder is on a read-only file system, which stops root
// too) is an error of the run: a scenery run whose only work is that deletion ends on the
// error finish text.
TEST_F(Flows, AFailedDeletionIsAnErrorOfTheRun) {
  sim_info.clear();
  // Two unpicked files on a read-only file system: each is an error of the run, and the cause,
  // which would repeat for every other file there, is told in one notice.
  add_unwanted_resources(kMine);  // the older version is installed: it goes without a question
  const std::string folder = dest_dir_path + "Resources";
  ASSERT_NO_FATAL_FAILURE(make_copy_folders());
  vt_write_file(folder + "/old.txt", "old");
  vt_write_file(folder + "/old2.txt", "old");
  ASSERT_EQ(vt_ns_bind(folder, folder), 0);
  struct unbind {
    std::string f;
    ~unbind() { vt_ns_unmount(f); }
  } unbind_later{folder};

  num_install_errors = 0;
  testing::internal::CaptureStdout();  // the notice, drawn as text without a window
  ASSERT_EQ(dvd_start_run(dvd_flow_scenery), dvd_started);
  std::string notice = testing::internal::GetCapturedStdout();
  EXPECT_EQ(count_of(notice, "Could not delete a file that I no longer want to have!"), 1)
      << notice;
  EXPECT_EQ(num_install_errors, 2);
  EXPECT_EQ(vt_read_file(folder + "/old2.txt"), "old");
  EXPECT_EQ(vt_read_file(folder + "/old.txt"), "old");
  EXPECT_EQ(sim_info[0].current().installed_md5, kMine) << "a later repair still sees it";
  stg.num_to_install = 0;
  stg.num_to_delete = 2;  // as the map counted them
  wizard_screen screen;
  dvd_done_scenery(1, screen);
  EXPECT_EQ(screen.body.find("There were errors while removing your scenery."), 0u) << screen.body;
  EXPECT_TRUE(screen.choice_labels.empty()) << "no Run Vantrel Now after an error";
  dvd_end_run(dvd_flow_scenery);
}

// The copy folder replaced at its path before the run's deletions (here while the user answers
// about a changed file): the user's files of the same names in the new folder stay, and so do
// the old copy's; every deletion is skipped with a log line and is an error of the run, the
// folder is told gone once, with no question or notice after it, and the run never ends as a
// success.
TEST_F(Flows, ADeletionNeverReachesAFolderThatTookTheCopysPath) {
  sim_info.clear();
  add_unwanted_resources(kNew);  // changed by hand: the user is asked before it goes
  const std::string dest = strip_slash(dest_dir_path), moved = dest + ".moved";
  ASSERT_NO_FATAL_FAILURE(make_copy_folders());
  vt_write_file(dest_dir_path + "Resources/old.txt", "old");
  vt_write_file(dest_dir_path + "Resources/old2.txt", "old");
  bool swapped = false;
  // The question is where the folder is swapped: the lock is already held, the deletions not
  // yet done.
  static std::function<void()> swap;
  swap = [&] {
    ASSERT_EQ(rename(dest.c_str(), moved.c_str()), 0);
    vt_mkdirs(dest_dir_path + "Resources");
    vt_write_file(dest_dir_path + "Resources/old.txt", "the user's own");
    vt_write_file(dest_dir_path + "Resources/old2.txt", "the user's own too");
    swapped = true;
  };
  choose_files_question = [](std::string, int) {
    ++g_asked;
    swap();
    return 4;  // delete every such file of the folder
  };
  stg.log_actions = 0;
  num_install_errors = 0;
  testing::internal::CaptureStdout();  // the notice, drawn as text without a window
  ASSERT_EQ(dvd_start_run(dvd_flow_scenery), dvd_started);
  std::string notice = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(swapped);
  EXPECT_EQ(g_asked, 1);
  EXPECT_EQ(vt_read_file(dest_dir_path + "Resources/old.txt"), "the user's own");
  EXPECT_EQ(vt_read_file(dest_dir_path + "Resources/old2.txt"), "the user's own too");
  EXPECT_EQ(vt_read_file(moved + "/Resources/old.txt"), "old") << "nothing more is deleted";
  EXPECT_EQ(vt_read_file(moved + "/Resources/old2.txt"), "old");
  EXPECT_EQ(count_of(notice, "The folder I am installing into, " + dest_dir_path + ", is gone"), 1)
      << notice;
  EXPECT_EQ(notice.find("Could not delete a file"), std::string::npos) << notice;
  EXPECT_EQ(num_install_errors, 2);
  EXPECT_EQ(sim_info[0].current().installed_md5, kNew) << "a later repair still sees it";
  std::string l = log();
  for (const char* name : {"old.txt", "old2.txt"})
    EXPECT_NE(l.find("DELETING  file " + dest_dir_path + "Resources/" + name + ", with result=" +
                     std::to_string(err_folder_replaced) + ". Skipped: the folder " +
                     dest_dir_path + " is gone."),
              std::string::npos)
        << l;
  // Told already: the end of the pass adds neither a notice nor an error.
  testing::internal::CaptureStdout();
  EXPECT_TRUE(dvd_copy_folder_gone_at_end(dvd_flow_scenery));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(num_install_errors, 2);
  stg.num_to_install = 0;
  stg.num_to_delete = 2;
  wizard_screen screen;
  dvd_done_scenery(1, screen);
  EXPECT_EQ(screen.body.find("There were errors while removing your scenery."), 0u) << screen.body;
  dvd_end_run(dvd_flow_scenery);
  swap = nullptr;
  vt_sh("rm -rf '" + moved + "'");
}

// An install whose registration cannot be written says so on its finish page, with the reason;
// one that was recorded says only that it succeeded.
TEST_F(Flows, ACopyThatCannotBeRecordedIsToldOnTheFinishPage) {
  vt_mkdirs(reg);  // a folder where the registration file should be: even root cannot append
  ASSERT_EQ(dvd_start_run(dvd_flow_install), dvd_started);
  dvd_end_run(dvd_flow_install);
  num_install_errors = 0;
  wizard_screen screen;
  dvd_done_install(1, screen);
  EXPECT_EQ(screen.body, "Installation was successful.\n\nVantrel was installed, but I could not "
                         "record it in " + reg + " (Is a directory), so this installer will not "
                         "find it later to repair it or to change its scenery.");
  EXPECT_NE(log().find("could not append registration file: " + reg), std::string::npos);

  rmdir(reg.c_str());
  vt_sh("rm -rf '" + dest_dir_path + "'");
  ASSERT_EQ(dvd_start_run(dvd_flow_install), dvd_started);
  dvd_end_run(dvd_flow_install);
  wizard_screen recorded;
  dvd_done_install(1, recorded);
  EXPECT_EQ(recorded.body, "Installation was successful.");
  EXPECT_EQ(vt_read_file(reg), dest_dir_path + "\n");
}

// A run's copy folder is the one its lock holds: a folder that takes its path afterwards is
// not it. Found gone at the end of a pass in which no file failed (replaced after its last
// file), the run has an error, told once in a notice naming the folder, and the finish page
// never says it was successful; once the user was asked about it, nothing more is said. The
// writes made durable are the locked folder's, wherever it went.
TEST_F(Flows, ACopyFolderGoneAtTheEndIsAnErrorToldOnce) {
  ASSERT_EQ(dvd_start_run(dvd_flow_install), dvd_started);
  ASSERT_TRUE(pass_root);
  EXPECT_FALSE(dvd_copy_folder_gone_at_end(dvd_flow_install));
  EXPECT_EQ(num_install_errors, 0);
  const std::string dest = strip_slash(dest_dir_path);
  ASSERT_EQ(rename(dest.c_str(), (dest + ".moved").c_str()), 0);
  EXPECT_EQ(sync_copy_writes(), 0) << "the locked folder is synced, not the path";
  vt_mkdirs(dest_dir_path + "Resources");  // a new folder with the same subfolders
  testing::internal::CaptureStdout();
  EXPECT_TRUE(dvd_copy_folder_gone_at_end(dvd_flow_install));
  std::string notice = testing::internal::GetCapturedStdout();
  EXPECT_EQ(count_of(notice, "The folder I am installing into, " + dest_dir_path + ", is gone"), 1)
      << notice;
  EXPECT_EQ(num_install_errors, 1);
  EXPECT_NE(dvd_done_body(dvd_flow_install, num_install_errors, 0, 0),
            "Installation was successful.");
  // Asked already during the pass: no second notice, no second error.
  dvd_run(dvd_flow_install).skipped_causes.insert(INT_MIN);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(dvd_copy_folder_gone_at_end(dvd_flow_install));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(num_install_errors, 1);
  dvd_end_run(dvd_flow_install);
  EXPECT_FALSE(pass_root) << "the run's end lets the folder go";

  // Replaced between the lock and the start of the pass: the folder at the path is not the one
  // the lock holds.
  copy_lock lock;
  ASSERT_EQ(lock.take(dest_dir_path), 0);
  ASSERT_EQ(vt_sh("mv '" + dest + "' '" + dest + ".second' && mkdir '" + dest + "'"), 0);
  dvd_record_copy_folder(&lock);
  EXPECT_TRUE(dvd_copy_folder_gone());
  dvd_forget_copy_folder();
  lock.release();
}

// A partial copy that cannot be looked at (here a loop of links above it) is not taken for one
// that is gone: the user is told it may still be there.
TEST_F(Flows, ACopyThatCannotBeLookedAtIsNotTakenForGone) {
  ASSERT_EQ(dvd_start_run(dvd_flow_install), dvd_started);
  ASSERT_EQ(rename((home / "Parent").c_str(), (home / "Parent.real").c_str()), 0);
  ASSERT_EQ(symlink((home / "Parent").c_str(), (home / "Parent").c_str()), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(dvd_delete_partial_copy(), ELOOP);
  std::string notice = testing::internal::GetCapturedStdout();
  EXPECT_NE(notice.find("I could not delete the partially installed copy of Vantrel."),
            std::string::npos) << notice;
  EXPECT_TRUE(vt_exists(home / "Parent.real/Vantrel 10/Output"));
  dvd_end_run(dvd_flow_install);
}

// The path's line as an install run ends with the copy's path changed under it, whether the run
// added the line or found it there (an earlier run whose copy was away at its end left it, or a
// copy deleted by hand): a copy that is only away (moved, the path unreadable, reached again
// through a link) keeps its line, to be found once it is back, and so does a copy of the
// simulator standing at the path (another run's, or this copy back under a new identity); a
// path that now leads to anything else loses it. Every other line of the list stays. A line found
// there may spell the path without its "/", or with two (the list edited by hand): it names the
// same folder, so it is the run's line just the same, and it is kept or dropped as it is spelled.
TEST_F(Flows, ALineStaysWhileItsCopyIsOnlyAway) {
  // The copy's folders as "Find It" knows a copy; each way starts with one of its files placed.
  add_entry("Airfoils/c.afl", "NONE");
  add_entry("Instructions/d.txt", "NONE");
  const std::string dest = strip_slash(dest_dir_path), moved = dest + ".moved";
  const std::string other = "/elsewhere/Vantrel 9/\n";
  const std::string users = home / "Users folder";
  vt_mkdirs(users + "/sub");
  for (int i = 0; i < 5; ++i)
    vt_write_file(users + "/sub/letter_" + std::to_string(i) + ".txt", "the user's own");
  const bool can_mount = vt_ns_active();
  struct way {
    const char* name;
    std::function<void()> change;  // after the copy was moved to `moved`, or in its place
    bool kept;
    bool on_a_disk = false;  // the path is a disk's mount point afterwards
  };
  const way ways[] = {
      {"moved away", [] {}, true},
      {"moved, a link to it in its place",
       [&] { ASSERT_EQ(symlink(moved.c_str(), dest.c_str()), 0); }, true},
      {"under a loop of links", [&] {
         ASSERT_EQ(rename((home / "Parent").c_str(), (home / "Parent.real").c_str()), 0);
         ASSERT_EQ(symlink((home / "Parent").c_str(), (home / "Parent").c_str()), 0);
       }, true},
      {"another folder", [&] { ASSERT_EQ(mkdir(dest.c_str(), 0755), 0); }, false},
      {"a file", [&] { ASSERT_TRUE(vt_write_file(dest, "mine")); }, false},
      {"a link elsewhere", [&] { ASSERT_EQ(symlink(home.path.c_str(), dest.c_str()), 0); }, false},
      {"a link to nothing", [&] {
         ASSERT_EQ(symlink((home / "none").c_str(), dest.c_str()), 0);
       }, false},
      {"a user's folder", [&] { ASSERT_EQ(vt_sh("cp -a '" + users + "' '" + dest + "'"), 0); },
       false},
      // What a user remaking the layout of a moved copy has: nothing a repair should fill.
      {"a copy's folders without its files", [&] {
         ASSERT_EQ(vt_sh("cd '" + moved + "' && find . -type d -exec mkdir -p '" + dest +
                         "/{}' ';'"), 0);
       }, false},
      {"another copy", [&] {
         for (const char* f : {"Airfoils", "Instructions", "Output", "Resources"})
           ASSERT_TRUE(vt_mkdirs(dest + "/" + f));
         ASSERT_TRUE(vt_write_file(dest + "/Resources/a.txt", "another run's"));
       }, true},
      {"this copy copied back in place",
       [&] { ASSERT_EQ(vt_sh("cp -a '" + moved + "' '" + dest + "'"), 0); }, true},
      {"this copy back on a disk with another device number", [&] {
         ASSERT_EQ(mkdir(dest.c_str(), 0755), 0);
         ASSERT_EQ(vt_ns_tmpfs(dest, "8m"), 0);
         ASSERT_EQ(vt_sh("cp -a '" + moved + "/.' '" + dest + "/'"), 0);
       }, true, true},
  };
  // The path's line before the run ("": none, the run writes it) and as the run leaves it.
  const std::pair<const char*, std::string> lines[] = {
      {"a line written", ""},
      {"a line found", dest_dir_path},
      {"a line found without its /", dest},
      {"a line found with //", dest_dir_path + "/"},
  };
  for (const auto& found : lines) {
    for (const way& w : ways) {
      SCOPED_TRACE(std::string(w.name) + ", " + found.first);
      if (w.on_a_disk && !can_mount) {
        std::cout << "[  SKIPPED ] \"" << w.name << "\": " << vt_ns_reason() << "\n";
        continue;
      }
      vt_sh("rm -rf '" + home / "Parent" + "' '" + home / "Parent.real" + "' && mkdir '" +
            home / "Parent" + "'");
      ASSERT_TRUE(vt_mkdirs(home / ".vantrel"));
      const std::string line = (found.second.empty() ? dest_dir_path : found.second) + "\n";
      ASSERT_TRUE(vt_write_file(reg, other + (found.second.empty() ? "" : line)));
      ASSERT_EQ(dvd_start_run(dvd_flow_install), dvd_started);
      ASSERT_EQ(vt_read_file(reg), other + line);
      ASSERT_TRUE(vt_write_file(dest_dir_path + "Resources/a.txt", "placed"));
      ASSERT_EQ(rename(dest.c_str(), moved.c_str()), 0);
      w.change();
      dvd_end_run(dvd_flow_install);
      EXPECT_EQ(vt_read_file(reg), other + (w.kept ? line : ""));
      if (w.on_a_disk) {
        EXPECT_EQ(umount2(dest.c_str(), MNT_DETACH), 0) << strerror(errno);
      }
    }
  }
  vt_sh("rm -rf '" + home / "Parent.real" + "' '" + home / "Parent" + "'");
}

// An install that ends early owns the path's line it found as much as one it added, and still
// deletes only what it made: closed before it placed a file, it takes back the folder it made,
// and leaves a whole copy it found at the path; cancelled, it deletes the partial copy it made,
// while a folder that has taken the copy's path is left as it is. The line it found stays where
// the path is empty again (the copy it names was away when the run began, and may come back) or
// holds a copy of the simulator, and goes where a folder that is no copy stands there; spelt
// without its "/" or with two, it is the same folder's line, kept or dropped as it is spelled.
TEST_F(Flows, AnInstallEndedEarlyOwnsTheLineItFound) {
  add_entry("Airfoils/c.afl", "NONE");
  add_entry("Instructions/d.txt", "NONE");
  const std::string dest = strip_slash(dest_dir_path), moved = dest + ".moved";
  const std::string other = "/elsewhere/Vantrel 9/\n";
  enum end_t { closed, cancelled };
  enum at_path_t { made_folder, found_copy, another_copy, users_folder };
  struct way {
    const char* name;
    at_path_t at_path;
    end_t end;
    bool kept;
  };
  const way ways[] = {
      {"closed, nothing placed in the folder it made", made_folder, closed, true},
      {"closed, nothing placed in a copy it found", found_copy, closed, true},
      {"cancelled, its partial copy deleted", made_folder, cancelled, true},
      {"cancelled, another copy in its place", another_copy, cancelled, true},
      {"cancelled, a user's folder in its place", users_folder, cancelled, false},
  };
  // A copy's folders and one of its files, at folder.
  auto make_copy = [](const std::string& folder, const std::string& text) {
    for (const char* f : {"Airfoils", "Instructions", "Output", "Resources"})
      ASSERT_TRUE(vt_mkdirs(folder + "/" + f));
    ASSERT_TRUE(vt_write_file(folder + "/Resources/a.txt", text));
  };
  for (const std::string& spelt : {dest_dir_path, dest, dest_dir_path + "/"}) {
    for (const way& w : ways) {
      SCOPED_TRACE(std::string(w.name) + ", the line " + spelt);
      const std::string line = spelt + "\n";
      vt_sh("rm -rf '" + home / "Parent" + "' && mkdir '" + home / "Parent" + "'");
      ASSERT_TRUE(vt_mkdirs(home / ".vantrel"));
      ASSERT_TRUE(vt_write_file(reg, other + line));
      std::string left;  // what stands at the path, not the run's: as it must stay
      if (w.at_path == found_copy) {
        // A new install does not start in a folder it did not make: the copy and its line stay.
        make_copy(dest, "found");
        left = tree_of(dest);
        testing::internal::CaptureStdout();
        EXPECT_EQ(dvd_start_run(dvd_flow_install), dvd_start_no_folder);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(vt_read_file(reg), other + line);
        EXPECT_EQ(tree_of(dest), left);
        EXPECT_EQ(dvd_install_is_running, 0);
        continue;
      }
      ASSERT_EQ(dvd_start_run(dvd_flow_install), dvd_started);
      ASSERT_EQ(vt_read_file(reg), other + line) << "the line is not found once";
      if (w.at_path == another_copy || w.at_path == users_folder) {
        ASSERT_EQ(rename(dest.c_str(), moved.c_str()), 0);
        if (w.at_path == another_copy) {
          make_copy(dest, "another run's");
        } else {
          ASSERT_TRUE(vt_mkdirs(dest + "/sub"));
          ASSERT_TRUE(vt_write_file(dest + "/sub/letter.txt", "the user's own"));
        }
      }
      if (w.at_path == another_copy || w.at_path == users_folder) left = tree_of(dest);
      testing::internal::CaptureStdout();  // a notice, drawn as text without a window
      if (w.end == closed) {
        dvd_end_unfinished_install();
      } else {
        dvd_stop_made_copy(dvd_run(dvd_flow_install).lock);
        dvd_end_run(dvd_flow_install);
      }
      const std::string notice = testing::internal::GetCapturedStdout();
      EXPECT_EQ(vt_read_file(reg), other + (w.kept ? line : ""));
      if (w.at_path == made_folder) {
        EXPECT_FALSE(vt_exists(dest)) << "the folder the run made stayed";
      } else {
        EXPECT_EQ(tree_of(dest), left) << "what stood at the path changed";
      }
      if (w.at_path == another_copy || w.at_path == users_folder) {
        EXPECT_NE(notice.find("I have left the folder at this location as it is:"),
                  std::string::npos) << notice;
      }
      EXPECT_EQ(dvd_install_is_running, 0);
    }
  }
  vt_sh("rm -rf '" + home / "Parent" + "'");
}

// A write that runs out of space in the middle of an unpacked file keeps the code its callers
// know, and the system's "no space left" behind it, for zip and 7z archives, from a file or from
// memory; nothing is left under the file's name or beside it.
TEST_F(Flows, AnUnpackThatRunsOutOfSpaceKeepsItsCause) {
  vt_temp_dir src("src"), small("small");
  std::string big(512 * 1024, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = (char)(i * 2654435761u >> 13);
  ASSERT_TRUE(vt_write_file(src / "big.bin", big));
  ASSERT_EQ(vt_sh("cd '" + src.path + "' && zip -q -0 big.bin.zip big.bin && "
                  "$(command -v 7zz || command -v 7z) a -bd -bso0 -bsp0 big.bin.7z big.bin"), 0);
  ASSERT_EQ(vt_ns_tmpfs(strip_slash(small.path), "256k"), 0);
  struct unmount_later {
    std::string d;
    ~unmount_later() { vt_ns_unmount(d); }
  } later{strip_slash(small.path)};
  for (const char* kind : {"zip", "7z"})
    for (bool in_memory : {false, true}) {
      SCOPED_TRACE(std::string(kind) + (in_memory ? " in memory" : " from a file"));
      std::string archive = src / (std::string("big.bin.") + kind);
      std::string bytes = vt_read_file(archive);
      item_check_t check;
      int code = in_memory ? archive_bytes_item_to_file(archive, bytes, "big.bin", small.path, &check)
                           : archive_item_to_file(archive, "big.bin", small.path, &check);
      EXPECT_EQ(code, ARC_ERR_SHORT_WRITE);
      EXPECT_EQ(archive_failure_errno(code), ENOSPC);
      EXPECT_TRUE(failure_repeats(archive_failure_errno(code)));
      EXPECT_EQ(vt_sh("test -z \"$(ls -A '" + small.path + "')\""), 0) << "something was left";
    }
  // Other codes: an errno is its own cause; the layer's own codes have none.
  EXPECT_EQ(archive_failure_errno(EROFS), EROFS);
  EXPECT_EQ(archive_failure_errno(err_unpacked_md5), 0);
  EXPECT_EQ(archive_failure_errno(ARC_ERR_ZIP_BAD), 0);
}

// A process that stands for another run and is ended at will: it blocks until killed. Its pid
// is known to the test, which uses it to name what such a run leaves.
struct other_run {
  pid_t pid = -1;
  int ready[2] = {-1, -1};
  // Starts it; with copy_folder, it makes that folder and holds an exclusive flock on it, as an
  // installer working on that copy does, before it reports ready.
  void start(const std::string& copy_folder = "") {
    if (!copy_folder.empty()) {
      ASSERT_TRUE(vt_mkdirs(copy_folder));
    }
    ASSERT_EQ(pipe(ready), 0);
    pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (!copy_folder.empty()) {
        int fd = open(copy_folder.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
      }
      if (write(ready[1], "r", 1) != 1) _exit(1);
      for (;;) pause();
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
  }
  // SIGKILL, as a crash or a killed session ends a run.
  void kill_now() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  ~other_run() {
    kill_now();
    if (ready[0] >= 0) close(ready[0]), close(ready[1]);
  }
};

// Another installer holds the copy: a run of any flow, the web ones too, is refused before it
// decides or writes anything, with the notice (a new install, which makes its own folder, finds
// that one there); once that installer has ended, the run starts.
TEST_F(Flows, ACopyAnotherRunHoldsIsRefused) {
  other_run other;
  ASSERT_NO_FATAL_FAILURE(other.start(dest_dir_path));
  for (dvd_flow_t flow : {dvd_flow_install, dvd_flow_repair, dvd_flow_scenery}) {
    SCOPED_TRACE(flow);
    testing::internal::CaptureStdout();  // the notice, drawn as text without a window
    const bool new_copy = flow == dvd_flow_install;
    EXPECT_EQ(dvd_start_run(flow), new_copy ? dvd_start_no_folder : dvd_start_copy_busy);
    std::string notice = testing::internal::GetCapturedStdout();
    EXPECT_NE(notice.find(new_copy ? "The folder 'Vantrel 10' already exists inside the folder"
                                   : "This copy of Vantrel is in use:\n\n" + dest_dir_path),
              std::string::npos)
        << notice;
    EXPECT_EQ(dvd_run(flow).running, 0);
  }
  // The web update and the web demo install: back on the page the user came from, as it was.
  const struct {
    wizard_step step, back_to;
    const char* notice;
    int resume;
  } web[] = {{net_run_patch, net_check_disk, "This copy of Vantrel is in use:", 1},
             {demo_run_patch, demo_pick_dest, "The folder 'Vantrel 10' already exists", 0}};
  for (const auto& w : web) {
    wizard_screen screen;
    testing::internal::CaptureStdout();
    EXPECT_EQ(w.step(1, screen), 1);
    std::string notice = testing::internal::GetCapturedStdout();
    EXPECT_NE(notice.find(w.notice), std::string::npos) << notice;
    EXPECT_TRUE(screen.next == w.back_to);
    EXPECT_EQ(screen.resume_next, w.resume);
  }
  EXPECT_EQ(demo_install_is_running, 0);
  EXPECT_TRUE(std::filesystem::is_empty(dest_dir_path)) << "the refused runs wrote into the copy";
  EXPECT_FALSE(vt_exists(reg));
  EXPECT_EQ(log().find("Starting install at "), std::string::npos);

  other.kill_now();
  ASSERT_EQ(rmdir(strip_slash(dest_dir_path).c_str()), 0);
  EXPECT_EQ(dvd_start_run(dvd_flow_install), dvd_started);
  EXPECT_EQ(dvd_install_is_running, 1);
  // The run holds the copy now: a stand-in for a second installer cannot lock it...
  int fd = open(dest_dir_path.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
  // ...until the run ends.
  dvd_end_run(dvd_flow_install);
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  close(fd);
}

// A run killed while it wrote left its hidden partial files in the copy; the next pass removes
// those in the folders it writes. A folder the pass does not write keeps what is in it, and a
// user's file that only looks similar stays.
TEST_F(Flows, APassRemovesPartialFilesOfKilledRuns) {
  vt_mkdirs(dest_dir_path + "Aircraft/Trainer");
  ASSERT_NO_FATAL_FAILURE(make_copy_folders());
  vt_mkdirs(dest_dir_path + "Other");
  other_run killed;
  ASSERT_NO_FATAL_FAILURE(killed.start());
  std::string p = std::to_string(killed.pid);
  const std::string partial1 = dest_dir_path + "Aircraft/Trainer/.vt~" + p + "." + p + ".3";
  const std::string partial2 = dest_dir_path + ".vt~" + p + "." + p + ".1";
  const std::string elsewhere = dest_dir_path + "Other/.vt~" + p + "." + p + ".2";
  const std::string lookalike = dest_dir_path + "Aircraft/Trainer/.vt~notes.txt";
  for (const std::string& f : {partial1, partial2, elsewhere, lookalike})
    ASSERT_TRUE(vt_write_file(f, std::string(4096, 'x')));
  killed.kill_now();

  // Without the copy's lock nothing is removed: they could be a live run's.
  remove_partial_files();
  EXPECT_TRUE(vt_exists(partial1));
  EXPECT_TRUE(vt_exists(partial2));

  ASSERT_EQ(dvd_start_run(dvd_flow_repair), dvd_started);
  EXPECT_FALSE(vt_exists(partial1));
  EXPECT_FALSE(vt_exists(partial2));
  EXPECT_TRUE(vt_exists(elsewhere));
  EXPECT_TRUE(vt_exists(lookalike));
  EXPECT_NE(log().find("Removed 2 partial files that an interrupted run left in " + dest_dir_path),
            std::string::npos)
      << log();
  dvd_end_run(dvd_flow_repair);
}

// ---- Disc check -----------------------------------------------------------------------------

class DiscCheck : public disc_set_test {
 protected:
  void SetUp() override {
    disc_set_test::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(zip_to_file(disc(1) + install_name + "/directory.txt.zip", temp_path, nullptr, 0), 0);
    ASSERT_EQ(read_directory(temp_path + "directory.txt", ""), 3);
    dvd_state.copy_folder = copy_folder_t();  // no pass is running
  }
  void TearDown() override {
    disc_set_test::TearDown();
    if (!cwd_.empty()) {
      EXPECT_EQ(chdir(cwd_.c_str()), 0);
    }
  }
  // Runs the check with the disc service's filesystem notice kept off the output.
  int verify() {
    testing::internal::CaptureStderr();
    int r = UTIL_verify_disk();
    testing::internal::GetCapturedStderr();
    return r;
  }
  void enter(const std::string& folder) {
    char buf[4096];
    cwd_ = getcwd(buf, sizeof buf) ? buf : "";
    ASSERT_EQ(chdir(folder.c_str()), 0);
  }

 private:
  std::string cwd_;
};

// The disc that holds the wanted archive (".zip", or ".7z" for global scenery) is found in
// any drive and becomes current; another disc, or none, is not.
TEST_F(DiscCheck, FindsTheDiscThatHoldsTheWantedArchive) {
  for (const char* rel : {"Aircraft/Heavy/Liner/Liner.acf",
                          "Global Scenery/-global terrain-/-34+150/-34+151.dsf"}) {
    SCOPED_TRACE(rel);
    want_file_disk = entry_of(rel);
    ASSERT_EQ(sim_info[want_file_disk].current().disk_num, 1);
    current_disk = 0;
    dvd_path.clear();
    insert(disc(1), work / (std::string("dvd1_") + rel[0] + "/"));
    EXPECT_EQ(verify(), 0);
    EXPECT_EQ(current_disk, 0);
    insert(disc(2), work / (std::string("dvd2_") + rel[0] + "/"));
    EXPECT_EQ(verify(), 1);
    EXPECT_EQ(dvd_path, work / (std::string("dvd2_") + rel[0] + "/"));
    EXPECT_EQ(current_disk, 1);
    eject_all();
  }
}

// After the switch step has forgotten the disc, an archive that happens to lie below the
// working folder under the same relative path is not a disc.
TEST_F(DiscCheck, NoMountedDiscFindsNothingEvenBelowTheWorkingFolder) {
  want_file_disk = entry_of("Aircraft/Heavy/Liner/Liner.acf");
  vt_sh("cp -r '" + disc(2) + "Vantrel 10' '" + work.path + "'");
  enter(work.path);
  dvd_path = "/nowhere/";
  EXPECT_EQ(UTIL_switch_disk(1), 1);
  EXPECT_EQ(dvd_path, "");
  current_disk = 0;
  EXPECT_EQ(verify(), 0);
  EXPECT_EQ(current_disk, 0);
  EXPECT_EQ(dvd_switch_body(), "Please insert DVD number 2 and click continue.");
  EXPECT_EQ(UTIL_switch_disk(1), 1) << "nothing left to forget";
}

// The key file is reset after every check: a folder holding the archive but no
// "dvd_version.txt" is found by the check and then no longer counts as an install disc.
TEST_F(DiscCheck, KeyFileIsResetAfterTheCheck) {
  want_file_disk = entry_of("Aircraft/Heavy/Liner/Liner.acf");
  std::string bare = work / "bare/";
  vt_sh("mkdir -p '" + bare + "Vantrel 10/Vantrel/Aircraft/Heavy/Liner' && cp '" + disc(2) +
        "Vantrel 10/Vantrel/Aircraft/Heavy/Liner/Liner.acf.zip' '" + bare +
        "Vantrel 10/Vantrel/Aircraft/Heavy/Liner/'");
  insert(bare, work / "mnt/");
  EXPECT_EQ(verify(), 1);
  EXPECT_EQ(dvd_path, work / "mnt/");
  dvd_path.clear();
  testing::internal::CaptureStderr();
  EXPECT_EQ(demo.check_any(0, 1), 0);
  testing::internal::GetCapturedStderr();
}

// Why a file failed decides what the user sees: a cause that will repeat for every file is
// asked about once, a disc that was changed or pulled brings back the disc prompt, and anything
// else (a damaged archive, one archive missing from a disc still in the drive) is asked per file.
// The errors of a failing disk mean the disc is gone when met reading the disc, and a failing
// destination (every later file fails alike) when met unpacking into the copy.
TEST_F(DiscCheck, FailureCauses) {
  const int manual = entry_of("Instructions/Manual.txt");         // on disc 1
  const int liner = entry_of("Aircraft/Heavy/Liner/Liner.acf");   // on disc 2
  const std::string drive = work / "dvd/";
  insert(disc(1), drive);
  want_file_disk = manual;
  ASSERT_EQ(verify(), 1);
  struct {
    int code, entry;
    bool on_dest;
    dvd_failure_t cause;
  } in_drive[] = {
      {ENOSPC, manual, true, dvd_failure_repeats},  {EDQUOT, manual, true, dvd_failure_repeats},
      {EROFS, manual, true, dvd_failure_repeats},   {EACCES, manual, true, dvd_failure_repeats},
      {ENOSPC, manual, false, dvd_failure_repeats},  // the temporary folder full
      {err_zip_open, manual, false, dvd_failure_one_file},
      {ENOENT, manual, false, dvd_failure_one_file},  // its archive is there: not the disc's fault
      {ENOENT, liner, false, dvd_failure_one_file},   // the disc that was found is still in the drive
      {EIO, manual, false, dvd_failure_one_file},     // a bad spot of a disc still in the drive
      {EIO, manual, true, dvd_failure_repeats},       // a failing disk under the copy
      {ENXIO, manual, true, dvd_failure_repeats},
      {ENODEV, manual, true, dvd_failure_repeats},
      {ESTALE, manual, true, dvd_failure_repeats},
      {ENOENT, liner, true, dvd_failure_one_file},
  };
  for (const auto& c : in_drive)
    EXPECT_EQ(dvd_failure_cause(c.code, c.entry, c.on_dest), c.cause)
        << c.code << " " << c.entry << " " << c.on_dest;

  eject(drive);
  insert(disc(2), drive);  // changed
  EXPECT_EQ(dvd_failure_cause(ENOENT, manual), dvd_failure_disc_gone);
  EXPECT_EQ(dvd_failure_cause(ENOSPC, manual), dvd_failure_repeats);
  eject(drive);  // pulled
  EXPECT_EQ(dvd_failure_cause(EIO, manual), dvd_failure_disc_gone);
  EXPECT_EQ(dvd_failure_cause(err_zip_open, manual), dvd_failure_one_file);
  EXPECT_EQ(dvd_failure_cause(EIO, manual, true), dvd_failure_repeats) << "the copy's side";

  // As the unpack records it: the question is asked once for the cause, and once answered
  // every later file that meets it is settled (counted and logged) without one.
  dvd_run_t& run = dvd_run(dvd_flow_install);
  run.skipped_causes.clear();
  auto fail = [&](bool on_dest) {
    install_err_num = ARC_ERR_SHORT_WRITE;
    install_err_cause = EIO;
    install_err_on_dest = on_dest;
    install_err_entry = manual;
  };
  fail(true);
  EXPECT_EQ(dvd_settle_failure(dvd_flow_install), 0) << "not yet answered";
  run.skipped_causes.insert(EIO);
  fail(true);
  num_install_errors = 0;
  EXPECT_EQ(dvd_settle_failure(dvd_flow_install), 1);
  EXPECT_EQ(num_install_errors, 1);
  fail(false);  // read from a disc that is gone: asked for again, not skipped
  EXPECT_EQ(dvd_settle_failure(dvd_flow_install), 1);
  EXPECT_EQ(num_install_errors, 1);
  EXPECT_EQ(current_disk, -1);
  std::string message;
  install_files_get_error(message);
  install_files_kill();
  run.skipped_causes.clear();
}

// The folder the pass installs into is gone (removed, another folder in its place, or the file
// system that held it unmounted): whatever error its files meet, that is one cause. The first
// file asks, naming the folder; going on skips every later one with a log line.
TEST_F(DiscCheck, ACopyFolderThatIsGoneIsOneCause) {
  const int manual = entry_of("Instructions/Manual.txt");
  insert(disc(1), work / "dvd/");
  want_file_disk = manual;
  ASSERT_EQ(verify(), 1);
  dest_dir_path = work / "copy/";
  const std::string dest = strip_slash(dest_dir_path);
  vt_mkdirs(dest_dir_path);
  dvd_record_copy_folder();
  EXPECT_EQ(dvd_failure_cause(ENOENT, manual), dvd_failure_one_file) << "the folder is there";

  const std::vector<std::pair<const char*, std::string>> ways = {
      {"removed", "rm -rf '" + dest + "'"},
      {"replaced", "mv '" + dest + "' '" + dest + ".old' && mkdir '" + dest + "'"},
  };
  for (const auto& w : ways) {
    SCOPED_TRACE(w.first);
    vt_mkdirs(dest_dir_path);
    dvd_record_copy_folder();
    ASSERT_EQ(vt_sh(w.second), 0);
    EXPECT_EQ(dvd_failure_cause(ENOENT, manual), dvd_failure_copy_gone);
    EXPECT_EQ(dvd_failure_cause(err_zip_open, manual), dvd_failure_copy_gone);
  }
  vt_mkdirs(dest_dir_path);
  ASSERT_EQ(vt_ns_tmpfs(dest, "1m"), 0);
  dvd_record_copy_folder();
  EXPECT_FALSE(dvd_copy_folder_gone());
  ASSERT_EQ(vt_ns_unmount(dest), 0);
  EXPECT_EQ(dvd_failure_cause(ENOENT, manual), dvd_failure_copy_gone) << "unmounted";

  // Not yet answered: the user is asked (the box itself is proven on the real program).
  install_err_num = install_err_cause = ENOENT;
  install_err_entry = manual;
  EXPECT_EQ(dvd_settle_failure(dvd_flow_install), 0);
  std::string message;
  install_files_get_error(message);
  dvd_run(dvd_flow_install).skipped_causes.clear();
  dvd_state.copy_folder = copy_folder_t();
}

// A disk of the user's mounted inside the copy (its Instructions folder) is part of the copy as
// the pass meets it: the pass's end finds nothing wrong. Taken away after the pass placed its
// files there, those files went with it: the end finds that folder gone, counts an error of the
// run and tells it in one notice naming the folder, so the run does not end as a success.
TEST_F(DiscCheck, AFolderOfTheCopyWhoseDiskWasTakenAwayFailsTheEnd) {
  const int manual = entry_of("Instructions/Manual.txt");
  set_install_filter(1, 1);
  ASSERT_TRUE(want_this_f(manual, (int)sim_info[manual].versions.size() - 1));
  for (auto& h : sim_info) h.current().install = 0;
  sim_info[manual].current().install = 1;
  dest_dir_path = work / "copy/";
  const std::string inside = dest_dir_path + "Instructions";
  vt_mkdirs(inside);
  ASSERT_EQ(vt_ns_tmpfs(inside, "1m"), 0);
  dvd_record_copy_folder();
  num_install_errors = 0;
  dvd_run_t& run = dvd_run(dvd_flow_repair);
  run.skipped_causes.clear();
  EXPECT_FALSE(dvd_copy_folder_gone_at_end(dvd_flow_repair))
      << "a disk mounted there as met is part of the copy";
  ASSERT_EQ(vt_ns_unmount(inside), 0);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(dvd_copy_folder_gone_at_end(dvd_flow_repair));
  EXPECT_TRUE(dvd_copy_folder_gone_at_end(dvd_flow_repair));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(num_install_errors, 1);
  const std::string gone = "The folder I am installing into, " + inside + "/, is gone";
  size_t at = out.find(gone);
  EXPECT_NE(at, std::string::npos) << out;
  EXPECT_EQ(out.find(gone, at + 1), std::string::npos) << "told once: " << out;
  run.skipped_causes.clear();
  num_install_errors = 0;
  dvd_forget_copy_folder();
}

}  // namespace

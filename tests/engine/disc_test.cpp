// The install engine against generated discs, bind-mounted in a private mount namespace:
// disc discovery, the whole road of a two-disc install, and its failure paths.
#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>

#include "disc_fixture.h"
#include "harness/file_calls.h"
#include "harness/mount_ns.h"
#include "harness/open_gate.h"
#include "hl_event.h"
#include "hl_thread.h"
#include "ins_tasks.h"

namespace {

std::vector<std::string> list_files(const std::string& folder) {
  std::vector<std::string> names;
  std::vector<int> kinds;
  opensave_getitems(folder, 0, names, kinds);
  return names;
}

// Names in a folder that an unpack writes under before renaming (hidden, so opensave_getitems
// leaves them out): none may be left behind.
std::vector<std::string> hidden_leftovers(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] == '.' && strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
        names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

// What the decisions give when nothing was changed by hand: install what is missing or old,
// delete what is withdrawn or lies in a tile no longer wanted.
void decide_all() {
  for (size_t i = 0; i < sim_info.size(); ++i) {
    file_version_struct& v = sim_info[i].current();
    v.install = v.do_delete = 0;
    if (!want_this_f((int)i, (int)sim_info[i].versions.size() - 1)) continue;
    bool present = v.installed_md5 != "NONE";
    bool tile_ok = !v.is_global || stg.want_tile[v.lon_index][v.lat_index];
    if (!tile_ok || v.wanted_md5 == "GONE")
      v.do_delete = present;
    else
      v.install = v.installed_md5 != v.wanted_md5;
  }
}

// Polls the install pass as the wizard does once a frame; failures are collected and the pass
// goes on. Returns 1 or 2.
install_poll_t run_install(int& cursor, int disk, std::vector<std::string>* errors = nullptr) {
  for (;;) {
    install_poll_t r = install_files(cursor, disk);
    if (r == install_failed) {
      std::string msg;
      int code = install_files_get_error(msg);
      EXPECT_NE(code, 0);
      if (errors) errors->push_back(msg);
      continue;
    }
    if (r != install_running) return r;
    usleep(500);
  }
}

class Discs : public disc_set_test {
 protected:
  void SetUp() override {
    disc_set_test::SetUp();
    if (IsSkipped()) return;
    dest_dir_path = work / "Install/Vantrel/";
  }
  void TearDown() override {
    install_files_kill();
    checksum_directory_kill();
    disc_set_test::TearDown();
  }
  // The welcome step's reading of the directory from the disc found.
  void read_disc_directory() {
    ASSERT_EQ(zip_to_file(dvd_path + install_name + "/directory.txt.zip", temp_path, nullptr, 0), 0);
    ASSERT_EQ(read_directory(temp_path + "directory.txt", ""), 3);
    ASSERT_EQ(delete_file(temp_path + "directory.txt"), 0);
  }
  // Inserts a disc at mnt, finds it (its filesystem notice kept off the output) and reads the
  // directory from it.
  void insert_and_read(const std::string& disc) {
    insert(disc, mnt);
    testing::internal::CaptureStderr();
    int found = demo.check_any(0, 1);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(found, 1);
    read_disc_directory();
  }
  // Checksums what is installed, takes every scenery tile and makes the default decisions.
  void checksum_and_decide() {
    ASSERT_EQ(checksum_directory_to_end(0), 1);
    scenery_take_all();
    decide_all();
  }

  // A one-disc set of its own with many small files in the drive, read, every tile taken, the
  // default decisions made and the folders created: an install pass that takes a while.
  void many_files_ready(const vt_temp_dir& own) {
    ASSERT_EQ(make_sample_discs(strip_slash(own.path), "--discs 1 --extra-files 60 --extra-kb 2"), 0);
    ASSERT_NO_FATAL_FAILURE(insert_and_read(own / "disc1/"));
    ASSERT_NO_FATAL_FAILURE(checksum_and_decide());
    ASSERT_EQ(make_dirs(), 0);
  }
  // How many of the first n entries count as installed; every one of them must be there, whole.
  int installed_whole(size_t n) {
    int installed = 0;
    for (size_t i = 0; i < n && i < sim_info.size(); ++i) {
      const auto& v = sim_info[i].current();
      if (!v.install || !v.up_to_date) continue;
      std::string rel = v.path, md5;
      trim_dest_folder(rel);
      EXPECT_EQ(calc_file_md5(dest_dir_path + rel, md5), 0) << rel;
      EXPECT_EQ(md5, v.wanted_md5) << rel;
      ++installed;
    }
    return installed;
  }

  // Puts files of the user's into the copy (path below it, content), then inserts the disc, reads
  // it, checksums, makes the default decisions and the folders.
  void ready_over(const std::string& disc,
                  const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& f : files) {
      vt_mkdirs(dest_dir_path + f.first.substr(0, f.first.rfind('/')));
      ASSERT_TRUE(vt_write_file(dest_dir_path + f.first, f.second));
    }
    ASSERT_NO_FATAL_FAILURE(insert_and_read(disc));
    ASSERT_NO_FATAL_FAILURE(checksum_and_decide());
    ASSERT_EQ(make_dirs(), 0);
  }
  // Replaces the archive at `archive` (below the root folder of the disc folder `root`) with one
  // made by zip (links stored as links) or, for a ".7z" name, by 7z, holding the named entries
  // of `stage`.
  void repack(const std::string& root, const std::string& archive, const vt_temp_dir& stage,
              const std::string& names) {
    ASSERT_EQ(unlink((root + archive).c_str()), 0) << archive;
    bool is_7z = archive.size() > 3 && archive.compare(archive.size() - 3, 3, ".7z") == 0;
    std::string cmd = is_7z ? "$(command -v 7zz || command -v 7z) a -bd -bso0 -bsp0 --" : "zip -q -y";
    ASSERT_EQ(vt_sh("cd '" + stage.path + "' && " + cmd + " '" + root + archive + "' " + names), 0);
  }

  std::string mnt = work / "media/dvd/";
};

// ---- Disc discovery --------------------------------------------------------------------------

TEST_F(Discs, FindsABindMountedDiscAndNamesItsFilesystemType) {
  insert(disc(1), mnt);
  testing::internal::CaptureStderr();
  EXPECT_EQ(demo.check_any(0, 1), 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(dvd_path, mnt);
  EXPECT_NE(err.find("LINUX: I saw filesystem type \""), std::string::npos) << err;
  EXPECT_NE(err.find("\", but I wanted \"udf\""), std::string::npos) << err;
}

TEST_F(Discs, CacheForcedSearchAndLog) {
  vt_temp_dir logdir("log");
  xer.open(logdir / "log.txt");
  insert(disc(1), mnt);
  testing::internal::CaptureStderr();
  EXPECT_EQ(demo.check_any(0, 1), 1);
  eject(mnt);
  // Within the hour the slot answers from its cache without looking or logging.
  xtim.run_time += 10;
  EXPECT_EQ(demo.check_any(0, 0), 1);
  xer.flush();
  EXPECT_EQ(vt_read_file(logdir / "log.txt"), "<not found>\n");
  // A forced search notices the disc is gone; dvd_path keeps the old mount point.
  EXPECT_EQ(demo.check_any(0, 1), 0);
  EXPECT_EQ(dvd_path, mnt);
  // After the hour the slot searches again by itself.
  insert(disc(2), mnt);
  dvd_path.clear();
  xtim.run_time += 3601;
  EXPECT_EQ(demo.check_any(0, 0), 1);
  EXPECT_EQ(dvd_path, mnt);
  EXPECT_EQ(demo.check_any(1, 1), 0);  // slot 1 never searches
  testing::internal::GetCapturedStderr();
  xer.close();
  EXPECT_EQ(vt_read_file(logdir / "log.txt"), "<not found>\n<not found>\n<not found>\n<not found>\n");
}

TEST_F(Discs, FirstMountedDiscWinsAndKeyFilePicksTheDisc) {
  std::string a = work / "a/", b = work / "b/";
  insert(disc(1), a);
  insert(disc(2), b);
  testing::internal::CaptureStderr();
  EXPECT_EQ(demo.check_any(0, 1), 1);
  EXPECT_EQ(dvd_path, a);
  // A file only disc 2 carries.
  demo.set_key_file("Vantrel 10/Vantrel/Aircraft/Heavy/Liner/Liner.acf.zip");
  EXPECT_EQ(demo.check_any(0, 1), 1);
  EXPECT_EQ(dvd_path, b);
  // A key file is enough: no identification file needed.
  std::string bare = work / "bare/";
  vt_mkdirs(bare + "k");
  vt_write_file(bare + "k/key.zip", "x");
  eject(a);
  eject(b);
  insert(bare, a);
  demo.set_key_file("k/key.zip");
  EXPECT_EQ(demo.check_any(0, 1), 1);
  EXPECT_EQ(dvd_path, a);
  demo.set_key_file("");
  EXPECT_EQ(demo.check_any(0, 1), 0);  // and without it, no "dvd_version.txt": no disc
  testing::internal::GetCapturedStderr();
}

TEST_F(Discs, WrongIdentificationIsNotADisc) {
  std::string fake = work / "fake/";
  vt_mkdirs(fake);
  vt_write_file(fake + "dvd_version.txt", "I\n800 version\nDVD\n");
  insert(fake, mnt);
  EXPECT_EQ(demo.check_any(0, 1), 0);
  EXPECT_EQ(dvd_path, "");
}

TEST_F(Discs, UnreadableMountTableNoticeOncePerRun) {
  demo.mount_table = work / "no-mtab";
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  demo.check_any(0, 1);
  demo.check_any(0, 1);
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  size_t first = out.find("I could not open /etc/mtab!");
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_EQ(out.find("I could not open /etc/mtab!", first + 1), std::string::npos);
  EXPECT_NE(err.find("fopen"), std::string::npos);
}

// ---- The whole road --------------------------------------------------------------------------

TEST_F(Discs, TwoDiscInstallFromPartlyInstalledToRegisteredCopy) {
  vt_temp_dir home("home");
  vt_home_guard home_guard(home.path);

  insert(disc(1), mnt);
  testing::internal::CaptureStderr();
  ASSERT_EQ(demo.check_any(0, 1), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("LINUX: I saw filesystem type"),
            std::string::npos);
  read_disc_directory();
  ASSERT_EQ(sim_info.size(), 22u);
  EXPECT_EQ(stg.has_global, 1);
  EXPECT_EQ(stg.has_sim, 1);

  // An empty destination: every file is missing.
  EXPECT_EQ(checksum_directory_to_end(0), 1);
  for (auto& h : sim_info) EXPECT_EQ(h.current().installed_md5, "NONE");

  // A copy an older release left behind, with one file already current.
  ASSERT_EQ(vt_sh("mkdir -p '" + dest_dir_path + "Instructions' && cp -a '" + set_->path +
                  "old/.' '" + dest_dir_path + "' && unzip -q '" + dvd_path +
                  "Vantrel 10/Vantrel/Instructions/Manual.txt.zip' -d '" + dest_dir_path +
                  "Instructions'"),
            0);
  EXPECT_EQ(checksum_directory_to_end(0), 1);
  int naca = entry_of("Airfoils/naca0012.afl"), manual = entry_of("Instructions/Manual.txt");
  int gone = entry_of("Resources/plugins/obsolete/deep/old_plugin.xpl");
  int exe = entry_of("Vantrel.exe");
  EXPECT_EQ(sim_info[naca].current().installed_md5, sim_info[naca].versions[1].wanted_md5);
  EXPECT_EQ(sim_info[naca].current().up_to_date, 0);
  EXPECT_EQ(sim_info[manual].current().up_to_date, 1);
  EXPECT_EQ(sim_info[gone].current().installed_md5, sim_info[gone].versions[0].wanted_md5);
  EXPECT_EQ(sim_info[exe].current().installed_md5, "NONE");  // not for this system: untouched

  scenery_take_all();
  decide_all();
  EXPECT_EQ(sim_info[manual].current().install, 0);
  EXPECT_EQ(sim_info[exe].current().install, 0);
  EXPECT_EQ(sim_info[gone].current().do_delete, 1);
  ASSERT_EQ(make_dirs(), 0);
  EXPECT_TRUE(vt_exists(dest_dir_path + "Output/preferences"));
  EXPECT_TRUE(vt_exists(dest_dir_path + "Global Scenery/-global terrain-/-34+150"));
  register_new_vantrel();
  stg.log_actions = 1;
  delete_files();
  EXPECT_FALSE(vt_exists(dest_dir_path + "Resources/plugins/obsolete"));
  EXPECT_FALSE(vt_exists(dest_dir_path + "Global Scenery/-global terrain-/+60+020"));
  EXPECT_TRUE(vt_exists(dest_dir_path + "Resources/plugins"));  // keep.txt is on its way

  // Disc 1 (numbered 0 in the directory), up to the first file of disc 2.
  current_disk = 0;
  int cursor = 0;
  ASSERT_EQ(run_install(cursor, current_disk), install_other_disc);
  want_file_disk = cursor;
  EXPECT_EQ(sim_info[cursor].current().disk_num, 1);
  for (int i = 0; i < cursor; ++i) {
    const auto& v = sim_info[i].current();
    if (v.install) {
      EXPECT_EQ(v.up_to_date, 1) << v.path;
    }
  }
  EXPECT_EQ(list_files(temp_path).size(), 0u) << "archive copies left behind";

  // The disc change: the key file is on disc 2 only.
  std::string key = install_name + "/" + sim_info[want_file_disk].current().path +
                    suffix_for_file(want_file_disk);
  demo.set_key_file(key);
  EXPECT_EQ(demo.check_any(0, 1), 0);
  demo.set_key_file("");
  eject(mnt);
  dvd_path.clear();
  insert(disc(2), mnt);
  demo.set_key_file(key);
  testing::internal::CaptureStderr();
  EXPECT_EQ(demo.check_any(0, 1), 1);
  testing::internal::GetCapturedStderr();
  demo.set_key_file("");
  EXPECT_EQ(dvd_path, mnt);
  current_disk = 1;
  ASSERT_EQ(run_install(cursor, current_disk), install_done);
  EXPECT_EQ(copy_pool, nullptr);
  EXPECT_EQ(unzip_pool, nullptr);

  // Every installed file is the directory's, every withdrawn one is gone.
  int installed = 0;
  for (auto& h : sim_info) {
    const auto& v = h.current();
    std::string rel = v.path;
    trim_dest_folder(rel);
    if (v.wanted_md5 == "GONE") {
      EXPECT_FALSE(vt_exists(dest_dir_path + rel)) << rel;
      continue;
    }
    if (v.platform == 1 || v.platform == 2) {
      EXPECT_FALSE(vt_exists(dest_dir_path + rel)) << rel;
      continue;
    }
    std::string md5;
    ASSERT_EQ(calc_file_md5(dest_dir_path + rel, md5), 0) << rel;
    EXPECT_EQ(md5, v.wanted_md5) << rel;
    EXPECT_EQ(v.installed_md5, v.wanted_md5) << rel;
    installed += v.install;
  }
  EXPECT_EQ(installed, 16);
  EXPECT_EQ(vt_read_file(dest_dir_path + "Instructions/empty.txt"), "");  // an empty file lands
  EXPECT_EQ(list_files(temp_path).size(), 0u);
  EXPECT_EQ(checksum_directory_to_end(0), 1);
  for (auto& h : sim_info) {
    const auto& v = h.current();
    if (v.wanted_md5 != "GONE" && v.platform != 1 && v.platform != 2) {
      EXPECT_EQ(v.up_to_date, 1) << v.path;
    }
  }

  // Registered once; the copy is recognised as a simulator and its program runs.
  register_new_vantrel();
  EXPECT_EQ(vt_read_file(home / ".vantrel/vantrel_install.txt"), dest_dir_path + "\n");
  locate_all_vantrels();
  EXPECT_EQ(all_kestrows, std::vector<std::string>{dest_dir_path});
  EXPECT_EQ(path_is_to_a_sim(), 1);
  vt_run_result ran = vt_run({dest_dir_path + "Vantrel-i686"});
  EXPECT_EQ(ran.status, 0);
  EXPECT_NE(ran.output.find("Vantrel stand-in ran"), std::string::npos) << ran.output;
  EXPECT_TRUE(vt_exists(dest_dir_path + "Output/vantrel_ran.txt"));
}

TEST_F(Discs, DiscBoundaryAndQuitCallback) {
  ASSERT_NO_FATAL_FAILURE(insert_and_read(disc(1)));
  ASSERT_NO_FATAL_FAILURE(checksum_and_decide());
  // An unflagged entry of another disc among this disc's entries does not end the disc.
  int exe = entry_of("Vantrel.exe");
  ASSERT_EQ(sim_info[exe].current().install, 0);
  sim_info[exe].current().disk_num = 1;
  ASSERT_EQ(make_dirs(), 0);
  int cursor = 0;
  ASSERT_EQ(run_install(cursor, 0), install_other_disc);
  EXPECT_EQ(cursor, entry_of("Aircraft/Heavy/Liner/Liner.acf"));

  // Quitting mid-pass: everything already queued is still copied and unpacked.
  for (auto& h : sim_info) {
    h.current().up_to_date = 0;
    h.current().installed_md5 = "NONE";
  }
  cursor = 0;
  EXPECT_EQ(install_files(cursor, 0), install_running);
  int queued_to = cursor;
  EXPECT_EQ(install_files_kill(), 1);
  EXPECT_EQ(copy_pool, nullptr);
  EXPECT_EQ(unzip_pool, nullptr);
  for (int i = 0; i < queued_to; ++i) {
    const auto& v = sim_info[i].current();
    if (!v.install) continue;
    EXPECT_EQ(v.up_to_date, 1) << v.path;
  }
  EXPECT_EQ(list_files(temp_path).size(), 0u);
}

// Without a known disc (the switch step forgot it) the pass queues nothing, so no source path is
// ever made from an empty mount point, and asks for the disc of its next file. A file given
// back because its disc was gone is asked for first, queued once its disc is in, and then the
// pass ends; a stop forgets such a file.
TEST_F(Discs, NoDiscQueuesNothingAndAFileGivenBackIsQueuedWithItsDisc) {
  ASSERT_NO_FATAL_FAILURE(insert_and_read(disc(1)));
  ASSERT_NO_FATAL_FAILURE(checksum_and_decide());
  ASSERT_EQ(make_dirs(), 0);
  const std::string mounted = dvd_path;
  dvd_path.clear();
  int cursor = 0;
  EXPECT_EQ(install_files(cursor, 0), install_other_disc);
  EXPECT_EQ(copy_pool->count_total_tasks(), 0);
  EXPECT_EQ(install_files_wanted(cursor), cursor);

  dvd_path = mounted;
  const int manual = entry_of("Instructions/Manual.txt");
  ASSERT_EQ(run_install(cursor, 0), install_other_disc) << "the rest lies on disc 2";
  ASSERT_EQ(sim_info[manual].current().up_to_date, 1);
  std::string rel = sim_info[manual].current().path;
  trim_dest_folder(rel);
  ASSERT_EQ(unlink((dest_dir_path + rel).c_str()), 0);
  sim_info[manual].current().up_to_date = 0;
  install_files_again(manual);
  EXPECT_EQ(install_files(cursor, -1), install_other_disc) << "no disc is known after it was gone";
  EXPECT_EQ(install_files_wanted(cursor), manual);
  int end = (int)sim_info.size();
  EXPECT_EQ(run_install(end, 0), install_done);
  EXPECT_EQ(sim_info[manual].current().up_to_date, 1);
  EXPECT_TRUE(vt_exists(dest_dir_path + rel));

  install_files_again(manual);
  install_files_kill();
  EXPECT_EQ(install_files_wanted(cursor), cursor);
}

// The largest work goes first, so that a pass does not end on one large archive while the
// other workers idle, and a disc is still finished before the next is asked for: with one
// unpack worker the files of each disc come out in falling order of their work, the cursor
// only moves forward, and it stops at the first file of the other disc.
TEST_F(Discs, LargestWorkFirstWithinEachDisc) {
  vt_temp_dir own("own");
  ASSERT_EQ(make_sample_discs(strip_slash(own.path),
                              "--discs 2 --extra-files 40 --extra-kb 96 --extra-dsf 6 --dsf-kb 64"),
            0);
  ASSERT_NO_FATAL_FAILURE(insert_and_read(own / "disc1/"));
  ASSERT_NO_FATAL_FAILURE(checksum_and_decide());
  ASSERT_EQ(make_dirs(), 0);
  vt_temp_dir logdir("log");
  xer.open(logdir / "log.txt");
  stg.log_actions = 1;
  install_unpack_workers = 1;
  int cursor = 0, last = 0, r;
  while ((r = install_files(cursor, 0)) == 0) {
    EXPECT_GE(cursor, last);
    last = cursor;
    usleep(500);
  }
  install_unpack_workers = 0;
  stg.log_actions = 0;
  xer.close();
  ASSERT_EQ(r, 2);
  EXPECT_EQ(sim_info[cursor].current().disk_num, 1);
  std::map<std::string, int> entry_of_dest;
  int flagged = 0;
  for (int i = 0; i < (int)sim_info.size(); ++i) {
    const auto& v = sim_info[i].current();
    if (!v.install || v.disk_num != 0) continue;
    std::string rel = v.path;
    trim_dest_folder(rel);
    entry_of_dest[dest_dir_path + rel] = i;
    ++flagged;
    EXPECT_EQ(v.up_to_date, 1) << v.path;
  }
  std::istringstream log(vt_read_file(logdir / "log.txt"));
  std::vector<double> costs;
  for (std::string line; std::getline(log, line);) {
    const std::string head = "EXPANDING file ", tail = ", with result=0.";
    if (line.compare(0, head.size(), head) != 0) continue;
    ASSERT_GE(line.size(), head.size() + tail.size()) << line;
    std::string dest = line.substr(head.size(), line.size() - head.size() - tail.size());
    ASSERT_EQ(entry_of_dest.count(dest), 1u) << line;
    costs.push_back(unpack_cost(entry_of_dest[dest]));
  }
  EXPECT_EQ((int)costs.size(), flagged);
  EXPECT_TRUE(std::is_sorted(costs.rbegin(), costs.rend()));
}

// A pass of small files hands its unpackers a deep queue: the main thread hands tasks over
// between its frames, and a frame can hold it longer than thirty small files last the workers.
// The one unpacker is held at its first write into the folder of the small files (a fanotify
// mark on the folder), so what waits for it is what the pass handed over: every file still to
// come, where the queue once stopped at thirty and left the rest with the copy stage.
TEST_F(Discs, SmallFilesQueueDeepForTheUnpackers) {
  vt_temp_dir own("own");
  ASSERT_NO_FATAL_FAILURE(many_files_ready(own));
  std::string folder;
  int small = 0;
  for (const auto& h : sim_info) {
    const auto& v = h.current();
    if (!v.install || v.path.find("/filler/000/") == std::string::npos) continue;
    std::string dest = listed_file_path(v.path);
    folder = dest.substr(0, dest.rfind('/') + 1);
    ++small;
  }
  ASSERT_GT(small, 30);
  folder_open_gate gate(folder, {"."});
  if (!gate.available()) GTEST_SKIP() << "cannot hold a file's opening here: " << gate.reason();
  install_unpack_workers = 1;
  int cursor = 0;
  bool all_handed_over = false;
  for (int look = 0; look < 600 && !all_handed_over; ++look) {
    ASSERT_EQ(install_files(cursor, 0), install_running);
    all_handed_over = gate.held() && cursor == (int)sim_info.size() &&
                      copy_pool->count_total_tasks() == 0;
    if (!all_handed_over) {
      // The pools wake the pass's owner as they retire a task (bounded: 50 ms a look).
      pollfd p = {frame_wake_fd(), POLLIN, 0};
      poll(&p, 1, 50);
      frame_wake_take();
    }
  }
  EXPECT_TRUE(all_handed_over) << "unpack queue " << unzip_pool->count_total_tasks()
                               << ", copy stage " << copy_pool->count_total_tasks();
  EXPECT_GE(unzip_pool->count_total_tasks(), small);
  gate.release();
  EXPECT_EQ(run_install(cursor, 0), install_done);
  install_unpack_workers = 0;
  int flagged = 0;
  for (const auto& h : sim_info) flagged += h.current().install;
  EXPECT_EQ(installed_whole(sim_info.size()), flagged);
}

// ---- Failure paths ---------------------------------------------------------------------------

TEST_F(Discs, DamagedArchiveFailsItsFileAndThePassGoesOn) {
  vt_temp_dir own("own");
  ASSERT_EQ(make_sample_discs(strip_slash(own.path), "--discs 1"), 0);
  std::string bad = own / "disc1/Vantrel 10/Vantrel/Airfoils/naca2412.afl.zip";
  std::string bad7z = own / "disc1/Vantrel 10/Vantrel/Global Scenery/-global terrain-/-34+150/-34+151.dsf.7z";
  ASSERT_EQ(truncate(bad.c_str(), 40), 0);
  ASSERT_EQ(truncate(bad7z.c_str(), 40), 0);
  ASSERT_NO_FATAL_FAILURE(insert_and_read(own / "disc1/"));
  ASSERT_NO_FATAL_FAILURE(checksum_and_decide());
  ASSERT_EQ(make_dirs(), 0);
  int cursor = 0;
  std::vector<std::string> errors;
  stg.log_actions = 1;
  vt_temp_dir logdir("log");
  xer.open(logdir / "log.txt");
  ASSERT_EQ(run_install(cursor, 0, &errors), install_done);
  xer.close();
  std::string log = vt_read_file(logdir / "log.txt");
  EXPECT_NE(log.find("EXPANDING file " + dest_dir_path + "Airfoils/naca0012.afl, with result=0.\n"),
            std::string::npos) << log;
  EXPECT_NE(log.find("EXPANDING file " + dest_dir_path + "Airfoils/naca2412.afl, with result="),
            std::string::npos);
  EXPECT_NE(log.find(". I was unable to unzip the file "), std::string::npos);
  ASSERT_EQ(errors.size(), 2u);
  // The message names the archive on the disc, which the user can look at (the copy in the
  // temporary folder is gone by then).
  for (auto& e : errors) EXPECT_NE(e.find("I was unable to unzip the file " + mnt + "Vantrel 10/"), std::string::npos) << e;
  int a = entry_of("Airfoils/naca2412.afl");
  int s = entry_of("Global Scenery/-global terrain-/-34+150/-34+151.dsf");
  EXPECT_EQ(sim_info[a].current().up_to_date, 0);
  EXPECT_EQ(sim_info[a].current().installed_md5, "NONE");
  EXPECT_EQ(sim_info[s].current().up_to_date, 0);
  EXPECT_EQ(sim_info[entry_of("Airfoils/naca0012.afl")].current().up_to_date, 1);
  EXPECT_EQ(list_files(temp_path).size(), 0u) << "a failed unpack leaves no copy behind";
}

// Archives that unpack without an error but do not give the listed file: one holds another
// name, one the right name with other bytes (a zip and a 7z), each over an older file of the
// user's. None of them counts as installed, each fails with its own sentence, the older files
// keep their bytes, the other name is not written, and the pass goes on. A named pipe standing
// in for an archive fails its entry at once instead of holding the copy thread.
TEST_F(Discs, WrongArchivesAndAPipeOnTheDiscAreNotInstalled) {
  vt_temp_dir own("own"), stage("stage");
  ASSERT_EQ(make_sample_discs(strip_slash(own.path), "--discs 1"), 0);
  std::string root = own / "disc1/Vantrel 10/Vantrel/";
  auto rezip = [&](const std::string& archive, const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(vt_write_file(stage / name, bytes));
    repack(root, archive, stage, "'" + name + "'");
  };
  rezip("Airfoils/naca2412.afl.zip", "other.afl", "another file");
  rezip("Instructions/Manual.txt.zip", "Manual.txt", "not the manual");
  rezip("Global Scenery/-global terrain-/-34+150/-34+151.dsf.7z", "-34+151.dsf", "not scenery");
  std::string pipe = root + "Instructions/Licence.txt.zip";
  ASSERT_EQ(unlink(pipe.c_str()), 0);
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  const std::string tile_folder = "Global Scenery/-global terrain-/-34+150/";
  const std::vector<std::pair<std::string, std::string>> older = {
      {"Instructions/Manual.txt", "the user's older manual"},
      {tile_folder + "-34+151.dsf", "the user's older tile"}};
  ASSERT_NO_FATAL_FAILURE(ready_over(own / "disc1/", older));
  int afl = entry_of("Airfoils/naca2412.afl"), manual = entry_of("Instructions/Manual.txt");
  int dsf = entry_of(tile_folder + "-34+151.dsf");
  int licence = entry_of("Instructions/Licence.txt");
  const std::string older_manual_md5 = sim_info[manual].current().installed_md5;
  ASSERT_TRUE(sim_info[manual].current().install && sim_info[dsf].current().install);
  int cursor = 0;
  std::vector<std::string> errors;
  vt_temp_dir logdir("log");
  xer.open(logdir / "log.txt");
  {
    vt_alarm_guard guard(120);
    ASSERT_EQ(run_install(cursor, 0, &errors), install_done);
  }
  xer.close();
  std::string all;
  for (auto& e : errors) all += e + "\n";
  EXPECT_EQ(errors.size(), 4u) << all;
  EXPECT_NE(all.find("The file " + mnt + "Vantrel 10/Vantrel/Airfoils/naca2412.afl.zip on the DVD "
                     "did not hold the file " + dest_dir_path + "Airfoils/naca2412.afl."),
            std::string::npos) << all;
  for (const auto& f : older)
    EXPECT_NE(all.find("The file " + dest_dir_path + f.first + " unpacked from " + mnt),
              std::string::npos) << f.first << "\n" << all;
  EXPECT_NE(all.find("is not the file expected: its MD5 signature does not match."),
            std::string::npos);
  EXPECT_NE(all.find("I was unable to copy the file " + mnt + "Vantrel 10/Vantrel/Instructions/"
                     "Licence.txt.zip"), std::string::npos) << all;
  for (int i : {afl, manual, dsf, licence}) {
    EXPECT_EQ(sim_info[i].current().up_to_date, 0) << sim_info[i].current().path;
    EXPECT_NE(sim_info[i].current().installed_md5, sim_info[i].current().wanted_md5);
  }
  // The older files stay as they were, and are still known as what they are.
  for (const auto& f : older) EXPECT_EQ(vt_read_file(dest_dir_path + f.first), f.second) << f.first;
  EXPECT_EQ(sim_info[manual].current().installed_md5, older_manual_md5);
  EXPECT_FALSE(vt_exists(dest_dir_path + "Airfoils/other.afl"));
  EXPECT_FALSE(vt_exists(dest_dir_path + "Airfoils/naca2412.afl"));
  for (const char* folder : {"Airfoils/", "Instructions/"})
    EXPECT_EQ(hidden_leftovers(dest_dir_path + folder), std::vector<std::string>()) << folder;
  EXPECT_EQ(hidden_leftovers(dest_dir_path + tile_folder), std::vector<std::string>());
  std::string log = vt_read_file(logdir / "log.txt");
  EXPECT_NE(log.find("Skipped archive item \"other.afl\" of " + mnt +
                     "Vantrel 10/Vantrel/Airfoils/naca2412.afl.zip"),
            std::string::npos) << log;
  EXPECT_EQ(sim_info[entry_of("Airfoils/naca0012.afl")].current().up_to_date, 1);
  EXPECT_EQ(list_files(temp_path).size(), 0u);
}

// A disc archive holds, beside the listed file, items named like the user's own files in that
// folder: a plain file and a link that stays inside the folder (a zip), and a plain file (a 7z).
// Only the listed files are installed; the user's files keep their bytes, and a log line names
// each item left alone and its archive.
TEST_F(Discs, ExtraArchiveItemsLeaveTheUsersFilesAlone) {
  vt_temp_dir own("own"), afl_stage("afl"), dsf_stage("dsf");
  ASSERT_EQ(make_sample_discs(strip_slash(own.path), "--discs 1"), 0);
  std::string root = own / "disc1/Vantrel 10/Vantrel/";
  const std::string afl_zip = "Airfoils/naca2412.afl.zip";
  const std::string tile_folder = "Global Scenery/-global terrain-/-34+150/";
  const std::string dsf_7z = tile_folder + "-34+151.dsf.7z";
  ASSERT_EQ(zip_to_file(root + afl_zip, afl_stage.path, nullptr, 0), 0);
  ASSERT_TRUE(vt_write_file(afl_stage / "notes.txt", "planted notes"));
  ASSERT_EQ(symlink("naca0012.afl", (afl_stage / "mine.afl").c_str()), 0);
  repack(root, afl_zip, afl_stage, "naca2412.afl notes.txt mine.afl");
  ASSERT_EQ(p7z_to_file(root + dsf_7z, dsf_stage.path, nullptr, 0), 0);
  ASSERT_TRUE(vt_write_file(dsf_stage / "custom.dsf", "planted tile"));
  repack(root, dsf_7z, dsf_stage, "-34+151.dsf custom.dsf");

  const std::vector<std::pair<std::string, std::string>> users = {
      {"Airfoils/notes.txt", "my notes"},
      {"Airfoils/mine.afl", "my own airfoil"},
      {tile_folder + "custom.dsf", "my own tile"}};
  ASSERT_NO_FATAL_FAILURE(ready_over(own / "disc1/", users));
  int cursor = 0;
  std::vector<std::string> errors;
  vt_temp_dir logdir("log");
  xer.open(logdir / "log.txt");
  ASSERT_EQ(run_install(cursor, 0, &errors), install_done);
  xer.close();
  EXPECT_EQ(errors, std::vector<std::string>());
  for (const char* rel : {"Airfoils/naca2412.afl", "Global Scenery/-global terrain-/-34+150/-34+151.dsf"}) {
    const file_version_struct& v = sim_info[entry_of(rel)].current();
    EXPECT_EQ(v.up_to_date, 1) << rel;
    std::string md5;
    EXPECT_EQ(calc_file_md5(dest_dir_path + rel, md5), 0) << rel;
    EXPECT_EQ(md5, v.wanted_md5) << rel;
  }
  for (const auto& f : users) {
    struct stat st;
    ASSERT_EQ(lstat((dest_dir_path + f.first).c_str(), &st), 0) << f.first;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << f.first;
    EXPECT_EQ(vt_read_file(dest_dir_path + f.first), f.second) << f.first;
  }
  std::string log = vt_read_file(logdir / "log.txt");
  const std::string disc_root = mnt + "Vantrel 10/Vantrel/";
  for (const auto& skipped : {std::make_pair("notes.txt", afl_zip), std::make_pair("mine.afl", afl_zip),
                              std::make_pair("custom.dsf", dsf_7z)})
    EXPECT_NE(log.find(std::string("Skipped archive item \"") + skipped.first + "\" of " +
                       disc_root + skipped.second + ": only \""),
              std::string::npos) << skipped.first << "\n" << log;
}

// Archives of zeros far larger than their listed files (a few KB that unpack to 32 MB), a zip
// and a 7z, on a destination with room for the set but not for the zeros: each fails as not the
// file expected, for its size, having written no more than its listed size allows (the
// destination never fills), the user's older file stays, and the rest of the pass lands.
TEST_F(Discs, ItemLargerThanListedIsNotTheListedFile) {
  vt_temp_dir own("own"), stage("stage");
  ASSERT_EQ(make_sample_discs(strip_slash(own.path), "--discs 1"), 0);
  std::string root = own / "disc1/Vantrel 10/Vantrel/";
  const std::string manual = "Instructions/Manual.txt";
  const std::string tile = "Global Scenery/-global terrain-/-34+150/-34+151.dsf";
  ASSERT_EQ(vt_sh("cd '" + stage.path + "' && head -c 32000000 /dev/zero > Manual.txt && "
                  "cp Manual.txt ./-34+151.dsf"),
            0);
  repack(root, manual + ".zip", stage, "Manual.txt");
  repack(root, tile + ".7z", stage, "-34+151.dsf");
  std::string small = work / "small/";
  vt_mkdirs(small);
  ASSERT_EQ(vt_ns_tmpfs(strip_slash(small), "4m"), 0);
  dest_dir_path = small + "Vantrel/";
  ASSERT_NO_FATAL_FAILURE(ready_over(own / "disc1/", {{manual, "my older manual"}}));
  int cursor = 0;
  std::vector<std::string> errors;
  vt_temp_dir logdir("log");
  xer.open(logdir / "log.txt");
  EXPECT_EQ(run_install(cursor, 0, &errors), install_done);
  xer.close();
  ASSERT_EQ(errors.size(), 2u);
  // The user is told the size as the reason, not a signature that was never compared.
  for (const std::string& e : errors)
    EXPECT_NE(e.find("is not the file expected: it is larger than the directory lists"),
              std::string::npos) << e;
  EXPECT_EQ(vt_read_file(dest_dir_path + manual), "my older manual");
  EXPECT_FALSE(vt_exists(dest_dir_path + tile));
  EXPECT_EQ(sim_info[entry_of(manual)].current().up_to_date, 0);
  EXPECT_EQ(sim_info[entry_of(tile)].current().up_to_date, 0);
  for (const char* folder : {"Instructions/", "Global Scenery/-global terrain-/-34+150/"})
    EXPECT_EQ(hidden_leftovers(dest_dir_path + folder), std::vector<std::string>()) << folder;
  int others = 0;
  for (auto& h : sim_info)
    if (h.current().install && h.current().path != "Vantrel/" + manual &&
        h.current().path != "Vantrel/" + tile) {
      EXPECT_EQ(h.current().up_to_date, 1) << h.current().path;
      ++others;
    }
  EXPECT_GT(others, 5);
  EXPECT_GT(installed_whole(sim_info.size()), 5);
  std::string log = vt_read_file(logdir / "log.txt");
  EXPECT_NE(log.find("is larger than the directory lists"), std::string::npos) << log;
  vt_ns_unmount(strip_slash(small));
  EXPECT_EQ(list_files(temp_path).size(), 0u);
}

// The bound on an archive item is the listed size in whole kilobytes, rounded whichever way,
// plus one kilobyte: from an archive file (as the web pass has it) an item within it lands, one
// byte more is not the listed file even with the right MD5, and the older file stays.
TEST(ListedFile, BoundIsTheListedSizeWithItsRoundingSlack) {
  vt_temp_dir dir("bound");
  struct row {
    float listed_kb;
    size_t bytes;
    int code;
  };
  const row rows[] = {
      {5, 5 * 1024, 0},                  // rounded exactly
      {5, 5 * 1024 + 1023, 0},           // rounded down
      {6, 5 * 1024 + 1, 0},              // rounded up
      {5, 6 * 1024, 0},                  // the slack's edge
      {5, 6 * 1024 + 1, ARC_ERR_TOO_LARGE},
      {0, 0, 0},                         // an empty file
      {0, 1000, 0},                      // under a kilobyte, rounded down
      {0, 1025, ARC_ERR_TOO_LARGE},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.listed_kb) + " KB listed, " + std::to_string(r.bytes) + " bytes");
    std::string content(r.bytes, 'v');
    vt_mkdirs(dir / "stage");
    ASSERT_TRUE(vt_write_file(dir / "stage/f.bin", content));
    ASSERT_EQ(vt_sh("cd '" + dir / "stage" + "' && rm -f ../f.bin.zip && zip -q ../f.bin.zip "
                    "f.bin"),
              0);
    file_version_struct v;
    ASSERT_EQ(calc_file_md5(dir / "stage/f.bin", v.wanted_md5), 0);
    v.installed_size = r.listed_kb;
    ASSERT_TRUE(vt_write_file(dir / "f.bin", "older"));
    std::string got;
    EXPECT_EQ(install_listed_file(v, dir / "f.bin.zip", "http://127.0.0.1/f.bin.zip",
                                  dir / "f.bin", &got),
              r.code);
    EXPECT_FALSE(vt_exists(dir / "f.bin.zip")) << "the downloaded archive is deleted";
    EXPECT_EQ(vt_read_file(dir / "f.bin") == content, r.code == 0);
    EXPECT_EQ(v.up_to_date, r.code == 0 ? 1 : 0);
    EXPECT_EQ(hidden_leftovers(dir.path), std::vector<std::string>());
  }
}

// A file of a pass lands in the pass's own copy folder, reached through its descriptor, or
// nowhere: never in a folder that took the copy's path. Once the path names another folder (the
// copy moved away and a new one with the same subfolders made), nothing is unpacked; a file
// unpacked while the swap happens is discarded at its rename, and even a check that raced the
// swap and passed places it in the pass's folder, not the new one. Nothing hidden is left.
TEST(ListedFile, PlacedOnlyInThePassesOwnFolder) {
  vt_temp_dir dir("root");
  vt_mkdirs(dir / "stage");
  ASSERT_TRUE(vt_write_file(dir / "stage/f.bin", "the listed bytes"));
  file_version_struct v;
  ASSERT_EQ(calc_file_md5(dir / "stage/f.bin", v.wanted_md5), 0);
  v.installed_size = 1;
  auto archive = [&] {
    EXPECT_EQ(vt_sh("cd '" + dir / "stage" + "' && rm -f ../f.bin.zip && zip -q ../f.bin.zip f.bin"), 0);
    return dir / "f.bin.zip";
  };
  const std::string copy = dir / "copy/", moved = dir / "moved/";
  vt_mkdirs(copy + "sub");
  std::shared_ptr<const copy_root> root = copy_root::open(copy);
  ASSERT_TRUE(root);
  EXPECT_EQ(install_listed_file(v, archive(), "f.bin.zip", copy + "sub/f.bin", nullptr, nullptr,
                                root.get()),
            0);
  EXPECT_EQ(vt_read_file(copy + "sub/f.bin"), "the listed bytes");
  EXPECT_FALSE(root->gone());

  // Moved away, and a new folder with the same subfolder and the user's own file in its place.
  ASSERT_EQ(rename(strip_slash(copy).c_str(), strip_slash(moved).c_str()), 0);
  vt_mkdirs(copy + "sub");
  ASSERT_TRUE(vt_write_file(copy + "sub/f.bin", "the user's own"));
  ASSERT_EQ(unlink((moved + "sub/f.bin").c_str()), 0);
  EXPECT_TRUE(root->gone());
  v.up_to_date = 0;
  EXPECT_EQ(install_listed_file(v, archive(), "f.bin.zip", copy + "sub/f.bin", nullptr, nullptr,
                                root.get()),
            err_folder_replaced);
  EXPECT_EQ(v.up_to_date, 0);
  EXPECT_FALSE(vt_exists(dir / "f.bin.zip")) << "the archive is deleted";
  EXPECT_EQ(vt_read_file(copy + "sub/f.bin"), "the user's own");
  EXPECT_FALSE(vt_exists(moved + "sub/f.bin"));

  // The swap while the file is unpacked: the check before its rename sees it; a check that
  // raced it still cannot send the file anywhere but the folder it was opened in.
  for (bool raced : {false, true}) {
    SCOPED_TRACE(raced ? "check raced the swap" : "check after the swap");
    vt_sh("rm -rf '" + strip_slash(copy) + "' '" + strip_slash(moved) + "'");
    vt_mkdirs(copy + "sub");
    std::shared_ptr<const copy_root> r = copy_root::open(copy);
    ASSERT_TRUE(r);
    int asked = 0;
    item_check_t check;
    check.want_md5 = v.wanted_md5;
    check.base_fd = r->fd();
    check.may_place = [&] {
      if (++asked == 2) {  // right before the rename: the folder goes, a new one comes
        EXPECT_EQ(rename(strip_slash(copy).c_str(), strip_slash(moved).c_str()), 0);
        vt_mkdirs(copy + "sub");
        if (raced) return 0;
      }
      return r->gone() ? (int)err_folder_replaced : 0;
    };
    EXPECT_EQ(archive_item_to_file(archive(), "f.bin", "sub/", &check),
              raced ? 0 : (int)err_folder_replaced);
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(vt_exists(copy + "sub/f.bin")) << "written into the new folder";
    EXPECT_EQ(vt_exists(moved + "sub/f.bin"), raced);
    EXPECT_EQ(hidden_leftovers(copy + "sub"), std::vector<std::string>());
    EXPECT_EQ(hidden_leftovers(moved + "sub"), std::vector<std::string>());
  }
}

// The folders inside the copy as the pass met them. A folder is matched whatever its letter
// case (a copy carried over from a file system that ignores case), and a folder that was a link
// when the pass met it (the user moved it to another disk) is followed. A folder that changes
// identity afterwards (turned into a link to the user's folder, mounted over, removed) is a
// folder replaced: nothing is unpacked into what stands there now, the copy counts as gone and
// the folder is named; one replaced after its file was placed is found by the end's look.
TEST(ListedFile, FoldersInsideTheCopyAsThePassMetThem) {
  vt_temp_dir dir("met");
  vt_mkdirs(dir / "stage");
  ASSERT_TRUE(vt_write_file(dir / "stage/f.bin", "the listed bytes"));
  file_version_struct v;
  ASSERT_EQ(calc_file_md5(dir / "stage/f.bin", v.wanted_md5), 0);
  v.installed_size = 1;
  auto place = [&](const std::string& destination) {
    EXPECT_EQ(vt_sh("cd '" + dir / "stage" + "' && rm -f ../f.bin.zip && zip -q ../f.bin.zip f.bin"), 0);
    return install_listed_file(v, dir / "f.bin.zip", "f.bin.zip", destination, nullptr, nullptr,
                               pass_root.get());
  };
  const std::string copy = dir / "copy/", user = dir / "user/", away = dir / "away/";
  vt_mkdirs(copy + "Res/PLUGINS");
  vt_mkdirs(away + "big");
  ASSERT_EQ(symlink((away + "big").c_str(), (copy + "big").c_str()), 0);
  pass_root = copy_root::open(copy);
  ASSERT_TRUE(pass_root);
  pass_root->meet({"Res/", "Res/plugins/", "big/"});
  EXPECT_EQ(place(copy + "Res/plugins/f.bin"), 0);
  EXPECT_EQ(vt_read_file(copy + "Res/PLUGINS/f.bin"), "the listed bytes");
  EXPECT_FALSE(vt_exists(copy + "Res/plugins")) << "a second spelling of the folder was made";
  EXPECT_EQ(place(copy + "big/f.bin"), 0);
  EXPECT_EQ(vt_read_file(away + "big/f.bin"), "the listed bytes");
  EXPECT_FALSE(pass_root->check_folders());

  struct row {
    const char* name;
    std::function<int()> replace;  // replaces copy/sub, met before; 0 when done
  };
  const row rows[] = {
      {"turned into a link to the user's folder",
       [&] {
         return rename((copy + "sub").c_str(), (dir / "sub.old").c_str()) ||
                symlink(strip_slash(user).c_str(), (copy + "sub").c_str());
       }},
      {"the user's folder mounted over it",
       [&] { return vt_ns_bind(strip_slash(user), copy + "sub", false); }},
      {"removed", [&] { return rename((copy + "sub").c_str(), (dir / "sub.old").c_str()); }},
  };
  for (const row& r : rows) {
    for (bool placed_first : {false, true}) {
      SCOPED_TRACE(std::string(r.name) + (placed_first ? ", after its file was placed" : ""));
      if (std::string(r.name).find("mounted") != std::string::npos && !vt_ns_active())
        continue;
      vt_ns_unmount(copy + "sub");
      vt_sh("rm -rf '" + copy + "sub' '" + dir / "sub.old" + "' '" + strip_slash(user) + "'");
      vt_mkdirs(copy + "sub");
      vt_mkdirs(user);
      ASSERT_TRUE(vt_write_file(user + "f.bin", "the user's own"));
      pass_root = copy_root::open(copy);
      ASSERT_TRUE(pass_root);
      pass_root->meet({"sub/"});
      if (placed_first) {
        EXPECT_EQ(place(copy + "sub/f.bin"), 0);
      }
      ASSERT_EQ(r.replace(), 0) << strerror(errno);
      if (placed_first) {
        EXPECT_TRUE(pass_root->check_folders()) << "the end's look missed the folder";
      } else {
        v.up_to_date = 0;
        EXPECT_EQ(place(copy + "sub/f.bin"), err_folder_replaced);
        EXPECT_EQ(v.up_to_date, 0);
      }
      EXPECT_TRUE(pass_root->gone());
      EXPECT_EQ(pass_root->gone_folder(), copy + "sub/");
      EXPECT_EQ(vt_read_file(user + "f.bin"), "the user's own");
      EXPECT_EQ(hidden_leftovers(user), std::vector<std::string>());
      // Other folders of the copy are left alone too: the pass writes nothing more.
      EXPECT_EQ(place(copy + "Res/plugins/f.bin"), err_folder_replaced);
    }
  }
  vt_ns_unmount(copy + "sub");
  pass_root.reset();
}

// Placing a file costs the same calls however deep its folder lies, once the pass has met its
// folders: the folders on the way are not each opened and looked at again for every file. The
// kernel counts the calls (the placements run in a child process this test traces), the same
// file placed again in a folder one level below the copy and in one twenty levels below.
TEST(ListedFile, PlacingAFileCostsTheSameCallsHoweverDeepItsFolder) {
  vt_temp_dir dir("deep");
  vt_mkdirs(dir / "stage");
  ASSERT_TRUE(vt_write_file(dir / "stage/f.bin", "the listed bytes"));
  ASSERT_EQ(vt_sh("cd '" + dir / "stage" + "' && zip -q ../f.bin.zip f.bin"), 0);
  const std::string bytes = vt_read_file(dir / "f.bin.zip");
  file_version_struct v;
  ASSERT_EQ(calc_file_md5(dir / "stage/f.bin", v.wanted_md5), 0);
  v.installed_size = 1;
  const std::string copy = dir / "copy/";
  std::string deep;
  for (int level = 1; level <= 20; ++level) deep += "level" + std::to_string(level) + "/";
  vt_mkdirs(copy + "top");
  vt_mkdirs(copy + deep);
  pass_root = copy_root::open(copy);
  ASSERT_TRUE(pass_root);
  pass_root->meet({"top/", deep});
  auto place = [&](const std::string& folder) {
    return install_listed_file(v, dir / "f.bin.zip", "f.bin.zip", copy + folder + "f.bin",
                               nullptr, &bytes, pass_root.get());
  };
  std::vector<vt_file_calls> calls;
  int status = -1;
  std::string why;
  bool traced = vt_count_file_calls(
      [&](const std::function<void()>& mark) {
        int failed = 0;
        for (const std::string& folder : {std::string("top/"), deep}) {
          // The first file of a folder is new there; the one counted replaces it, in both.
          failed |= place(folder);
          mark();
          failed |= place(folder);
          mark();
        }
        return failed ? 1 : 0;
      },
      calls, status, why);
  pass_root.reset();
  if (!traced) GTEST_SKIP() << "cannot trace a child process here: " << why;
  ASSERT_EQ(status, 0) << "a placement failed";
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_FALSE(calls[0].empty());
  EXPECT_EQ(vt_file_calls_text(calls[1]), vt_file_calls_text(calls[0]))
      << "twenty levels deep against one level";
  EXPECT_EQ(vt_read_file(copy + deep + "f.bin"), "the listed bytes");
  EXPECT_EQ(hidden_leftovers(copy + deep), std::vector<std::string>());
}

TEST_F(Discs, DiscPulledMidPass) {
  vt_temp_dir own("own");
  ASSERT_NO_FATAL_FAILURE(many_files_ready(own));
  int cursor = 0;
  EXPECT_EQ(install_files(cursor, 0), install_running);
  ASSERT_LT(cursor, (int)sim_info.size()) << "the copy pool's limit holds the rest back";
  eject(mnt);
  std::vector<std::string> errors;
  EXPECT_EQ(run_install(cursor, 0, &errors), install_done);
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors.back().find("I was unable to copy the file " + mnt), std::string::npos)
      << errors.back();
  EXPECT_NE(errors.back().find("from the DVD to the hard drive."), std::string::npos);
  // Nothing counts as installed unless it is there, whole.
  EXPECT_LT(installed_whole(sim_info.size()), 60);
  EXPECT_EQ(list_files(temp_path).size(), 0u);
}

// A quit alert stops the pools (THREAD_shutdown) while copies are queued; the quit callback's
// polling drain that follows must end, and nothing that never ran counts as installed.
TEST_F(Discs, QuitCallbackAfterShutdownEnds) {
  vt_temp_dir own("own");
  ASSERT_NO_FATAL_FAILURE(many_files_ready(own));
  THREAD_init();
  int cursor = 0;
  EXPECT_EQ(install_files(cursor, 0), install_running);
  THREAD_shutdown();
  {
    vt_alarm_guard guard(60);
    EXPECT_EQ(install_files_kill(), 1);
  }
  EXPECT_EQ(copy_pool, nullptr);
  EXPECT_EQ(unzip_pool, nullptr);
  EXPECT_LT(installed_whole(cursor), cursor) << "the copies queued behind the stop never ran";
  EXPECT_EQ(list_files(temp_path).size(), 0u);
}

TEST_F(Discs, DestinationWithoutSpace) {
  vt_temp_dir own("own");
  ASSERT_EQ(make_sample_discs(strip_slash(own.path), "--discs 1 --file-kb 48"), 0);
  ASSERT_NO_FATAL_FAILURE(insert_and_read(own / "disc1/"));
  std::string small = work / "small/";
  vt_mkdirs(small);
  ASSERT_EQ(vt_ns_tmpfs(strip_slash(small), "160k"), 0);
  dest_dir_path = small + "Vantrel/";
  ASSERT_NO_FATAL_FAILURE(checksum_and_decide());
  ASSERT_EQ(make_dirs(), 0);
  int cursor = 0;
  std::vector<std::string> errors;
  EXPECT_EQ(run_install(cursor, 0, &errors), install_done);
  vt_ns_unmount(strip_slash(small));
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors[0].find("I was unable to unzip the file"), std::string::npos) << errors[0];
  int installed = 0, failed = 0;
  for (auto& h : sim_info) {
    const auto& v = h.current();
    if (!v.install) continue;
    if (v.up_to_date) ++installed;
    else ++failed;
  }
  EXPECT_EQ(failed, (int)errors.size());
  EXPECT_EQ(list_files(temp_path).size(), 0u);
}

}  // namespace

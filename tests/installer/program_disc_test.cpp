// The real program started from an installation disc (a folder bind-mounted in a private mount
// namespace): it copies itself to its temporary folder and starts the copy, which stays. Started
// from anywhere else it stays itself. Run without a display, so every process ends at the window.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>

#include "harness/mount_ns.h"
#include "harness/test_env.h"

namespace {

// The program's private temporary folders ("/tmp/vantrel-*") that exist now.
std::set<std::string> temp_folders() {
  std::set<std::string> out;
  if (DIR* d = opendir("/tmp")) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name).compare(0, 8, "vantrel-") == 0)
        out.insert(std::string("/tmp/") + e->d_name + "/");
    closedir(d);
  }
  return out;
}

// How often text holds needle.
size_t count_of(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t p = text.find(needle); p != std::string::npos; p = text.find(needle, p + 1)) ++n;
  return n;
}

class ProgramDisc : public ::testing::Test {
 protected:
  void SetUp() override {
    VT_REQUIRE_MOUNT_NS();
    vt_write_file(disc / "dvd_version.txt", "I\n900 version\nDVD\n\nVERSION Vantrel 1\n");
    ASSERT_EQ(vt_sh("cp '" + vt_program() + "' '" + disc.path + "vantrel_installer'"), 0);
    std::string m = mnt.path.substr(0, mnt.path.size() - 1);
    ASSERT_EQ(vt_ns_bind(disc.path.substr(0, disc.path.size() - 1), m), 0);
    mounted = m;
  }
  void TearDown() override {
    if (!mounted.empty()) vt_ns_unmount(mounted);
  }
  vt_run_result run(const std::string& prog) {
    return vt_run({prog, "--lang=en"},
                  {"DISPLAY=", "HOME=" + home.path.substr(0, home.path.size() - 1),
                   "ASAN_OPTIONS=detect_leaks=0"},
                  home.path);
  }
  vt_temp_dir disc{"disc"}, mnt{"mnt"}, home{"home"}, elsewhere{"elsewhere"};
  std::string mounted;
};

// From the disc: the disc is seen (the mount is no "udf", which is noted), the program is copied
// into a fresh temporary folder and the copy starts and scans again. The first process ends with
// status 1, and so does the copy, which has no display. The copy takes over the folder its first
// run handed to it and removes it as it ends: no copy of the program is left in "/tmp/".
TEST_F(ProgramDisc, FromTheDiscRelaunchesFromTheTemporaryFolder) {
  std::set<std::string> before = temp_folders();
  vt_run_result r = run(mnt.path + "vantrel_installer");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_EQ(count_of(r.output, "LINUX: I saw filesystem type"), 2u)
      << "the disc is seen by the first process and by the started copy\n" << r.output;
  // The output reaches its end only when the copy has ended (it holds the same pipe).
  for (const std::string& f : temp_folders()) {
    if (before.count(f)) continue;
    struct stat st;
    EXPECT_NE(stat((f + "vantrel_installer").c_str(), &st), 0) << "a copy was left in " << f;
  }
}

// From outside the disc, with the disc in the drive: no copy, one scan, the run goes on to the
// window (which needs a display).
TEST_F(ProgramDisc, ElsewhereStaysItself) {
  ASSERT_EQ(vt_sh("cp '" + vt_program() + "' '" + elsewhere.path + "prog'"), 0);
  std::set<std::string> before = temp_folders();
  vt_run_result r = run(elsewhere.path + "prog");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_EQ(count_of(r.output, "LINUX: I saw filesystem type"), 1u) << r.output;
  for (const std::string& f : temp_folders())
    if (!before.count(f)) {
      struct stat st;
      EXPECT_NE(stat((f + "prog").c_str(), &st), 0) << "copied to " << f;
    }
  EXPECT_NE(vt_read_file(home / "Vantrel Installer Log.txt").find("     '--lang'='en'\n"),
            std::string::npos);
}

}  // namespace

// Registration file of installed copies under a test HOME.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine_fixture.h"
#include "FILE_errors.h"
#include "harness/mount_ns.h"

namespace {

class Registration : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_engine_state();
    reg = home / ".vantrel/vantrel_install.txt";
  }
  void TearDown() override {
    all_kestrows.clear();
  }
  vt_temp_dir home{"home"};
  std::string reg;

 private:
  vt_home_guard home_guard_{home.path};  // HOME is the test's home for the test's lifetime
};

TEST_F(Registration, SameFolderOnceTrailingSlashCounts) {
  dest_dir_path = home / "Sim A/";
  register_new_vantrel();
  register_new_vantrel();
  dest_dir_path = home / "Sim A";
  register_new_vantrel();
  EXPECT_EQ(vt_read_file(reg), home / "Sim A/\n" + home / "Sim A\n");
}

// A hand-edited file whose last line lacks its line end must not swallow the next folder.
TEST_F(Registration, AppendNeverMergesWithALastLineWithoutLineEnd) {
  vt_mkdirs(home / ".vantrel");
  vt_write_file(reg, home / "Old/");
  dest_dir_path = home / "New/";
  register_new_vantrel();
  EXPECT_EQ(vt_read_file(reg), home / "Old/\n" + home / "New/\n");
  vt_mkdirs(home / "Old");
  vt_mkdirs(home / "New");
  locate_all_vantrels();
  EXPECT_EQ(all_kestrows, (std::vector<std::string>{home / "Old/", home / "New/"}));
}

// An install that ended before it placed a file takes its line away: every line equal to it
// goes, every other line stays as it was, with its order; a folder not listed changes nothing.
TEST_F(Registration, UnregisterRemovesOnlyThatFolder) {
  vt_mkdirs(home / ".vantrel");
  const std::string others = home / "A/\n" + home / "A\n" + home / "C/\n";
  vt_write_file(reg, home / "A/\n" + home / "B/\n" + home / "A\n" + home / "B/\n" + home / "C/");
  EXPECT_EQ(unregister_vantrel(home / "B/"), 0);
  EXPECT_EQ(vt_read_file(reg), others);
  EXPECT_EQ(unregister_vantrel(home / "D/"), 0);
  EXPECT_EQ(vt_read_file(reg), others);
  dest_dir_path = home / "New/";
  bool added = false;
  EXPECT_EQ(register_new_vantrel(&added), 0);
  EXPECT_TRUE(added);
  EXPECT_EQ(register_new_vantrel(&added), 0);
  EXPECT_FALSE(added) << "the line was there already";
  EXPECT_EQ(vt_read_file(reg), others + home / "New/\n");
}

// With the log in a file of the test's own.
class RegistrationLogged : public Registration {
 protected:
  void SetUp() override {
    Registration::SetUp();
    xer.open(logdir / "log.txt");
  }
  void TearDown() override {
    xer.close();
    Registration::TearDown();
  }
  std::string log() {
    xer.flush();
    return vt_read_file(logdir / "log.txt");
  }
  vt_temp_dir logdir{"log"};
};

// Every other copy's line goes back as it was stored: a CR or NUL ends the folder a line names
// (so a line naming the copy that way goes too), never what is kept of another line.
TEST_F(Registration, UnregisterKeepsEveryOtherLineByteForByte) {
  vt_mkdirs(home / ".vantrel");
  const std::string copy = home / "Copy/";
  const std::string nul(1, '\0');
  const std::string a = home / "A/\r\n", b = home / "B/\rCopy/\n",
                    c = home / ("C/" + nul + "Copy/\n"), d = "\n", e = home / "E/\r\r\n";
  vt_write_file(reg, a + copy + "\n" + b + copy + "\r\n" + c + d + copy + nul + "\n" + e + copy);
  EXPECT_EQ(unregister_vantrel(copy), 0);
  EXPECT_EQ(vt_read_file(reg), a + b + c + d + e);
}

// A registration file that is a link stays the link: its target is rewritten, in the target's
// own folder, where the leftovers of killed rewrites of it go too.
TEST_F(Registration, LinkedFileHasItsTargetRewritten) {
  vt_mkdirs(home / ".vantrel");
  vt_mkdirs(home / "lists");
  const std::string target = home / "lists/mine.txt", copy = home / "Copy/";
  const std::string others = home / "A/\n" + home / "B/\r\n";
  vt_write_file(target, home / "A/\n" + copy + "\n" + home / "B/\r\n");
  chmod(target.c_str(), 0640);
  vt_write_file(home / "lists/mine.txt.q1W2e3", "a killed rewrite's");
  ASSERT_EQ(symlink(target.c_str(), reg.c_str()), 0);
  EXPECT_EQ(unregister_vantrel(copy), 0);
  struct stat st;
  ASSERT_EQ(lstat(reg.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
  EXPECT_EQ(vt_read_file(target), others);
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(vt_sh("test \"$(ls -A '" + home / "lists" + "')\" = mine.txt"), 0)
      << vt_sh("ls -la '" + home / "lists" + "' '" + home / ".vantrel" + "' >&2");
}

// A rewrite killed part-way leaves its temporary file; the next change of the file removes it,
// and nothing else: only regular files of the rewrite's own name pattern go.
TEST_F(Registration, LeftoversOfKilledRewritesGo) {
  const std::string dir = home / ".vantrel/";
  vt_mkdirs(dir);
  const std::vector<std::string> gone = {"vantrel_install.txt.a1B2c3", "vantrel_install.txt.ZZZZZZ"};
  const std::vector<std::string> stay = {"vantrel_install.txt.a1B2c", "vantrel_install.txt.a1B2c3d",
                                         "vantrel_install.txt-a1B2c3", "vantrel_install.txt.a1B-c3",
                                         "preferences.txt.a1B2c3", "vantrel_install.txt.Link01"};
  for (const std::string& n : gone) vt_write_file(dir + n, home / "Old/\n");
  for (const std::string& n : stay)
    if (n.find("Link") == std::string::npos) vt_write_file(dir + n, home / "Old/\n");
  ASSERT_EQ(symlink((home / "lists/x").c_str(), (dir + "vantrel_install.txt.Link01").c_str()), 0);
  vt_mkdirs(dir + "vantrel_install.txt.Dir123");
  dest_dir_path = home / "New/";
  EXPECT_EQ(register_new_vantrel(), 0);
  for (const std::string& n : gone) EXPECT_FALSE(vt_exists(dir + n)) << n;
  struct stat st;
  for (const std::string& n : stay) EXPECT_EQ(lstat((dir + n).c_str(), &st), 0) << n;
  EXPECT_TRUE(vt_exists(dir + "vantrel_install.txt.Dir123"));
  EXPECT_EQ(vt_read_file(reg), home / "New/\n");
}

// A read error part-way through the file, a real one: an ext4 file system on a loop device
// whose backing file is cut short below the file's later blocks, so that reading them fails
// with EIO while the disk still takes writes. The file is not rewritten from what was read: the
// failure is logged and returned, and once the disk is whole again the file is as it was.
TEST_F(RegistrationLogged, ReadErrorPartWayLeavesTheFileAsItWas) {
  VT_REQUIRE_MOUNT_NS();
  vt_temp_dir disk("disk");
  const std::string image = disk / "disk.img", prefs = home / ".vantrel";
  ASSERT_EQ(vt_sh("truncate -s 16M '" + image + "' && mkfs.ext4 -q -F -b 1024 -O ^has_journal '" +
                  image + "'"),
            0)
      << "mkfs.ext4 is needed";
  vt_run_result loop = vt_run({"losetup", "-f", "--show", image});
  if (loop.status != 0) GTEST_SKIP() << "no loop device here: " << loop.output;
  struct detach_at_end {
    std::string dev, at;
    ~detach_at_end() {
      umount2(at.c_str(), MNT_DETACH);
      vt_sh("losetup -d " + dev);
    }
  } detach{loop.output.substr(0, loop.output.find('\n')), prefs};
  const std::string mount_it = "mount " + detach.dev + " '" + prefs + "'";
  vt_mkdirs(prefs);
  ASSERT_EQ(vt_sh(mount_it), 0);

  const std::string copy = home / "Copy/";
  std::string text = home / "First/\n" + copy + "\n";
  for (int i = 0; i < 300; ++i) text += home / ("Other copy " + std::to_string(i) + "/\n");
  ASSERT_TRUE(vt_write_file(reg, text));
  ASSERT_EQ(vt_sh("sync"), 0);
  vt_run_result frag = vt_run({"sh", "-c", "filefrag -v -b1024 '" + reg +
                                                "' | awk '$1 == \"0:\" { sub(/\\.\\./, \"\", $4); print $4 }"
                                                "/extents? found/ { print $2 }'"});
  long first = 0, extents = 0;
  ASSERT_EQ(sscanf(frag.output.c_str(), "%ld %ld", &first, &extents), 2) << frag.output;
  ASSERT_EQ(extents, 1) << frag.output;
  ASSERT_EQ(umount2(prefs.c_str(), 0), 0) << strerror(errno);

  // The first two blocks stay readable: the copy's line is in them.
  const off_t cut = first * 1024 + 2048;
  std::string rest(text.size(), '\0');
  int fd = open(image.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pread(fd, &rest[0], rest.size(), cut), (ssize_t)rest.size());
  ASSERT_EQ(ftruncate(fd, cut), 0);
  ASSERT_EQ(vt_sh(mount_it), 0);
  EXPECT_EQ(unregister_vantrel(copy), EIO);
  EXPECT_NE(log().find("WARNING: could not read the registration file " + reg + ": " +
                       error_str(EIO) + "; " + copy + " stays in it"),
            std::string::npos)
      << log();
  ASSERT_EQ(umount2(prefs.c_str(), 0), 0) << strerror(errno);

  ASSERT_EQ(pwrite(fd, rest.data(), rest.size(), cut), (ssize_t)rest.size());
  close(fd);
  ASSERT_EQ(vt_sh(mount_it), 0);
  EXPECT_EQ(vt_read_file(reg), text);
}

// Changes of the file hold a lock on a file of the user's own beside it, which no other account
// can open. Another run holding that lock delays a change by a few seconds at most: the change
// is then made without it, and the log says so. A lock file that is a link is not followed.
TEST_F(RegistrationLogged, LockIsAPrivateFileNeverWaitedForLong) {
  const std::string lock = home / ".vantrel/vantrel_install.lock";
  dest_dir_path = home / "A/";
  ASSERT_EQ(register_new_vantrel(), 0);
  struct stat st;
  ASSERT_EQ(lstat(lock.c_str(), &st), 0) << "no lock file";
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_uid, geteuid());

  int held = open(lock.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  dest_dir_path = home / "B/";
  EXPECT_EQ(register_new_vantrel(), 0);
  EXPECT_EQ(unregister_vantrel(home / "A/"), 0);
  close(held);
  EXPECT_EQ(vt_read_file(reg), home / "B/\n");
  EXPECT_NE(log().find("WARNING: could not lock the registration lock " + lock), std::string::npos)
      << log();

  const std::string elsewhere = home / "elsewhere.txt";
  vt_write_file(elsewhere, "mine");
  chmod(elsewhere.c_str(), 0644);
  ASSERT_EQ(unlink(lock.c_str()), 0);
  ASSERT_EQ(symlink(elsewhere.c_str(), lock.c_str()), 0);
  dest_dir_path = home / "C/";
  EXPECT_EQ(register_new_vantrel(), 0);
  EXPECT_EQ(vt_read_file(reg), home / "B/\n" + home / "C/\n");
  ASSERT_EQ(stat(elsewhere.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_NE(log().find("WARNING: could not open the registration lock " + lock), std::string::npos)
      << log();
}

TEST_F(Registration, LocateKeepsExistingFoldersInFileOrder) {
  vt_mkdirs(home / "A");
  vt_mkdirs(home / "C");
  std::string long_name(3000, 'x');  // longer than any fixed line buffer
  vt_mkdirs(home / ("L/" + long_name.substr(0, 200) + "/" + long_name.substr(0, 200)));
  std::string long_path = home / ("L/" + long_name.substr(0, 200) + "/" + long_name.substr(0, 200) + "/");
  std::string padded = long_path;
  for (int i = 0; i < 10; ++i) padded += "./";
  vt_mkdirs(home / ".vantrel");
  vt_write_file(reg, home / "A/\r\n" + home / "B/\n" + home / "C/\n" + home / "A/\n" + padded +
                         "\n" + "\n" + home / "C/");
  locate_all_vantrels();
  EXPECT_EQ(all_kestrows, (std::vector<std::string>{home / "A/", home / "C/", home / "A/",
                                                    padded, home / "C/"}));
  // The registration file is never rewritten.
  EXPECT_NE(vt_read_file(reg).find(home / "B/"), std::string::npos);
}

TEST_F(Registration, NoHomeWarnsAndDoesNothing) {
  unsetenv("HOME");
  vt_temp_dir logdir("log");
  xer.open(logdir / "log.txt");
  all_kestrows = {"/x/"};
  dest_dir_path = "/somewhere/";
  register_new_vantrel();
  locate_all_vantrels();
  xer.close();
  EXPECT_TRUE(all_kestrows.empty());
  std::string log = vt_read_file(logdir / "log.txt");
  size_t first = log.find("WARNING: registration of this kestrow folder failed!");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(log.find("WARNING: registration of this kestrow folder failed!", first + 1),
            std::string::npos);
}

TEST_F(Registration, MissingFileGivesEmptyList) {
  all_kestrows = {"/x/"};
  locate_all_vantrels();
  EXPECT_TRUE(all_kestrows.empty());
  EXPECT_TRUE(vt_exists(home / ".vantrel"));
}

TEST_F(Registration, PathIsToASim) {
  std::string sim = home / "Sim/";
  for (const char* d : {"Airfoils", "Instructions", "Output", "my Resources 2"})
    vt_mkdirs(sim + d);
  dest_dir_path = sim;
  EXPECT_EQ(path_is_to_a_sim(), 1);
  // "Output" as a plain file does not count; neither do hidden folders.
  std::string other = home / "Other/";
  for (const char* d : {"Airfoils", "Instructions", "Resources", ".Output"})
    vt_mkdirs(other + d);
  vt_write_file(other + "Output", "");
  dest_dir_path = other;
  EXPECT_EQ(path_is_to_a_sim(), 0);
  dest_dir_path = home / "none/";
  EXPECT_EQ(path_is_to_a_sim(), 0);
}

}  // namespace

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "FILE_ops.h"
#include "FILE_paths.h"
#include "harness/test_env.h"

namespace {

// A real tree whose names are spelled in mixed case on disk, walked in each locale the names are
// checked in: in a Turkish one the C library lowers no 'I' to 'i', and the walk must not follow it.
struct MixedTree : ::testing::TestWithParam<std::string> {
  vt_temp_dir dir{"paths"};
  std::unique_ptr<vt_locale_scope> locale;
  void SetUp() override {
    locale.reset(new vt_locale_scope(GetParam()));
    ASSERT_TRUE(vt_mkdirs(dir / "Alpha/Beta"));
    ASSERT_TRUE(vt_mkdirs(dir / "Airfoils/Instructions"));
    ASSERT_TRUE(vt_write_file(dir / "Airfoils/Instructions/Index.Txt", "i"));
    ASSERT_TRUE(vt_write_file(dir / "Alpha/Beta/Gamma.TXT", "g"));
    ASSERT_TRUE(vt_mkdirs(dir / "Data"));
    ASSERT_TRUE(vt_mkdirs(dir / "data"));
    ASSERT_TRUE(vt_write_file(dir / "data/only_lower.txt", "l"));
  }
  std::string full(std::string p) {
    set_path_to_full(p);
    return p;
  }
};

TEST_P(MixedTree, ResolvesEveryComponentToTheDiskSpelling) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"alpha/beta/gamma.txt", "Alpha/Beta/Gamma.TXT"},
      {"ALPHA/BETA/GAMMA.TXT", "Alpha/Beta/Gamma.TXT"},
      {"alpha/BETA/", "Alpha/Beta/"},                           // trailing '/' kept
      {"alpha/beta/new file.bin", "Alpha/Beta/new file.bin"},  // new file: folders resolved
      {"alpha/nothere/gamma.txt", "Alpha/nothere/gamma.txt"},  // rest stays as written
      {"Alpha/Beta/Gamma.TXT", "Alpha/Beta/Gamma.TXT"},
      {"alpha//beta/gamma.txt", "Alpha//Beta/Gamma.TXT"},      // empty component skipped
      {"AIRFOILS/INSTRUCTIONS/INDEX.TXT", "Airfoils/Instructions/Index.Txt"},
      {"airfoils/instructions/index.txt", "Airfoils/Instructions/Index.Txt"},
      {"aIRFOILS/iNSTRUCTIONS/new.txt", "Airfoils/Instructions/new.txt"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(full(dir / c.in), dir / c.out) << c.in;
}

// Both "Data" and "data" exist: a spelling that exists exactly is never swapped for its twin,
// also for a file that is about to be created inside it.
TEST_P(MixedTree, ExactSpellingWinsOverACaseVariant) {
  EXPECT_EQ(full(dir / "data/"), dir / "data/");
  EXPECT_EQ(full(dir / "Data/"), dir / "Data/");
  EXPECT_EQ(full(dir / "data/new.txt"), dir / "data/new.txt");
  EXPECT_EQ(full(dir / "Data/new.txt"), dir / "Data/new.txt");
  // A variant that matches neither exactly takes one of the two, and the file under it is then
  // looked up in that one.
  std::string p = full(dir / "DATA/x");
  EXPECT_TRUE(p == dir / "Data/x" || p == dir / "data/x") << p;
}

TEST_P(MixedTree, NewFilesLandInsideTheCaseVariantFolder) {
  EXPECT_EQ(make_folder(dir / "ALPHA/beta/New/"), 0);
  EXPECT_TRUE(vt_exists(dir / "Alpha/Beta/New"));
  ASSERT_TRUE(vt_write_file(dir / "src.bin", "payload"));
  EXPECT_EQ(copy_file(dir / "src.bin", dir / "alpha/BETA/new/copy.bin"), 0);
  EXPECT_EQ(vt_read_file(dir / "Alpha/Beta/New/copy.bin"), "payload");
  EXPECT_TRUE(file_exists(dir / "ALPHA/BETA/NEW/COPY.BIN"));
  EXPECT_TRUE(dir_exists(dir / "alpha/beta/new/"));
  EXPECT_EQ(make_folder(dir / "AIRFOILS/INSTRUCTIONS/LIST/"), 0);
  EXPECT_TRUE(vt_exists(dir / "Airfoils/Instructions/LIST"));
  EXPECT_FALSE(vt_exists(dir / "AIRFOILS"));
  EXPECT_TRUE(file_exists(dir / "airfoils/instructions/index.txt"));
}

TEST_P(MixedTree, RelativePathsResolveFromTheWorkingFolder) {
  char old[4096];
  ASSERT_TRUE(getcwd(old, sizeof old));
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  EXPECT_EQ(full("alpha/beta/GAMMA.txt"), "Alpha/Beta/Gamma.TXT");
  EXPECT_TRUE(file_exists("ALPHA/beta/gamma.txt"));
  ASSERT_EQ(chdir(old), 0);
  EXPECT_EQ(full(""), "");
}

TEST_P(MixedTree, FindPathRepairsACStringInPlace) {
  std::string p = dir / "ALPHA/beta/gamma.txt";
  std::vector<char> buf(p.begin(), p.end());
  buf.push_back(0);
  findPath(buf.data());
  EXPECT_STREQ(buf.data(), (dir / "Alpha/Beta/Gamma.TXT").c_str());
}

// Paths far longer than any fixed buffer resolve completely.
TEST_P(MixedTree, LongPathsHaveNoLengthLimit) {
  std::string rel;
  for (int i = 0; i < 20; ++i) rel += "Folder_With_A_Rather_Long_Name_" + std::to_string(i) + "/";
  ASSERT_TRUE(vt_mkdirs(dir / rel));
  ASSERT_TRUE(vt_write_file(dir / rel + "Leaf.Txt", "x"));
  std::string lower = rel + "leaf.txt";
  for (char& c : lower) c = (char)tolower((unsigned char)c);
  ASSERT_GT((dir / lower).size(), 500u);
  EXPECT_EQ(full(dir / lower), dir / rel + "Leaf.Txt");
}

INSTANTIATE_TEST_SUITE_P(Locales, MixedTree, ::testing::ValuesIn(vt_name_locales()),
                         [](const ::testing::TestParamInfo<std::string>& i) {
                           return i.param == vt_turkish_locale ? std::string("Turkish")
                                                               : std::string("C");
                         });

TEST(PathRules, SmallHelpers) {
  EXPECT_FALSE(is_path_full(""));
  EXPECT_FALSE(is_path_full("a/b"));
  EXPECT_TRUE(is_path_full("/a"));
  std::string p = "C:\\dir\\file";
  set_path_to_right_dirchars(p);
  EXPECT_EQ(p, "C//dir/file");
}

// The one check for names and relative paths from outside: a name that could leave its folder,
// name none, or carry a control byte into a file name is refused.
TEST(PathRules, NameAndRelativePathChecks) {
  struct {
    std::string text;
    bool name, path;
  } cases[] = {
      {"a", true, true},
      {"\xD0\x96 x.txt", true, true},
      {"..a", true, true},
      {"a/b", false, true},
      {"", false, false},
      {".", false, false},
      {"..", false, false},
      {"/abs", false, false},
      {"a/", false, false},
      {"a//b", false, false},
      {"a/./b", false, false},
      {"a/../b", false, false},
      {"a/\x01", false, false},
      {"a\x1f", false, false},
      {"a\x7f", false, false},
      {std::string("a\0b", 3), false, false},
      {std::string("a/b\0", 4), false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FILE_name_ok(c.text), c.name) << c.text;
    EXPECT_EQ(FILE_relative_path_ok(c.text), c.path) << c.text;
  }
}

TEST(WellKnownFolders, HomeFoldersAndPrefs) {
  vt_temp_dir home("home");
  std::string h = home.path.substr(0, home.path.size() - 1);
  const char* old = getenv("HOME");
  std::string saved = old ? old : "";
  setenv("HOME", h.c_str(), 1);
  std::string out;
  get_OS_abs_path(os_dir_desktop, out);
  EXPECT_EQ(out, h + "/");
  get_OS_abs_path(os_dir_default_apps, out);
  EXPECT_EQ(out, h + "/");
  get_OS_abs_path(os_dir_prefs, out);
  EXPECT_EQ(out, h + "/.vantrel/");
  EXPECT_TRUE(dir_exists(out));
  unsetenv("HOME");
  out = "unchanged";
  get_OS_abs_path(os_dir_prefs, out);
  EXPECT_EQ(out, "unchanged");
  get_OS_abs_path(os_dir_desktop, out);
  EXPECT_EQ(out, "unchanged");
  if (old) setenv("HOME", saved.c_str(), 1);
}

TEST(WellKnownFolders, ProgramFolder) {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  exe[n] = 0;
  std::string self(exe), out;
  get_OS_abs_path(os_dir_this_app_path, out);
  EXPECT_EQ(out, self);
  get_OS_abs_path(os_dir_this_app, out);
  EXPECT_EQ(out, self.substr(0, self.rfind('/') + 1));
}

// The temporary folder is private to this run: made with mkdtemp under /tmp, mode 0700, the same
// folder on every request.
TEST(TempFolder, PrivateFolderUnderTmp) {
  std::string t1, t2;
  get_OS_abs_path(os_dir_temp, t1);
  get_OS_abs_path(os_dir_temp, t2);
  EXPECT_EQ(t1, t2);
  ASSERT_EQ(t1.compare(0, 5, "/tmp/"), 0) << t1;
  ASSERT_EQ(t1.back(), '/');
  EXPECT_NE(t1, "/tmp/");
  struct stat st;
  ASSERT_EQ(lstat(t1.substr(0, t1.size() - 1).c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(FILE_in_temp(t1 + "x"));
  EXPECT_FALSE(FILE_in_temp("/tmp/x"));
}

// Removed at exit, with what was left in it: a fresh run of this binary makes its own folder,
// reports it and ends normally.
TEST(TempFolder, RemovedAtExit) {
  vt_temp_dir dir("report");
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  exe[n] = 0;
  vt_run_result r = vt_run({exe, "--gtest_filter=TempFolder.HelperLeavesFilesBehind"},
                           {"VT_TEMP_REPORT=" + dir / "report"});
  ASSERT_EQ(r.status, 0) << r.output;
  std::string made = vt_read_file(dir / "report");
  ASSERT_EQ(made.compare(0, 13, "/tmp/vantrel-"), 0) << made;
  EXPECT_FALSE(vt_exists(made));
}

TEST(TempFolder, HelperLeavesFilesBehind) {
  const char* report = getenv("VT_TEMP_REPORT");
  if (!report) GTEST_SKIP() << "run by TempFolder.RemovedAtExit";
  std::string t = FILE_temp_path();
  ASSERT_TRUE(vt_write_file(t + "left_over.txt", "x"));
  ASSERT_TRUE(vt_mkdirs(t + "sub/deeper"));
  ASSERT_TRUE(vt_write_file(report, t));
}

// A planted link at a temporary file's name must not redirect the write.
TEST(TempFolder, NewFilesNeverWriteThroughALink) {
  vt_temp_dir outside("outside");
  ASSERT_TRUE(vt_write_file(outside / "victim", "precious"));
  std::string t = FILE_temp_path();
  std::string name = t + "archive.zip";
  ASSERT_EQ(symlink((outside / "victim").c_str(), name.c_str()), 0);
  int fd = FILE_temp_create(name);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "new", 3), 3);
  close(fd);
  EXPECT_EQ(vt_read_file(outside / "victim"), "precious");
  struct stat st;
  ASSERT_EQ(lstat(name.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // copy_file into the temporary folder takes the same path.
  ASSERT_EQ(unlink(name.c_str()), 0);
  ASSERT_EQ(symlink((outside / "victim").c_str(), name.c_str()), 0);
  ASSERT_TRUE(vt_write_file(outside / "src", "copy"));
  EXPECT_EQ(copy_file(outside / "src", name), 0);
  EXPECT_EQ(vt_read_file(outside / "victim"), "precious");
  EXPECT_EQ(vt_read_file(name), "copy");
  unlink(name.c_str());
}

// A "/tmp/vantrel-*" folder as a run makes it: its ".lock" file, held with a shared flock by a
// child process standing for the run, which then lives on or is killed with SIGKILL.
struct run_folder {
  std::string path;  // with '/'
  pid_t pid = -1;
  explicit run_folder(bool with_lock = true) {
    char t[] = "/tmp/vantrel-XXXXXX";
    if (!mkdtemp(t)) return;
    path = std::string(t) + "/";
    vt_write_file(path + "archive_copy.zip", std::string(1000, 'z'));
    if (!with_lock) return;
    std::string lock = path + ".lock";
    int ready[2];
    if (pipe(ready) != 0) return;
    pid = fork();
    if (pid == 0) {
      int fd = open(lock.c_str(), O_RDONLY | O_CREAT, 0600);
      if (fd < 0 || flock(fd, LOCK_SH) != 0 || write(ready[1], "r", 1) != 1) _exit(1);
      for (;;) pause();
    }
    char c;
    if (pid < 0 || read(ready[0], &c, 1) != 1) pid = -1;
    close(ready[0]);
    close(ready[1]);
  }
  void kill_run() {
    if (pid > 0) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
    pid = -1;
  }
  ~run_folder() {
    kill_run();
    if (!path.empty()) vt_sh("rm -rf '" + path + "'");
  }
};

// The folders of runs that ended without removing them (killed, crashed) are removed at the next
// start; the folder of a run that is still alive, a folder without a lock file (a run still
// making it, another program's), and this run's own folder stay.
TEST(TempFolder, RemovesTheFoldersOfEndedRunsOnly) {
  run_folder alive, killed, unlocked(false);
  ASSERT_GT(alive.pid, 0);
  ASSERT_GT(killed.pid, 0);
  killed.kill_run();
  std::string own = FILE_temp_path();
  ASSERT_TRUE(vt_exists(own + ".lock"));
  // (A program started meanwhile by another test may remove the ended folder first.)
  std::vector<std::string> removed = FILE_temp_remove_ended();
  EXPECT_FALSE(vt_exists(killed.path));
  for (const std::string& f : removed) EXPECT_TRUE(f != alive.path && f != unlocked.path) << f;
  EXPECT_TRUE(vt_exists(alive.path + "archive_copy.zip"));
  EXPECT_TRUE(vt_exists(unlocked.path + "archive_copy.zip"));
  EXPECT_TRUE(vt_exists(own + ".lock"));
  // Once its run has ended, the other folder goes too.
  alive.kill_run();
  FILE_temp_remove_ended();
  EXPECT_FALSE(vt_exists(alive.path));
}

// The hidden names of files being written: what FILE_unique_temp_name makes, and nothing else.
TEST(TempFolder, PartialFileNames) {
  long pid = 0;
  EXPECT_TRUE(FILE_is_unique_temp_name(FILE_unique_temp_name(), &pid));
  EXPECT_EQ(pid, (long)getpid());
  EXPECT_TRUE(FILE_is_unique_temp_name(".vt~12.345.6", &pid));
  EXPECT_EQ(pid, 12);
  for (const char* n : {"vt~1.2.3", ".vt~1.2", ".vt~1.2.3.4", ".vt~1.2.3x", ".vt~a.2.3", ".vt~1..3",
                        ".vt~", ".vt~1.2.", "readme.txt"})
    EXPECT_FALSE(FILE_is_unique_temp_name(n)) << n;
}

TEST(TempFolder, AdoptRefusesFoldersThatAreNotPrivate) {
  vt_temp_dir shared("adopt");
  std::string f = shared.path.substr(0, shared.path.size() - 1);
  chmod(f.c_str(), 0755);
  EXPECT_EQ(FILE_temp_adopt(f), EPERM);
  EXPECT_EQ(FILE_temp_adopt("/etc"), EPERM);
  EXPECT_EQ(FILE_temp_adopt("/tmp/../etc"), EPERM);
}

}  // namespace

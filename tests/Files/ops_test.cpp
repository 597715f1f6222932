#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <functional>

#include "FILE_errors.h"
#include "FILE_ops.h"
#include "harness/log_test.h"
#include "harness/mount_ns.h"
#include "harness/refused_calls.h"
#include "harness/test_env.h"
#include "hl_types.h"
#include "md5.h"
#include "xmap.h"

namespace {

std::string bytes(size_t n, unsigned seed = 7) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = (char)((i * 131 + seed) & 0xff);
  return s;
}

mode_t mode_of(const std::string& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

std::string link_target(const std::string& p) {
  char buf[4096];
  ssize_t n = readlink(p.c_str(), buf, sizeof buf - 1);
  return n < 0 ? std::string() : std::string(buf, (size_t)n);
}

// The log goes to a file of the test's own so failure lines can be checked.
struct WithLog : vt_log_test {
  WithLog() : vt_log_test("ops") {}
};

// ---------------------------------------------------------------------------------------------
// error_str

TEST(ErrorStr, EveryCodeGivesItsSentence) {
  struct {
    int code;
    const char* text;
  } rows[] = {
      {20001, "We were unable to open a zip file. It may be missing or damaged"},
      {20002, "We were unable to read from a zip file (short-read error). It may be missing or damaged"},
      {20003, "We were unable to create a zip file"},
      {20004, "We were unable to write to a zip file. It may be missing or damaged"},
      {20005, "We cannot compress a zip file because its source file resource fork is more than 2 GB. The source file is probably damaged"},
      {20006, "We could not open a file to read from it"},
      {20007, "We were unable to connct to the network due to an internal reconnect error"},
      {20008, "We wre unable to connect to the network due to a bad state error"},
      {20009, "We could not allocate a connection to the network"},
      {20010, "We could not write the incoming file from the web to disk"},
      {20011, "We could not find the server over the network"},
      {20012, "Part of the downloaded zip file is corrupted (the resource fork header is bad)"},
      {11, "Resource temporarily unavailable"},
      {35, "Resource deadlock avoided"},
      {36, "File name too long"},
      {38, "Function not implemented"},
      {39, "Directory not empty"},
      {84, "Wide character encoding error"},
      {7, "Argument list too long"},
      {13, "Permission denied. Perhaps you do not have access to a directory or file system"},
      {9, "Bad file descriptor"},
      {16, "Device busy"},
      {10, "No child processes"},
      {33, "Numerical argument out of domain"},
      {17, "File exists"},
      {14, "Bad address"},
      {27, "File too large"},
      {4, "Interrupted system call"},
      {22, "Invalid argument"},
      {5, "Input/output error"},
      {21, "Is a directory"},
      {24, "Too many open files"},
      {31, "Too many links"},
      {23, "Too many open files in system"},
      {19, "Operation not supported by device"},
      {2, "No such file or directory"},
      {8, "Exec format error"},
      {37, "No locks available"},
      {12, "Out of memory"},
      {28, "No space left on device. Perhaps your hard drive is full"},
      {20, "Not a directory"},
      {25, "Inappropriate ioctl for device"},
      {6, "Device not configured"},
      {1, "Operation not permitted. Perhaps you do not have access to a directory or file system"},
      {32, "Broken pipe"},
      {34, "Result too large"},
      {30, "The destination file system is read-only"},
      {29, "Illegal seek"},
      {3, "No such process"},
      {18, "Cross-device link"},
  };
  ASSERT_EQ(sizeof rows / sizeof rows[0], 50u);
  for (size_t i = 0; i < 50; ++i) {
    EXPECT_EQ(error_str(rows[i].code), rows[i].text) << rows[i].code;
    EXPECT_EQ(kErrMsgs[i].code, rows[i].code) << "row " << i;
  }
  EXPECT_EQ(kErrMsgs[50].code, 0);
  EXPECT_EQ(kErrMsgs[50].text, nullptr);
}

TEST(ErrorStr, ZeroAndUnknownCodes) {
  EXPECT_EQ(error_str(0), "");
  for (int c : {20013, 20014, -1, 75, 40, 123456})
    EXPECT_EQ(error_str(c), "Error code " + std::to_string(c));
}

// ---------------------------------------------------------------------------------------------
// Folders and single entries

TEST_F(WithLog, MakeFolderAndDeleteFileCodes) {
  EXPECT_EQ(make_folder(dir / "f/"), 0);
  EXPECT_EQ(make_folder(dir / "f/"), EEXIST);
  EXPECT_EQ(make_folder(dir / "missing/child"), ENOENT);
  EXPECT_FALSE(show_make_dir_err(0));
  EXPECT_FALSE(show_make_dir_err(EEXIST));
  EXPECT_TRUE(show_make_dir_err(ENOENT));
  EXPECT_TRUE(show_make_dir_err(EROFS));

  EXPECT_EQ(delete_file(""), ENOENT);
  ASSERT_TRUE(vt_write_file(dir / "f/inner", "x"));
  EXPECT_EQ(delete_file(dir / "f/"), ENOTEMPTY);
  EXPECT_EQ(delete_file(dir / "f"), EISDIR);  // a folder without its '/' is not removed
  EXPECT_TRUE(vt_exists(dir / "f/inner"));
  EXPECT_EQ(delete_file(dir / "F/INNER"), 0);  // resolved without regard to case
  EXPECT_EQ(delete_file(dir / "f/"), 0);
  EXPECT_FALSE(vt_exists(dir / "f"));
  EXPECT_FALSE(show_del_err(0));
  EXPECT_FALSE(show_del_err(EACCES));

  // A link is removed as a link; its target stays.
  ASSERT_TRUE(vt_mkdirs(dir / "target"));
  ASSERT_TRUE(vt_write_file(dir / "target/keep", "k"));
  ASSERT_EQ(symlink((dir / "target").c_str(), (dir / "link").c_str()), 0);
  EXPECT_TRUE(dir_exists(dir / "link/"));
  EXPECT_EQ(delete_file(dir / "link"), 0);
  EXPECT_EQ(vt_read_file(dir / "target/keep"), "k");
}

TEST_F(WithLog, ExistenceTests) {
  ASSERT_TRUE(vt_write_file(dir / "File.txt", "x"));
  ASSERT_TRUE(vt_mkdirs(dir / "Sub"));
  EXPECT_TRUE(file_exists(dir / "file.TXT"));
  EXPECT_FALSE(file_exists(dir / "sub"));
  EXPECT_TRUE(dir_exists(dir / "SUB/"));
  EXPECT_TRUE(dir_exists(dir / "sub"));
  EXPECT_FALSE(dir_exists(dir / "file.txt"));
  EXPECT_FALSE(file_exists(dir / "nothing"));
}

// ---------------------------------------------------------------------------------------------
// copy_file

TEST_F(WithLog, CopyKeepsBytesAndPermissionBits) {
  for (size_t n : {size_t(0), size_t(1), size_t(65535), size_t(65536), size_t(65537), size_t(131072)}) {
    std::string src = dir / ("src" + std::to_string(n)), dst = dir / ("dst" + std::to_string(n));
    ASSERT_TRUE(vt_write_file(src, bytes(n)));
    ASSERT_EQ(chmod(src.c_str(), 0751), 0);
    EXPECT_EQ(copy_file(src, dst), 0) << n;
    EXPECT_EQ(vt_read_file(dst), bytes(n)) << n;
    EXPECT_EQ(mode_of(dst), 0751u) << n;
  }
  // A read-only source gives a read-only copy; copying over an existing file replaces it.
  ASSERT_TRUE(vt_write_file(dir / "ro", "read only"));
  ASSERT_EQ(chmod((dir / "ro").c_str(), 0444), 0);
  ASSERT_TRUE(vt_write_file(dir / "old", "a much longer old content"));
  EXPECT_EQ(copy_file(dir / "ro", dir / "old"), 0);
  EXPECT_EQ(vt_read_file(dir / "old"), "read only");
  EXPECT_EQ(mode_of(dir / "old"), 0444u);
}

// Each failure leaves the destination as it was and says whose it was: the source's (reading)
// or the destination's (writing), which share error codes.
TEST_F(WithLog, CopyFailuresLeaveTheDestinationAlone) {
  ASSERT_TRUE(vt_write_file(dir / "dst", "untouched"));
  bool write_failed = true;
  EXPECT_EQ(copy_file(dir / "missing", dir / "dst", &write_failed), ENOENT);
  EXPECT_FALSE(write_failed);
  EXPECT_EQ(vt_read_file(dir / "dst"), "untouched");
  ASSERT_TRUE(vt_write_file(dir / "src", "s"));
  EXPECT_EQ(copy_file(dir / "src", dir / "no/such/folder/dst", &write_failed), ENOENT);
  EXPECT_TRUE(write_failed);
}

// A small file read whole, as copy_file would read it: sizes around the bound, and the same codes
// as the copy for a missing source, a pipe and a device.
TEST_F(WithLog, SmallFilesReadIntoMemory) {
  struct row {
    size_t size, max;
    bool fits;
  };
  for (const row& r : {row{0, 10, true}, row{10, 10, true}, row{11, 10, false},
                       row{300000, 1 << 20, true}, row{(1 << 20) + 1, 1 << 20, false}}) {
    SCOPED_TRACE(std::to_string(r.size) + " of at most " + std::to_string(r.max));
    std::string want = bytes(r.size);
    ASSERT_TRUE(vt_write_file(dir / "small", want));
    std::string got = "before";
    bool fits = !r.fits;
    EXPECT_EQ(FILE_read_small(dir / "small", r.max, got, fits), 0);
    EXPECT_EQ(fits, r.fits);
    EXPECT_EQ(got, r.fits ? want : std::string());
  }
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
  vt_alarm_guard guard(60);
  std::string got;
  bool fits = true;
  EXPECT_EQ(FILE_read_small(dir / "missing", 10, got, fits), ENOENT);
  EXPECT_FALSE(fits);
  for (std::string src : {dir / "pipe", std::string("/dev/zero")}) {
    EXPECT_EQ(FILE_read_small(src, 10, got, fits), err_not_regular_file) << src;
    EXPECT_FALSE(fits);
  }
}

// Copying a file onto itself would empty it: refused, whichever spelling or link names it.
TEST_F(WithLog, CopyOntoItselfIsRefused) {
  ASSERT_TRUE(vt_write_file(dir / "Same.bin", bytes(70000)));
  ASSERT_EQ(symlink((dir / "Same.bin").c_str(), (dir / "alias").c_str()), 0);
  EXPECT_EQ(copy_file(dir / "Same.bin", dir / "Same.bin"), EINVAL);
  EXPECT_EQ(copy_file(dir / "same.BIN", dir / "SAME.bin"), EINVAL);
  EXPECT_EQ(copy_file(dir / "Same.bin", dir / "alias"), EINVAL);
  EXPECT_EQ(vt_read_file(dir / "Same.bin"), bytes(70000));
  EXPECT_NE(log().find("copy_file: could not copy"), std::string::npos);
}

// A file-size limit makes the write fail part-way. The copy reports EFBIG and logs it, and
// whatever stood at the destination stays as it was: no short file that passes for the real
// one, an old file keeps its bytes, and a link there is neither written through (its target
// half-written) nor deleted. Only the unfinished hidden copy goes.
TEST_F(WithLog, CopyIntoAFileSizeLimitLeavesTheDestinationAsItWas) {
  ASSERT_TRUE(vt_write_file(dir / "big", bytes(300000)));
  struct row {
    const char* name;
    const char* link_to;  // null: "old" is a plain file (or nothing, for "copy")
  } rows[] = {{"copy", nullptr}, {"old", nullptr}, {"link", "target"}};
  ASSERT_TRUE(vt_write_file(dir / "old", "old bytes"));
  ASSERT_TRUE(vt_write_file(dir / "target", "the link's target"));
  ASSERT_EQ(symlink("target", (dir / "link").c_str()), 0);
  for (const row& r : rows) {
    pid_t pid = fork();
    if (pid == 0) {
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit rl = {100000, 100000};
      setrlimit(RLIMIT_FSIZE, &rl);
      int code = copy_file(dir / "big", dir / r.name);
      xer.flush();
      _exit(code);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), EFBIG) << r.name;
  }
  EXPECT_FALSE(vt_exists(dir / "copy"));
  EXPECT_EQ(vt_read_file(dir / "old"), "old bytes");
  EXPECT_EQ(link_target(dir / "link"), "target");
  EXPECT_EQ(vt_read_file(dir / "target"), "the link's target");
  EXPECT_EQ(vt_sh("ls -A '" + dir.path + "' | grep -c '^\\.vt~' >/dev/null"), 1)
      << "an unfinished copy was left behind";
  EXPECT_NE(log().find("File too large"), std::string::npos) << log();
  // Without the limit the same copy replaces the link itself, and its target stays.
  EXPECT_EQ(copy_file(dir / "big", dir / "link"), 0);
  EXPECT_EQ(link_target(dir / "link"), "");
  EXPECT_EQ(vt_read_file(dir / "link"), bytes(300000));
  EXPECT_EQ(vt_read_file(dir / "target"), "the link's target");
}

// A full disk: a 1 MB tmpfs receives a 3 MB copy.
TEST_F(WithLog, CopyOntoAFullDiskReportsNoSpace) {
  VT_REQUIRE_MOUNT_NS();
  vt_temp_dir small("small");
  std::string mnt = small.path.substr(0, small.path.size() - 1);
  ASSERT_EQ(vt_ns_tmpfs(mnt, "1M"), 0);
  ASSERT_TRUE(vt_write_file(dir / "big", bytes(3 << 20)));
  bool write_failed = false;
  EXPECT_EQ(copy_file(dir / "big", small / "big", &write_failed), ENOSPC);
  EXPECT_TRUE(write_failed);
  EXPECT_FALSE(vt_exists(small / "big"));
  EXPECT_NE(log().find("No space left on device"), std::string::npos);
  // The tree copy stops at the same failure and returns it.
  ASSERT_TRUE(vt_mkdirs(dir / "tree/a"));
  ASSERT_TRUE(vt_write_file(dir / "tree/a/one", "1"));
  ASSERT_TRUE(vt_write_file(dir / "tree/b_big", bytes(3 << 20)));
  EXPECT_EQ(copy_file_recursive(dir / "tree", small / "tree"), ENOSPC);
  EXPECT_EQ(vt_read_file(small / "tree/a/one"), "1");
  EXPECT_FALSE(vt_exists(small / "tree/b_big"));

  unsigned long long total = 0, avail = 0;
  EXPECT_EQ(get_free_space(small / "tree/a/one", &total, &avail), 0);
  EXPECT_EQ(total, 1ull << 20);
  EXPECT_LE(avail, total);
  EXPECT_EQ(vt_ns_unmount(mnt), 0);
}

// A named pipe with no writer holds a plain open (and a device's reads) for ever: a hostile disc
// or destination holding one must not hang the copy, the view or the checksum. Each fails at
// once with its own sentence, and the copy leaves nothing at the destination.
TEST_F(WithLog, PipesAndDevicesFailAtOnceInCopyViewAndChecksum) {
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
  vt_alarm_guard guard(60);
  for (std::string src : {dir / "pipe", std::string("/dev/zero")}) {
    EXPECT_EQ(copy_file(src, dir / "copy"), err_not_regular_file) << src;
    EXPECT_FALSE(vt_exists(dir / "copy")) << src;
    xmap_class view(src);
    EXPECT_EQ(view.begin, nullptr) << src;
    EXPECT_EQ(view.err, err_not_regular_file) << src;
    std::string sig = "unchanged";
    EXPECT_EQ(calc_file_md5(src, sig), err_file_open_read) << src;
    EXPECT_EQ(sig, "unchanged");
  }
  EXPECT_EQ(error_str(err_not_regular_file),
            "This is not a regular file (it is a named pipe, a device or a socket), so we cannot "
            "read it");
  EXPECT_NE(log().find("named pipe"), std::string::npos) << log();
}

// ---------------------------------------------------------------------------------------------
// Tree copies

TEST_F(WithLog, TreeCopyKeepsHiddenEntriesAndCopiesLinksAsLinks) {
  vt_temp_dir outside("outside");
  ASSERT_TRUE(vt_write_file(outside / "secret", "outside"));
  std::string s = dir / "src";
  ASSERT_TRUE(vt_mkdirs(s + "/sub/deeper"));
  ASSERT_TRUE(vt_mkdirs(s + "/models.obj"));
  ASSERT_TRUE(vt_write_file(s + "/models.obj/a.txt", "in a folder named like a file"));
  ASSERT_TRUE(vt_write_file(s + "/.hidden", "h"));
  ASSERT_TRUE(vt_write_file(s + "/sub/deeper/f.bin", bytes(100000)));
  ASSERT_TRUE(vt_write_file(s + "/ro.txt", "r"));
  ASSERT_EQ(chmod((s + "/ro.txt").c_str(), 0444), 0);
  ASSERT_EQ(symlink("sub/deeper/f.bin", (s + "/rel_link").c_str()), 0);
  ASSERT_EQ(symlink(outside.path.c_str(), (s + "/out_link").c_str()), 0);
  ASSERT_EQ(symlink(s.c_str(), (s + "/sub/loop").c_str()), 0);

  std::string d = dir / "dst";
  EXPECT_EQ(copy_file_recursive(s, d), 0);
  EXPECT_EQ(vt_read_file(d + "/.hidden"), "h");
  EXPECT_EQ(vt_read_file(d + "/models.obj/a.txt"), "in a folder named like a file");
  EXPECT_EQ(vt_read_file(d + "/sub/deeper/f.bin"), bytes(100000));
  EXPECT_EQ(mode_of(d + "/ro.txt"), 0444u);
  EXPECT_EQ(link_target(d + "/rel_link"), "sub/deeper/f.bin");
  EXPECT_EQ(link_target(d + "/out_link"), outside.path);
  EXPECT_EQ(link_target(d + "/sub/loop"), s);
  EXPECT_FALSE(vt_exists(d + "/out_link_copy"));
}

// A link planted in the destination tree must not redirect a write outside it: a file copy
// replaces the link itself, and a linked folder stops the copy.
TEST_F(WithLog, TreeCopyNeverWritesThroughADestinationLink) {
  vt_temp_dir outside("outside");
  ASSERT_TRUE(vt_write_file(outside / "victim", "precious"));
  ASSERT_TRUE(vt_mkdirs(dir / "src"));
  ASSERT_TRUE(vt_write_file(dir / "src/file", "new"));
  ASSERT_TRUE(vt_mkdirs(dir / "dst"));
  ASSERT_EQ(symlink((outside / "victim").c_str(), (dir / "dst/file").c_str()), 0);
  EXPECT_EQ(copy_file_recursive(dir / "src", dir / "dst"), 0);
  EXPECT_EQ(vt_read_file(outside / "victim"), "precious");
  EXPECT_EQ(link_target(dir / "dst/file"), "");
  EXPECT_EQ(vt_read_file(dir / "dst/file"), "new");
  // The same with a linked folder in the destination.
  ASSERT_TRUE(vt_mkdirs(dir / "src2/sub"));
  ASSERT_TRUE(vt_write_file(dir / "src2/sub/victim", "new"));
  ASSERT_TRUE(vt_mkdirs(dir / "dst2"));
  ASSERT_EQ(symlink(outside.path.c_str(), (dir / "dst2/sub").c_str()), 0);
  EXPECT_EQ(copy_file_recursive(dir / "src2", dir / "dst2"), ENOTDIR);
  EXPECT_EQ(vt_read_file(outside / "victim"), "precious");
}

// A destination folder that cannot be made ends the tree copy with its code.
TEST_F(WithLog, TreeCopyReportsAFolderItCannotMake) {
  ASSERT_TRUE(vt_mkdirs(dir / "src/a"));
  ASSERT_TRUE(vt_write_file(dir / "src/a/f", "f"));
  ASSERT_TRUE(vt_write_file(dir / "plain", "p"));
  EXPECT_EQ(copy_file_recursive(dir / "src", dir / "plain/dst"), ENOTDIR);
  EXPECT_EQ(copy_file_recursive(dir / "src", dir / "no/such/dst"), ENOENT);
  EXPECT_NE(log().find("copy_file: could not copy"), std::string::npos) << log();
}

TEST_F(WithLog, TreeCopyOfAFileAndOfAMissingSource) {
  ASSERT_TRUE(vt_write_file(dir / "one", "1"));
  EXPECT_EQ(copy_file_recursive(dir / "one", dir / "two"), 0);
  EXPECT_EQ(vt_read_file(dir / "two"), "1");
  EXPECT_EQ(copy_file_recursive(dir / "none", dir / "three"), ENOENT);
}

// ---------------------------------------------------------------------------------------------
// folder_walk and delete_file_at

// The walk of one base folder: folders matched whatever their case, a link met first followed
// for opening and deleting alike, a folder the walk's own deletion removed forgotten (not taken
// for replaced), and a folder that changed since it was met refused from then on, even when it
// is put back, with nothing deleted through it. Paths that climb or have empty parts are refused.
TEST_F(WithLog, FolderWalkKeepsTheFoldersAsFirstMet) {
  vt_temp_dir other("other"), users("users");
  ASSERT_TRUE(vt_mkdirs(dir / "Copy/Sub/Empty"));
  ASSERT_TRUE(vt_write_file(other / "moved.txt", "withdrawn"));
  ASSERT_TRUE(vt_write_file(users / "moved.txt", "the user's own"));
  ASSERT_EQ(symlink(other.path.c_str(), (dir / "Copy/big").c_str()), 0);
  int base = open((dir / "Copy").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(base, 0);
  folder_walk walk;
  int fd = -1;
  std::string matched;
  EXPECT_EQ(walk.open(base, "sub/EMPTY/", fd, &matched), 0);
  EXPECT_EQ(matched, "Sub/Empty/");
  struct stat a, b;
  ASSERT_EQ(fstat(fd, &a), 0);
  ASSERT_EQ(stat((dir / "Copy/Sub/Empty").c_str(), &b), 0);
  EXPECT_EQ(a.st_ino, b.st_ino);
  close(fd);
  for (const char* bad : {"../", "sub//", "sub/./", "sub"})
    EXPECT_EQ(walk.open(base, bad, fd), EINVAL) << bad;

  EXPECT_EQ(walk.meet(base, "big/"), 0);
  EXPECT_EQ(delete_file_at(base, "sub/empty/", &walk), 0);
  EXPECT_FALSE(vt_exists(dir / "Copy/Sub/Empty"));
  EXPECT_EQ(delete_file_at(base, "BIG/moved.txt", &walk), 0) << "the link met first is followed";
  EXPECT_FALSE(vt_exists(other / "moved.txt"));
  EXPECT_EQ(walk.check_all(base), "") << "a folder the walk removed is not replaced";

  ASSERT_TRUE(vt_write_file(other / "moved.txt", "withdrawn"));
  ASSERT_EQ(unlink((dir / "Copy/big").c_str()), 0);
  ASSERT_EQ(symlink(users.path.c_str(), (dir / "Copy/big").c_str()), 0);
  EXPECT_EQ(walk.check(base, "big/"), err_folder_replaced);
  EXPECT_EQ(walk.replaced(), "big/");
  EXPECT_EQ(delete_file_at(base, "big/moved.txt", &walk), err_folder_replaced);
  EXPECT_EQ(vt_read_file(users / "moved.txt"), "the user's own");
  ASSERT_EQ(unlink((dir / "Copy/big").c_str()), 0);
  ASSERT_EQ(symlink(other.path.c_str(), (dir / "Copy/big").c_str()), 0);
  EXPECT_EQ(walk.open(base, "big/", fd), err_folder_replaced) << "put back, still refused";
  EXPECT_EQ(vt_read_file(other / "moved.txt"), "withdrawn");
  // Without a walk, folders are matched and followed only.
  EXPECT_EQ(delete_file_at(base, "BIG/Moved.txt"), 0);
  EXPECT_FALSE(vt_exists(other / "moved.txt"));
  close(base);
}

// ---------------------------------------------------------------------------------------------
// recursive_delete_folder

TEST_F(WithLog, RecursiveDeleteRemovesEverythingInsideAndNothingOutside) {
  vt_temp_dir outside("outside");
  ASSERT_TRUE(vt_mkdirs(outside / "keep"));
  ASSERT_TRUE(vt_write_file(outside / "keep/file", "outside file"));
  std::string t = dir / "Tree/";
  ASSERT_TRUE(vt_mkdirs(t + "sub/.hidden_dir/x"));
  ASSERT_TRUE(vt_mkdirs(t + "scenery.dsf"));  // a folder named like a file
  ASSERT_TRUE(vt_write_file(t + "scenery.dsf/inner", "i"));
  ASSERT_TRUE(vt_write_file(t + ".hidden", "h"));
  ASSERT_TRUE(vt_write_file(t + "sub/.hidden_dir/x/y", "y"));
  ASSERT_TRUE(vt_write_file(t + "readonly.txt", "r"));
  ASSERT_EQ(chmod((t + "readonly.txt").c_str(), 0444), 0);
  ASSERT_EQ(symlink((outside / "keep").c_str(), (t + "dir_link").c_str()), 0);
  ASSERT_EQ(symlink((outside / "keep/file").c_str(), (t + "sub/file_link").c_str()), 0);
  ASSERT_EQ(symlink("/nonexistent/place", (t + "dangling").c_str()), 0);

  EXPECT_EQ(recursive_delete_folder(dir / "tree/"), 0);  // case-variant spelling
  EXPECT_FALSE(vt_exists(t));
  EXPECT_EQ(vt_read_file(outside / "keep/file"), "outside file");
}

// Paths whose deletion would wipe the system or the user's files are refused outright.
TEST_F(WithLog, RecursiveDeleteRefusesRootHomeAndEmpty) {
  vt_temp_dir home("home");
  ASSERT_TRUE(vt_write_file(home / "document", "mine"));
  std::string h = home.path.substr(0, home.path.size() - 1);
  const char* old = getenv("HOME");
  std::string saved = old ? old : "";
  setenv("HOME", h.c_str(), 1);
  EXPECT_EQ(recursive_delete_folder(""), ENOENT);
  EXPECT_EQ(recursive_delete_folder("/"), EPERM);
  EXPECT_EQ(recursive_delete_folder("//"), EPERM);
  EXPECT_EQ(recursive_delete_folder("/tmp/../"), EPERM);
  EXPECT_EQ(recursive_delete_folder(home.path), EPERM);
  EXPECT_EQ(recursive_delete_folder(h), EPERM);
  EXPECT_EQ(recursive_delete_folder(h + "/../" + h.substr(h.rfind('/') + 1) + "/"), EPERM);
  EXPECT_EQ(vt_read_file(home / "document"), "mine");
  EXPECT_NE(log().find("refusing to delete"), std::string::npos);
  if (old) setenv("HOME", saved.c_str(), 1);
  else unsetenv("HOME");
}

// The folder given is itself a link: its target is someone else's folder and stays.
TEST_F(WithLog, RecursiveDeleteOfALinkedFolderIsRefused) {
  vt_temp_dir outside("outside");
  ASSERT_TRUE(vt_write_file(outside / "file", "x"));
  ASSERT_EQ(symlink(outside.path.c_str(), (dir / "link").c_str()), 0);
  EXPECT_EQ(recursive_delete_folder(dir / "link/"), ENOTDIR);
  EXPECT_EQ(vt_read_file(outside / "file"), "x");
  EXPECT_EQ(recursive_delete_folder(dir / "missing/"), ENOENT);
}

// A folder of the user's mounted inside the tree (a bind mount of a folder on the same file
// system, or a read-only one): the deletion never enters it, so its files stay; the mount is
// left, the rest deleted, and the deletion reports it could not finish (EXDEV, logged). A
// failure inside the mount (the read-only one) is never reached.
TEST_F(WithLog, RecursiveDeleteLeavesAMountInsideTheTree) {
  VT_REQUIRE_MOUNT_NS();
  for (bool read_only : {false, true}) {
    SCOPED_TRACE(read_only ? "read-only bind" : "bind of the same file system");
    vt_temp_dir users("users");
    ASSERT_TRUE(vt_write_file(users / "on_disc", "d"));
    std::string t = dir / "tree/";
    ASSERT_TRUE(vt_mkdirs(t));
    ASSERT_TRUE(vt_write_file(t + "a_first", "1"));
    ASSERT_TRUE(vt_mkdirs(t + "m_mounted"));
    ASSERT_TRUE(vt_write_file(t + "z_last", "2"));
    ASSERT_EQ(vt_ns_bind(users.path, t + "m_mounted", read_only), 0);
    EXPECT_EQ(recursive_delete_folder(t), EXDEV);
    EXPECT_FALSE(vt_exists(t + "a_first"));
    EXPECT_FALSE(vt_exists(t + "z_last"));
    EXPECT_EQ(vt_read_file(users / "on_disc"), "d");
    EXPECT_NE(log().find(t + "m_mounted/ is another file system mounted there"), std::string::npos)
        << log();
    if (read_only) {
      EXPECT_EQ(make_folder(t + "m_mounted/new/"), EROFS);
      EXPECT_EQ(delete_file(t + "m_mounted/on_disc"), EROFS);
    }
    EXPECT_EQ(vt_ns_unmount(t + "m_mounted"), 0);
    EXPECT_EQ(recursive_delete_folder(t), 0);
  }
}

// The same on a system whose statx gives no mount id: refused as by a kernel before 4.11 (the C
// library emulates it, with no mount id, as kernels before 5.8 give none) or failing outright.
// The deletion, run in a child under a real seccomp filter, still tells the bind mount apart (it
// has the device of the tree) and leaves the user's files; so does the removal of a folder the
// run made, through a folder that a mount now covers. Where no way tells a mount (the other
// calls refused as well, /proc hidden), no folder is entered and every folder stays.
TEST_F(WithLog, DeletionTellsAMountApartWhereStatxGivesNoMountId) {
  VT_REQUIRE_MOUNT_NS();
  const struct {
    const char* name;
    int err;
    std::vector<std::string> calls;
    bool hide_proc;
  } rows[] = {
      {"statx missing", ENOSYS, {"statx"}, false},
      {"statx failing", EBUSY, {"statx"}, false},
      {"no way tells a mount", ENOSYS, {"statx", "name_to_handle_at"}, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // What the child's work returns, or 200 + a step that could not be arranged there.
    auto in_child = [&](const std::function<int()>& work) {
      xer.flush();
      pid_t pid = fork();
      if (pid == 0) {
        if (r.hide_proc && (unshare(CLONE_NEWNS) != 0 ||
                            mount("tmpfs", "/proc", "tmpfs", 0, "size=16k") != 0))
          _exit(200);
        if (vt_refuse_calls(r.calls, r.err) != 0) _exit(201);
        int code = work();
        xer.flush();
        _exit(code);
      }
      int st = 0;
      waitpid(pid, &st, 0);
      return WIFEXITED(st) ? WEXITSTATUS(st) : 255;
    };
    vt_temp_dir users("users");
    ASSERT_TRUE(vt_mkdirs(users / "sub") && vt_mkdirs(users / "plugins"));
    ASSERT_TRUE(vt_write_file(users / "sub/thesis", "years of work"));
    std::string t = dir / "tree/";
    ASSERT_TRUE(vt_mkdirs(t + "plain"));
    ASSERT_TRUE(vt_write_file(t + "a_first", "1"));
    ASSERT_TRUE(vt_write_file(t + "plain/inner", "2"));
    ASSERT_TRUE(vt_mkdirs(t + "m_mounted"));
    ASSERT_EQ(vt_ns_bind(users.path, t + "m_mounted", false), 0);
    const size_t logged = log().size();
    int code = in_child([&] { return recursive_delete_folder(t); });
    if (code >= 200) vt_ns_unmount(t + "m_mounted");
    if (code == 201) GTEST_SKIP() << "seccomp filters are refused here";
    ASSERT_LT(code, 200) << "could not arrange the child (" << code << ")";
    EXPECT_EQ(code, EXDEV);
    EXPECT_EQ(vt_read_file(users / "sub/thesis"), "years of work");
    EXPECT_TRUE(vt_exists(users / "plugins"));
    EXPECT_FALSE(vt_exists(t + "a_first"));
    EXPECT_EQ(vt_exists(t + "plain/inner"), r.hide_proc);
    EXPECT_NE(log().find(t + (r.hide_proc ? "plain/ may have another folder mounted there"
                                          : "m_mounted/ is another file system mounted there"),
                         logged),
              std::string::npos)
        << log();
    int base = open(t.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(base, 0);
    EXPECT_EQ(in_child([&] { return FILE_remove_made_folder(base, "m_mounted/plugins/"); }), EXDEV);
    EXPECT_TRUE(vt_exists(users / "plugins"));
    close(base);
    EXPECT_EQ(vt_ns_unmount(t + "m_mounted"), 0);
    EXPECT_EQ(recursive_delete_folder(t), 0);
  }
}

// The held folder's path is taken by a folder of the user's (the two exchanged in one step)
// between the checks of a deletion and the deletion: the deletion works on the folder it holds
// only, and leaves the user's folder and all it holds where it now is.
TEST_F(WithLog, HeldFolderDeletionNeverTouchesWhatTookItsPath) {
  std::string t = dir / "copy", user = dir / "users";
  ASSERT_TRUE(vt_mkdirs(t + "/sub"));
  ASSERT_TRUE(vt_write_file(t + "/sub/partial", "p"));
  ASSERT_TRUE(vt_mkdirs(user + "/sub"));
  ASSERT_TRUE(vt_write_file(user + "/sub/thesis", "years of work"));
  int fd = open(t.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(renameat2(AT_FDCWD, t.c_str(), AT_FDCWD, user.c_str(), RENAME_EXCHANGE), 0)
      << strerror(errno);
  FILE_delete_tally tally;
  EXPECT_EQ(FILE_delete_held_folder(fd, t, &tally), (int)err_folder_replaced);
  EXPECT_EQ(vt_read_file(t + "/sub/thesis"), "years of work");
  EXPECT_FALSE(vt_exists(user + "/sub"));  // the held folder was emptied where it now is
  EXPECT_EQ(tally.files, 1u);
  EXPECT_EQ(tally.folders, 1u);
  EXPECT_NE(log().find("is no longer the folder that was emptied: it stays"), std::string::npos)
      << log();
  // Held again where it stands now: it goes.
  EXPECT_EQ(FILE_delete_held_folder(fd, user, &tally), 0);
  EXPECT_FALSE(vt_exists(user));
  EXPECT_EQ(tally.folders, 2u);
  close(fd);
}

// The empty folders a run made are taken back from the held copy folder. Its folders on the way
// may have been turned into a link to a folder of the user's, or had a disk mounted on them,
// since: a user's empty folder of the same name behind them must stay.
TEST_F(WithLog, MadeFolderRemovalNeverGoesThroughALinkOrAMount) {
  const std::string copy = dir / "copy", user = dir / "users";
  ASSERT_TRUE(vt_mkdirs(user + "/plugins"));
  int fd = -1;
  std::vector<std::string> mounted;
  auto fresh = [&] {
    if (fd >= 0) close(fd);
    vt_sh("rm -rf '" + copy + "'");
    vt_mkdirs(copy + "/Resources/plugins");
    fd = open(copy.c_str(), O_RDONLY | O_DIRECTORY);
  };
  const struct {
    const char* name;
    std::function<bool()> arrange;  // false: cannot be arranged here
    int want;
    bool user_kept;
  } cases[] = {
      {"made, empty", [] { return true; }, 0, true},
      {"not empty",
       [&] { return vt_write_file(copy + "/Resources/plugins/mine.txt", "m"); }, ENOTEMPTY, true},
      {"link on the way",
       [&] {
         return vt_sh("rm -rf '" + copy + "/Resources'") == 0 &&
                symlink(user.c_str(), (copy + "/Resources").c_str()) == 0;
       },
       ENOTDIR, true},
      {"mount on the way",
       [&] {
         mounted.push_back(copy + "/Resources");
         return vt_ns_bind(user, copy + "/Resources", false) == 0;
       },
       EXDEV, true},
      {"another letter case", [&] {
         return rename((copy + "/Resources/plugins").c_str(),
                       (copy + "/Resources/PLUGINS").c_str()) == 0;
       }, ENOENT, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    ASSERT_GE(fd, 0);
    if (!c.arrange()) {
      ADD_FAILURE() << "could not arrange: " << strerror(errno);
      continue;
    }
    EXPECT_EQ(FILE_remove_made_folder(fd, "Resources/plugins/"), c.want);
    EXPECT_TRUE(vt_exists(user + "/plugins")) << "the user's folder went";
    if (c.want == 0) {
      EXPECT_FALSE(vt_exists(copy + "/Resources/plugins"));
    }
    for (const std::string& m : mounted) vt_ns_unmount(m);
    mounted.clear();
  }
  if (fd >= 0) close(fd);
}

// ---------------------------------------------------------------------------------------------
// Free space, renaming

TEST_F(WithLog, FreeSpaceIsWhatAUserCanWrite) {
  struct statvfs sv;
  ASSERT_EQ(statvfs(dir.path.c_str(), &sv), 0);
  unsigned long long total = 0, avail = 1;
  EXPECT_EQ(get_free_space(dir / "file_to_be", &total, &avail), 0);
  EXPECT_EQ(total, (unsigned long long)sv.f_blocks * sv.f_frsize);
  // Free blocks change while other tests write: compare with a tolerance of 64 MB.
  unsigned long long want = (unsigned long long)sv.f_bavail * sv.f_frsize;
  EXPECT_LT(avail > want ? avail - want : want - avail, 64ull << 20);
  unsigned long long only_free = 0;
  EXPECT_EQ(get_free_space(dir.path, nullptr, &only_free), 0);  // folder path: its parent
  EXPECT_GT(only_free, 0u);
  EXPECT_EQ(get_free_space("nofolder", &total, &avail), ENOENT);
  EXPECT_EQ(get_free_space(dir / "missing/deeper/x", &total, &avail), ENOENT);
}

TEST_F(WithLog, RenameFile) {
  ASSERT_TRUE(vt_write_file(dir / "Old.txt", "o"));
  EXPECT_EQ(rename_file(dir.path, "old.txt", "new.txt"), 0);
  EXPECT_EQ(vt_read_file(dir / "new.txt"), "o");
  EXPECT_EQ(rename_file(dir.path, "gone.txt", "x.txt"), ENOENT);
}

// ---------------------------------------------------------------------------------------------
// launch_app

TEST_F(WithLog, LaunchFailuresReturnToTheCaller) {
  EXPECT_EQ(launch_app(dir / "no_such_program", "", 0), ENOENT);
  ASSERT_TRUE(vt_write_file(dir / "not_exec", "#!/bin/sh\n"));
  ASSERT_EQ(chmod((dir / "not_exec").c_str(), 0644), 0);
  EXPECT_EQ(launch_app(dir / "not_exec", "x", 0), EACCES);
  EXPECT_NE(log().find("Launching: " + dir / "no_such_program with \n"), std::string::npos);
}

// What a launched script left in a file: it writes elsewhere and renames, so the file is whole
// once it is there (bounded: "" when it never came).
std::string wait_for_whole_file(const std::string& path) {
  for (int i = 0; i < 6000 && !vt_exists(path); ++i) usleep(10000);
  return vt_read_file(path);
}

TEST_F(WithLog, LaunchStartsTheProgramAndEnds) {
  std::string script = dir / "Prog";
  ASSERT_TRUE(vt_write_file(
      script, "#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.part\" && mv \"$0.part\" \"$0.args\"\n"));
  ASSERT_EQ(chmod(script.c_str(), 0755), 0);
  // "fast": the child forks from here, so it sees this test's script and folder.
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(launch_app(dir / "prog", "/some folder/", 0), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(wait_for_whole_file(script + ".args"), "-path|/some folder/|");
  unlink((script + ".args").c_str());
  EXPECT_EXIT(launch_app(script, "", 0), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(wait_for_whole_file(script + ".args"), "|");
}

// A started program must not hold the installer's descriptors: a descriptor opened without
// close-on-exec (as an X connection or a log may be), even one far above the usual range, does
// not reach it.
TEST_F(WithLog, LaunchedProgramInheritsNoDescriptors) {
  std::string script = dir / "Lister";
  // ls runs as the script's child: it gets every descriptor the script was started with.
  ASSERT_TRUE(vt_write_file(
      script, "#!/bin/sh\nls -l /proc/self/fd/ > \"$0.part\" && mv \"$0.part\" \"$0.fds\"\n"));
  ASSERT_EQ(chmod(script.c_str(), 0755), 0);
  std::string held = dir / "held_open.txt";
  ASSERT_TRUE(vt_write_file(held, "x"));
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        int fd = open(held.c_str(), O_RDONLY);  // no O_CLOEXEC
        dup2(fd, 700);
        launch_app(script, "", 0);
      },
      ::testing::ExitedWithCode(1), "");
  std::string fds = wait_for_whole_file(script + ".fds");
  EXPECT_NE(fds.find(" 0 -> "), std::string::npos) << fds;
  EXPECT_EQ(fds.find("held_open.txt"), std::string::npos) << fds;
  EXPECT_EQ(fds.find(" 700 -> "), std::string::npos) << fds;
}

// ---------------------------------------------------------------------------------------------
// make_file_large_address_aware

TEST_F(WithLog, LargeAddressAwareFlag) {
  std::string exe(128, '\0');
  exe[0] = 'M';
  exe[1] = 'Z';
  exe[60] = 64;
  exe[64] = 'P';
  exe[65] = 'E';
  exe[64 + 22] = 0x02;
  ASSERT_TRUE(vt_write_file(dir / "a.exe", exe));
  EXPECT_EQ(make_file_large_address_aware(dir / "a.exe"), 0);
  std::string after = vt_read_file(dir / "a.exe");
  EXPECT_EQ((unsigned char)after[64 + 22], 0x22);
  after[64 + 22] = 0x02;
  EXPECT_EQ(after, exe);

  std::string no_mz = exe;
  no_mz[0] = 'X';
  ASSERT_TRUE(vt_write_file(dir / "b.exe", no_mz));
  EXPECT_EQ(make_file_large_address_aware(dir / "b.exe"), err_no_mz_header);
  std::string no_pe = exe;
  no_pe[65] = 'X';
  ASSERT_TRUE(vt_write_file(dir / "c.exe", no_pe));
  EXPECT_EQ(make_file_large_address_aware(dir / "c.exe"), err_no_pe_signature);
  ASSERT_TRUE(vt_write_file(dir / "d.exe", "MZ"));
  EXPECT_EQ(make_file_large_address_aware(dir / "d.exe"), EIO);
  EXPECT_EQ(make_file_large_address_aware(dir / "e.exe"), ENOENT);
}

}  // namespace

// Directory model and reader, filters and sizes, folders and deletion.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "engine_fixture.h"
#include "hl_alert.h"
#include "hl_thread.h"
#include "ins_tasks.h"

namespace {

class Model : public ::testing::Test {
 protected:
  void SetUp() override { reset_engine_state(); }
  vt_temp_dir dir{"model"};
};

// ---- Reader --------------------------------------------------------------------------------

TEST_F(Model, EmptyDirectoryReadsAsEmptyModel) {
  stg.have_tile[3][4] = 1;
  stg.size_sum_1 = 5;
  stg.num_to_install = 2;
  EXPECT_EQ(read_directory_text(dir, ""), 3);
  EXPECT_TRUE(sim_info.empty());
  EXPECT_EQ(stg.have_tile[3][4], 0);
  EXPECT_EQ(stg.has_global, 0);
  EXPECT_EQ(stg.has_sim, 0);
  EXPECT_EQ(stg.size_sum_1, 0);
  EXPECT_EQ(stg.num_to_install, 0);
}

TEST_F(Model, HeaderIsCheckedForTypeAndVersion) {
  EXPECT_EQ(read_directory_text(dir, "", 840), 3);
  EXPECT_EQ(read_directory_text(dir, "", 850), 2);
  vt_write_file(dir / "d.txt", "I\n900 version\nDVD\n\nFILE 1 0 0 1 1 GONE R/a\n");
  EXPECT_EQ(read_directory(dir / "d.txt", ""), 2);
  EXPECT_TRUE(sim_info.empty());
}

TEST_F(Model, RecordsFieldsPrefixesAndDiscs) {
  std::string recs =
      "FILE 7 2 11 120 340 " + std::string(kMd5A) + " Root/first.txt\n"
      "DIR Root/sub dir/\n"
      "\n\t  \r\n"
      "DISK 2 the rest of a DISK line is ignored\n"
      "FILE 1 0 0 1 1 " + kMd5B + " name with  blanks.txt  \n"
      "DIR\n"  // a keyword directly followed by a line end is an ignored line
      "FILE 1 0 0 1 1 GONE b.txt\r\n"
      "DIRX whatever\n"
      "COMMENT FILE 1 0 0 1 1 GONE c.txt\n"
      "file 1 0 0 1 1 GONE lower.txt\n"
      "DISK -3\n"
      "DIR \n"  // a blank and nothing else: empty prefix
      "FILE 1 9 0 1 1 GONE Root/plat9" + std::string(1, '\0') +  // a NUL ends a line too
      "FILE 1 -2 0 1 1 GONE Root/platm2";
  EXPECT_EQ(read_directory_text(dir, recs), 3);
  ASSERT_EQ(sim_info.size(), 5u);
  const auto& a = sim_info[0].current();
  EXPECT_EQ(a.platform, 2);
  EXPECT_EQ(a.second_num, 11);
  EXPECT_EQ(a.download_size, 120.0f);
  EXPECT_EQ(a.installed_size, 340.0f);
  EXPECT_EQ(a.wanted_md5, kMd5A);
  EXPECT_EQ(a.installed_md5, "");
  EXPECT_EQ(a.path, "Root/first.txt");
  EXPECT_EQ(a.disk_num, 0);
  EXPECT_EQ(sim_info[1].current().path, "Root/sub dir/name with  blanks.txt  ");
  EXPECT_EQ(sim_info[1].current().disk_num, 2);
  EXPECT_EQ(sim_info[2].current().path, "Root/sub dir/b.txt");
  EXPECT_EQ(sim_info[3].current().path, "Root/plat9");
  EXPECT_EQ(sim_info[3].current().disk_num, -3);
  EXPECT_EQ(sim_info[3].current().platform, 6);
  EXPECT_EQ(sim_info[4].current().platform, 0);
  EXPECT_EQ(stg.has_sim, 1);
  EXPECT_EQ(stg.has_global, 0);
}

TEST_F(Model, OnlyConsecutiveRecordsJoinOneHistory) {
  std::string r = "DIR R/\n"
                  "FILE 1 0 0 1 1 " + std::string(kMd5A) + " a.txt\n"
                  "FILE 1 0 0 1 1 " + kMd5B + " a.txt\n"
                  "FILE 1 0 0 1 1 " + kMd5A + " b.txt\n"
                  "FILE 1 0 0 1 1 GONE a.txt\n";
  ASSERT_EQ(read_directory_text(dir, r), 3);
  ASSERT_EQ(sim_info.size(), 3u);
  ASSERT_EQ(sim_info[0].versions.size(), 2u);
  EXPECT_EQ(sim_info[0].current().wanted_md5, kMd5B);
  EXPECT_EQ(sim_info[0].versions[0].wanted_md5, kMd5A);
  EXPECT_EQ(sim_info[2].current().wanted_md5, "GONE");
  EXPECT_EQ(sim_info[2].current().path, "R/a.txt");
}

TEST_F(Model, IntegerFieldsTakeEveryByteAsADigit) {
  // "-" alone is a sign only when a byte follows; "+" after "-" makes it positive again;
  // non-digits are added as digits (':' is '0' + 10).
  std::string r = "FILE 1 -+3 0 1: -5 GONE R/a\n";
  ASSERT_EQ(read_directory_text(dir, r), 3);
  EXPECT_EQ(sim_info[0].current().platform, 3);
  EXPECT_EQ(sim_info[0].current().download_size, 20.0f);
  EXPECT_EQ(sim_info[0].current().installed_size, 0.0f);  // a size is never below 0
}

TEST_F(Model, GlobalSceneryIsPlacedOnTiles) {
  std::string r =
      "DIR V/Global Scenery/\n"
      "FILE 1 0 0 1 1 GONE +40-080/+40-080.DSF\n"
      "FILE 1 0 0 1 1 GONE -01-001/-01-001.dsf\n"
      "FILE 1 0 0 1 1 GONE x/abc.dsf\n"
      "FILE 1 0 0 1 1 GONE x/+40-080.dsf.zip\n"
      "FILE 1 0 0 1 1 GONE x/+95+000.dsf\n"   // off the grid: not global
      "DIR V/Custom/\n"
      "FILE 1 0 0 1 1 GONE -global terrain-/+10+010.dsf\n";
  ASSERT_EQ(read_directory_text(dir, r), 3);
  ASSERT_EQ(sim_info.size(), 6u);
  auto tile = [](int i) {
    const auto& v = sim_info[i].current();
    return std::make_tuple(v.is_global, v.lat_index, v.lon_index);
  };
  EXPECT_EQ(tile(0), std::make_tuple(1, 13, 10));
  EXPECT_EQ(tile(1), std::make_tuple(1, 8, 17));
  EXPECT_EQ(tile(2), std::make_tuple(1, 8, 17));
  EXPECT_EQ(std::get<0>(tile(3)), 0);
  EXPECT_EQ(tile(4), std::make_tuple(0, 18, 18));  // indices stay as find_sector wrote them
  EXPECT_EQ(tile(5), std::make_tuple(1, 10, 19));
  EXPECT_EQ(stg.have_tile[10][13], 1);
  EXPECT_EQ(stg.have_tile[17][8], 1);
  EXPECT_EQ(stg.has_global, 1);
  EXPECT_EQ(stg.has_sim, 1);
  EXPECT_EQ(suffix_for_file(0), ".7z");
  EXPECT_EQ(suffix_for_file(5), ".zip");  // global by pattern, but not below "Global Scenery"
}

// ---- Refusals ------------------------------------------------------------------------------

// The quit alert prints on standard output; the death test reads standard error.
#define EXPECT_REFUSED(stmt, text)                                                  \
  EXPECT_EXIT(                                                                      \
      {                                                                             \
        dup2(2, 1);                                                                 \
        stmt;                                                                       \
        _exit(99);                                                                  \
      },                                                                            \
      ::testing::ExitedWithCode(0), text)

class Refusal : public Model {
 protected:
  void SetUp() override {
    Model::SetUp();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
};

TEST_F(Refusal, MissingDirectoryFileEndsTheRun) {
  EXPECT_REFUSED(read_directory(dir / "none.txt", ""), "directory file that does not exist");
}

TEST_F(Refusal, PathThatHasNoFile) {
  // A record cut short after its fifth number reads an empty signature and the prefix alone.
  EXPECT_REFUSED(read_directory_text(dir, "DIR R/folder/\nFILE 1 0 0 1 1\n"), "has no file");
  EXPECT_REFUSED(read_directory_text(dir, "FILE 1 0 0 1 1 GONE R/folder/\n"), "has no file");
}

// A directory path that climbs out of, or jumps away from, the installation folder must be
// refused before anything is installed or deleted with it.
TEST_F(Refusal, PathsLeavingTheInstallFolder) {
  // A control byte in a path (an escape sequence, DEL) would name a file that rewrites the
  // terminal or the log that shows it.
  const char* bad[] = {"R/../etc/passwd", "R/a/../../x", "/etc/passwd", "R//x", "R/./x",
                       "R/a/..", "R/a\x1b[2Jb.txt", "R/\x01", "R/x\x7f", "R\x02/a.txt"};
  for (const char* p : bad)
    EXPECT_REFUSED(read_directory_text(dir, std::string("FILE 1 0 0 1 1 GONE ") + p + "\n"),
                   "outside the install folder")
        << p;
  // An empty path: no prefix and nothing after the signature.
  EXPECT_REFUSED(read_directory_text(dir, std::string("FILE 1 0 0 1 1 ") + kMd5A + "\n"),
                 "outside the install folder");
}

TEST_F(Refusal, SignatureMustBeHexOrGone) {
  const char* bad[] = {"0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdefa",
                       "0123456789abcdef0123456789abcdeg", "gone", "NONE"};
  for (const char* s : bad)
    EXPECT_REFUSED(read_directory_text(dir, std::string("FILE 1 0 0 1 1 ") + s + " R/a.txt\n"),
                   "signature that is not valid")
        << s;
}

// A worker ended by a fatal alert never hands its task back: the quit callback must end the
// run with that worker's alert instead of waiting for the task for ever.
class dying_task : public UTL_work_task {
 public:
  void do_it() override { MACIBM_alert(0, "the worker died here", "", "", "", t_quit); }
  int check_error(std::string& m) override { return 0; }
};

TEST_F(Refusal, QuitCallbackDoesNotHangOnAWorkerThatDied) {
  // The run ends through the alert; ThreadSanitizer may add its own exit code for the dead,
  // never joined worker, so any normal exit counts.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        THREAD_init();
        checksum_workers = new UTL_worker_threads(1, 4);
        checksum_workers->enqueue_task(new dying_task);
        checksum_directory_kill();
        _exit(99);
      },
      [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 99; },
      "the worker died here");
}

// ---- Helpers -------------------------------------------------------------------------------

TEST(Helpers, StrToInt) {
  struct { const char* in; int out; } cases[] = {
      {"+12", 12}, {"-7", -7}, {"", -1}, {"+", -1}, {"1a", -1}, {"1234567890", -1},
      {"123456789", 123456789}, {"-080", -80}, {"+40", 40}, {"1-1", 91}, {"--1", 9},
      {"abc", -1}};
  for (auto& c : cases) EXPECT_EQ(str_to_int(c.in), c.out) << c.in;
}

TEST(Helpers, FindSector) {
  struct { const char* path; int ok, lat, lon; } cases[] = {
      {"a/+40-080.dsf", 1, 13, 10}, {"a/-01-001.dsf", 1, 8, 17}, {"abc.dsf", 1, 8, 17},
      {"x/-90-180.dsf", 1, 0, 0},   {"x/+89+179.dsf", 1, 17, 35}, {"x/+90+000.dsf", 0, 18, 18},
      {"x/+00+180.dsf", 0, 9, 36},  {"x/+40-080.dsf/", 1, 13, 10}, {"ab", 1, 8, 17}};
  for (auto& c : cases) {
    int lon = -5, lat = -5;
    EXPECT_EQ(find_sector(&lon, &lat, c.path), c.ok) << c.path;
    EXPECT_EQ(lat, c.lat) << c.path;
    EXPECT_EQ(lon, c.lon) << c.path;
  }
}

TEST(Helpers, PathParts) {
  struct { const char* in; const char* folder; const char* trimmed; } cases[] = {
      {"a/b/c.txt", "a/b/", "b/c.txt"}, {"a/b/c/", "a/b/", "b/c/"}, {"c.txt", "", "c.txt"},
      {"/", "/", ""}, {"root/a/b.txt", "root/a/", "a/b.txt"}, {"", "", ""}};
  for (auto& c : cases) {
    std::string out = "junk", t = c.in;
    get_path_with_path(out, c.in);
    EXPECT_EQ(out, c.folder) << c.in;
    trim_dest_folder(t);
    EXPECT_EQ(t, c.trimmed) << c.in;
  }
  EXPECT_EQ(is_global_scenery_f("V/Global Scenery/x.dsf"), 1);
  EXPECT_EQ(is_global_scenery_f("V/default scenery/DSF 820/x.DsF"), 1);
  EXPECT_EQ(is_global_scenery_f("-global overlays-/x.dsf"), 0);  // the pattern needs its leading "/"
  EXPECT_EQ(is_global_scenery_f("V/a/-global overlays-/x.dsf"), 1);
  EXPECT_EQ(is_global_scenery_f("V/Custom/x.dsf"), 0);
  EXPECT_EQ(path_has_no_file("a/"), 1);
  EXPECT_EQ(path_has_no_file("a/b"), 0);
}

// ---- Filters and sizes ---------------------------------------------------------------------

class Filters : public Model {
 protected:
  void SetUp() override {
    Model::SetUp();
    std::string r = "DIR V/\n"
                    "FILE 1 0 0 10 100 " + std::string(kMd5A) + " sim.txt\n"
                    "FILE 1 2 0 20 200 " + kMd5A + " win.exe\n"
                    "FILE 1 6 0 40 400 " + kMd5A + " lin6\n"
                    "FILE 1 0 0 0 0 GONE old.txt\n"
                    "DIR V/Global Scenery/\n"
                    "FILE 1 0 0 1 1 " + kMd5A + " +40-080.dsf\n"
                    "FILE 1 0 0 2 2 " + kMd5A + " -34+151.dsf\n";
    ASSERT_EQ(read_directory_text(dir, r), 3);
  }
};

TEST_F(Filters, KindAndSystemRule) {
  EXPECT_EQ(want_this_f(0, 0), 1);
  EXPECT_EQ(want_this_f(1, 0), 0);  // platform 2 with target 3
  EXPECT_EQ(want_this_f(2, 0), 1);  // platform 6 serves target 3
  stg.target_os = 0;
  EXPECT_EQ(want_this_f(1, 0), 1);
  stg.target_os = 2;
  EXPECT_EQ(want_this_f(2, 0), 0);
  stg.target_os = 3;
  set_install_filter(0, 1);
  EXPECT_EQ(want_this_f(0, 0), 0);
  EXPECT_EQ(want_this_f(4, 0), 1);
  set_install_filter(1, 0);
  EXPECT_EQ(want_this_f(4, 0), 0);
}

TEST_F(Filters, RecalcDiskSizes) {
  scenery_take_none();
  recalc_disk_sizes();
  EXPECT_EQ(stg.num_to_install, 2);  // sim.txt, lin6; no tile wanted
  EXPECT_EQ(stg.size_sum_1, 50.0f);
  EXPECT_EQ(stg.size_sum_2, 500.0f);
  EXPECT_EQ(stg.num_to_delete, 0);

  scenery_take_all();
  EXPECT_EQ(stg.want_tile[10][13], 1);
  recalc_disk_sizes();
  EXPECT_EQ(stg.num_to_install, 4);
  EXPECT_EQ(stg.size_sum_2, 503.0f);

  // A withdrawn file found present by a quick scan, and an installed tile no longer wanted.
  sim_info[3].current().up_to_date = 1;
  sim_info[4].current().up_to_date = 1;
  stg.want_tile[10][13] = 0;
  recalc_disk_sizes();
  EXPECT_EQ(stg.num_to_delete, 2);
  EXPECT_EQ(stg.num_to_install, 3);
  // The same found by a full scan: their own signatures, which never match a withdrawn entry.
  for (int i : {3, 4}) {
    sim_info[i].current().up_to_date = 0;
    sim_info[i].current().installed_md5 = kMd5A;
  }
  recalc_disk_sizes();
  EXPECT_EQ(stg.num_to_delete, 2);
  sim_info[3].current().installed_md5 = sim_info[4].current().installed_md5 = "NONE";
  recalc_disk_sizes();
  EXPECT_EQ(stg.num_to_delete, 0);

  sim_info.clear();
  recalc_disk_sizes();
  EXPECT_EQ(stg.num_to_install + stg.num_to_delete, 0);
  EXPECT_EQ(stg.size_sum_1 + stg.size_sum_2, 0.0f);
}

// Sizes below 0 or beyond the 32-bit range, as written or after wrapping, never lower the sums:
// each is read as 0 (below 0) or as the largest size (beyond the range upward).
TEST_F(Model, JunkSizesNeverLowerTheSpaceNeeded) {
  std::string r = "DIR V/\n"
                  "FILE 1 0 0 10 100 " + std::string(kMd5A) + " real.txt\n"
                  "FILE 1 0 0 -20 -50 " + kMd5A + " negative.txt\n"
                  "FILE 1 0 0 4294967246 4294967246 " + kMd5A + " wraps_to_minus_50.txt\n"
                  "FILE 1 0 0 4294967396 4294967396 " + kMd5A + " wraps_to_100.txt\n";
  ASSERT_EQ(read_directory_text(dir, r), 3);
  recalc_disk_sizes();
  EXPECT_EQ(stg.num_to_install, 4);
  const float most = (float)INT32_MAX;
  EXPECT_EQ(sim_info[1].current().installed_size, 0.0f);
  EXPECT_EQ(sim_info[2].current().installed_size, most);
  EXPECT_EQ(sim_info[3].current().download_size, most);
  EXPECT_EQ(stg.size_sum_1, 10.0f + most + most);
  EXPECT_EQ(stg.size_sum_2, 100.0f + most + most);
}

TEST_F(Filters, SceneryFromInstall) {
  // Before any scan installed MD5s are empty, not "NONE": every available tile is wanted.
  scenery_from_install();
  EXPECT_EQ(stg.want_tile[10][13], 1);
  EXPECT_EQ(stg.want_tile[33][5], 1);
  sim_info[5].current().installed_md5 = "NONE";
  scenery_from_install();
  EXPECT_EQ(stg.want_tile[10][13], 1);
  EXPECT_EQ(stg.want_tile[33][5], 0);
}

// ---- Folders and deletion -------------------------------------------------------------------

TEST_F(Model, MakeDirsMakesEveryFolderOnceParentsFirst) {
  std::string r = "DIR V/\n"
                  "FILE 1 0 0 1 1 " + std::string(kMd5A) + " a/b/c.txt\n"
                  "FILE 1 0 0 1 1 " + kMd5A + " a/d.txt\n"
                  "FILE 1 0 0 1 1 " + kMd5A + " n/o.txt\n"
                  "FILE 1 2 0 1 1 " + kMd5A + " w/x.txt\n";
  ASSERT_EQ(read_directory_text(dir, r), 3);
  sim_info[0].current().install = 1;
  sim_info[1].current().install = 1;
  sim_info[3].current().install = 1;  // flagged, but for another system
  dest_dir_path = dir / "x/y/Sim/";
  EXPECT_EQ(make_dirs(), 0);
  for (const char* f : {"a", "a/b", "Output", "Output/FMS plans", "Output/logbooks",
                        "Output/replays", "Output/situations", "Output/preferences", "Resources"})
    EXPECT_TRUE(vt_exists(dest_dir_path + f)) << f;
  EXPECT_FALSE(vt_exists(dest_dir_path + "n"));
  EXPECT_FALSE(vt_exists(dest_dir_path + "w"));
  EXPECT_EQ(make_dirs(), 0);  // everything exists already: silent
}

// A folder that cannot be made is reported and stops make_dirs; what the failed call made is
// taken away again (deepest first), while what was there before stays. The same when the
// folders are made through the descriptor of the destination that a copy's lock holds: the box
// names the folder that could not be made, whether a folder on its way or the folder itself.
TEST_F(Model, MakeDirsReportsAFolderThatCannotBeMadeAndTakesBackWhatItMade) {
  const std::string long_name(256, 'n');  // over the file system's name limit
  struct {
    const char* what;
    bool held;  // made through a descriptor of the destination
    std::string file, dest;
    std::vector<std::string> before;  // folders made before the call
    std::string plain_file;           // a plain file where a folder belongs
    int code;
    std::string failed;                // the folder the box names
    std::vector<std::string> stays, gone;
  } cases[] = {
      {"a plain file in the way", false, "V/a/b/c.txt", "Sim/", {"Sim"}, "Sim/a", ENOTDIR,
       "Sim/a/b", {"Sim", "Sim/a"}, {"Sim/Output"}},
      {"a new destination, a name past the limit inside it", false,
       "V/ok/" + long_name + "/c.txt", "x/y/Sim/", {"x"}, "", ENAMETOOLONG,
       "x/y/Sim/ok/" + long_name, {"x"}, {"x/y", "x/y/Sim", "x/y/Sim/ok"}},
      {"held: a plain file in the way", true, "V/a/b/c.txt", "Sim/", {"Sim"}, "Sim/a", ENOTDIR,
       "Sim/a/b", {"Sim", "Sim/a"}, {"Sim/Output"}},
      {"held: a name past the limit", true, "V/ok/" + long_name + "/c.txt", "Sim/", {"Sim"}, "",
       ENAMETOOLONG, "Sim/ok/" + long_name, {"Sim"}, {"Sim/ok", "Sim/Output"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    vt_temp_dir root("makedirs");
    ASSERT_EQ(read_directory_text(dir, "FILE 1 0 0 1 1 " + std::string(kMd5A) + " " + c.file + "\n"),
              3);
    sim_info[0].current().install = 1;
    dest_dir_path = root / c.dest;
    for (const std::string& f : c.before) vt_mkdirs(root / f);
    if (!c.plain_file.empty()) vt_write_file(root / c.plain_file, "a file where a folder belongs");
    const int base = c.held ? open(dest_dir_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (c.held) {
      ASSERT_GE(base, 0);
    }
    testing::internal::CaptureStdout();
    int code = make_dirs(nullptr, base);
    std::string out = testing::internal::GetCapturedStdout();
    if (base >= 0) close(base);
    EXPECT_EQ(code, c.code);
    EXPECT_NE(out.find("An error occurred while creating new folders"), std::string::npos) << out;
    EXPECT_NE(out.find("Install Path:" + root.path + c.failed), std::string::npos) << out;
    for (const std::string& f : c.stays) EXPECT_TRUE(vt_exists(root / f)) << f;
    for (const std::string& f : c.gone) EXPECT_FALSE(vt_exists(root / f)) << f;
  }
}

TEST_F(Model, DeleteFilesRemovesEmptiedFoldersOnly) {
  std::string r = "DIR V/\n"
                  "FILE 1 0 0 1 1 GONE x/y/only.txt\n"
                  "FILE 1 0 0 1 1 GONE p/q/gone.txt\n"
                  "FILE 1 0 0 1 1 GONE missing/file.txt\n";
  ASSERT_EQ(read_directory_text(dir, r), 3);
  dest_dir_path = dir / "Sim/";
  vt_mkdirs(dest_dir_path + "x/y");
  vt_mkdirs(dest_dir_path + "p/q");
  vt_write_file(dest_dir_path + "x/y/only.txt", "1");
  vt_write_file(dest_dir_path + "p/q/gone.txt", "1");
  vt_write_file(dest_dir_path + "p/stays.txt", "1");
  for (auto& h : sim_info) h.current().do_delete = 1;
  stg.log_actions = 0;
  vt_temp_dir logdir("log");
  xer.open(logdir / "log.txt");
  delete_files();
  xer.close();
  EXPECT_EQ(vt_read_file(logdir / "log.txt"), "") << "per-file lines only with _log_actions";
  EXPECT_FALSE(vt_exists(dest_dir_path + "x"));
  EXPECT_FALSE(vt_exists(dest_dir_path + "p/q"));
  EXPECT_TRUE(vt_exists(dest_dir_path + "p/stays.txt"));
  EXPECT_TRUE(vt_exists(dest_dir_path));
  for (auto& h : sim_info) {
    EXPECT_EQ(h.current().installed_md5, "NONE");
    EXPECT_EQ(h.current().up_to_date, 0);
  }
}

// A folder that loses its last file but is about to receive a flagged file must stay: the
// unpacking does not make folders.
TEST_F(Model, DeleteFilesKeepsFoldersOfFlaggedFiles) {
  std::string r = "DIR V/\n"
                  "FILE 1 0 0 1 1 GONE p/q/old.txt\n"
                  "FILE 1 0 0 1 1 " + std::string(kMd5A) + " p/q/new.txt\n";
  ASSERT_EQ(read_directory_text(dir, r), 3);
  dest_dir_path = dir / "Sim/";
  sim_info[0].current().do_delete = 1;
  sim_info[1].current().install = 1;
  ASSERT_EQ(make_dirs(), 0);
  vt_write_file(dest_dir_path + "p/q/old.txt", "1");
  delete_files();
  EXPECT_FALSE(vt_exists(dest_dir_path + "p/q/old.txt"));
  EXPECT_TRUE(vt_exists(dest_dir_path + "p/q"));
}

TEST_F(Model, FailedDeletionIsReportedAndNotMarkedGone) {
  ASSERT_EQ(read_directory_text(dir, "FILE 1 0 0 1 1 GONE V/d/f.txt\n"), 3);
  dest_dir_path = dir / "Sim/";
  vt_mkdirs(dest_dir_path + "d/f.txt");  // a folder where the file should be: unlink fails
  vt_write_file(dest_dir_path + "d/f.txt/inner", "x");
  auto& v = sim_info[0].current();
  v.do_delete = 1;
  v.installed_md5 = kMd5A;
  v.up_to_date = 1;
  vt_temp_dir logdir("log");
  xer.open(logdir / "log.txt");
  testing::internal::CaptureStdout();
  delete_files();
  std::string out = testing::internal::GetCapturedStdout();
  xer.close();
  EXPECT_NE(out.find("Could not delete a file that I no longer want to have!"), std::string::npos);
  EXPECT_NE(vt_read_file(logdir / "log.txt").find("DELETING  file " + dest_dir_path + "d/f.txt"),
            std::string::npos);
  EXPECT_EQ(v.installed_md5, kMd5A);
  EXPECT_EQ(v.up_to_date, 1);
  EXPECT_TRUE(vt_exists(dest_dir_path + "d/f.txt/inner"));
}

// ---- Passes without a disc -------------------------------------------------------------------

TEST_F(Model, ChecksumPassQuickAndFull) {
  std::string r = "DIR V/\n"
                  "FILE 1 0 0 1 1 " + std::string(kMd5A) + " same.txt\n"
                  "FILE 1 0 0 1 1 GONE withdrawn.txt\n"
                  "FILE 1 0 0 1 1 " + kMd5A + " missing.txt\n"
                  "FILE 1 2 0 1 1 " + kMd5A + " other_system.txt\n";
  ASSERT_EQ(read_directory_text(dir, r), 3);
  dest_dir_path = dir / "Sim/";
  // No destination yet: everything is missing at once, without a pool.
  EXPECT_EQ(checksum_directory_to_end(0), 1);
  EXPECT_EQ(checksum_workers, nullptr);
  for (auto& h : sim_info) EXPECT_EQ(h.current().installed_md5, "NONE");

  vt_mkdirs(dest_dir_path);
  vt_write_file(dest_dir_path + "same.txt", "hello\n");
  vt_write_file(dest_dir_path + "withdrawn.txt", "x");
  sim_info[3].current().installed_md5 = "";
  EXPECT_EQ(checksum_directory_to_end(1), 1);
  EXPECT_EQ(sim_info[0].current().installed_md5, kMd5A);  // quick: present counts as current
  EXPECT_EQ(sim_info[0].current().up_to_date, 1);
  EXPECT_EQ(sim_info[1].current().installed_md5, "GONE");
  EXPECT_EQ(sim_info[1].current().up_to_date, 1);
  EXPECT_EQ(sim_info[2].current().installed_md5, "NONE");
  EXPECT_EQ(sim_info[3].current().installed_md5, "");  // filtered out: untouched

  EXPECT_EQ(checksum_directory_to_end(0), 1);
  EXPECT_EQ(sim_info[0].current().installed_md5, "b1946ac92492d2347c6235b4d2611184");
  EXPECT_EQ(sim_info[0].current().up_to_date, 0);
  EXPECT_EQ(sim_info[1].current().up_to_date, 0);
}

// A task reads the copy's folder it was made for, even when the main thread has moved on to
// another copy before a worker runs it.
TEST_F(Model, ChecksumTaskKeepsTheFolderItWasMadeFor) {
  const std::string hello = "b1946ac92492d2347c6235b4d2611184";  // "hello\n"
  std::string r = "DIR V/\nFILE 1 0 0 1 1 " + hello + " same.txt\n";
  ASSERT_EQ(read_directory_text(dir, r), dir_read);
  dest_dir_path = dir / "Sim/";
  vt_mkdirs(dest_dir_path);
  vt_write_file(dest_dir_path + "same.txt", "hello\n");
  checksum_task task({0}, 0);
  dest_dir_path = dir / "Other/";
  task.do_it();
  EXPECT_EQ(sim_info[0].current().installed_md5, hello);
  EXPECT_EQ(sim_info[0].current().up_to_date, 1);
}

// A named pipe in the destination must not hold the checksum pass (and its quit callback) for
// ever: it is an unreadable installed file in both modes, never a match. Signatures written in
// upper case in the directory match the lower-case ones computed.
TEST_F(Model, ChecksumPassWithAPipeAndUpperCaseSignatures) {
  std::string upper = "B1946AC92492D2347C6235B4D2611184";  // "hello\n"
  std::string r = "DIR V/\n"
                  "FILE 1 0 0 1 1 " + upper + " same.txt\n"
                  "FILE 1 0 0 1 1 " + kMd5A + " pipe.txt\n";
  ASSERT_EQ(read_directory_text(dir, r), 3);
  dest_dir_path = dir / "Sim/";
  vt_mkdirs(dest_dir_path);
  vt_write_file(dest_dir_path + "same.txt", "hello\n");
  ASSERT_EQ(mkfifo((dest_dir_path + "pipe.txt").c_str(), 0644), 0);
  vt_alarm_guard guard(60);
  for (int quick : {0, 1}) {
    EXPECT_EQ(checksum_directory_to_end(quick), 1);
    EXPECT_EQ(sim_info[0].current().up_to_date, 1) << quick;
    EXPECT_EQ(sim_info[0].current().installed_md5, "b1946ac92492d2347c6235b4d2611184") << quick;
    EXPECT_EQ(sim_info[1].current().installed_md5, "NONE") << quick;
    EXPECT_EQ(sim_info[1].current().up_to_date, 0) << quick;
  }
}

TEST_F(Model, ChecksumPassOnEmptyModelLogsAndCompletes) {
  ASSERT_EQ(read_directory_text(dir, ""), 3);
  dest_dir_path = dir.path;
  vt_temp_dir logdir("log");
  xer.open(logdir / "log.txt");
  int cursor = 0;
  float progress = -1;
  EXPECT_EQ(checksum_directory(cursor, 0, progress), 1);
  xer.close();
  EXPECT_EQ(progress, 0.0f);
  std::string log = vt_read_file(logdir / "log.txt");
  EXPECT_NE(log.find(" Start of MD5 at "), std::string::npos);
  EXPECT_NE(log.find(" End of MD5 at "), std::string::npos);
  EXPECT_EQ(checksum_directory_kill(), 1);
}

// Batches are sized by the bytes they read and handed out largest first: the large files at
// the end of the table go out first, one to a batch, up to the pool's limit, while the small
// ones share batches; progress is the share of the reading handed out.
TEST_F(Model, ChecksumBatchesAreHandedOutLargestFirstUpToTheLimit) {
  int n = UTL_count_processors(), limit = 4 * n, large = limit + 5;
  std::string r = "DIR V/\n";
  for (int i = 0; i < 200; ++i) r += "FILE 1 0 0 1 1 GONE small" + std::to_string(i) + "\n";
  for (int i = 0; i < large; ++i) r += "FILE 1 0 0 8192 8192 GONE large" + std::to_string(i) + "\n";
  ASSERT_EQ(read_directory_text(dir, r), 3);
  dest_dir_path = dir.path;
  int cursor = 0;
  float progress = 0;
  EXPECT_EQ(checksum_directory(cursor, 0, progress), 0);
  EXPECT_EQ(cursor, limit);
  double small = 1024.0 + 16384, big = 8192.0 * 1024 + 16384;
  EXPECT_NEAR(progress, limit * big / (large * big + 200 * small), 1e-4);
  EXPECT_EQ(checksum_directory_kill(), 1);
  EXPECT_EQ(checksum_workers, nullptr);
  // Only the first large files were handed out (equal sizes keep the table's order).
  for (int i = 0; i < (int)sim_info.size(); ++i)
    EXPECT_EQ(sim_info[i].current().installed_md5, i >= 200 && i < 200 + limit ? "NONE" : "") << i;
  // A new pass from the start completes and reaches every entry.
  EXPECT_EQ(checksum_directory_to_end(0), 1);
  for (auto& h : sim_info) EXPECT_EQ(h.current().installed_md5, "NONE");
}

TEST_F(Model, InstallPassWithNothingFlaggedEndsAtOnce) {
  int cursor = 0;
  EXPECT_EQ(install_files(cursor, 1), install_done);
  EXPECT_EQ(copy_pool, nullptr);
  EXPECT_EQ(unzip_pool, nullptr);
  ASSERT_EQ(read_directory_text(dir, "FILE 1 0 0 1 1 GONE V/a\n"), 3);
  cursor = 0;
  EXPECT_EQ(install_files(cursor, 1), install_done);
  EXPECT_EQ(cursor, 1);
  EXPECT_EQ(install_files_kill(), 1);
}

}  // namespace

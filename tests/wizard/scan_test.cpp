// The disc scan against real files: the version-file reader's cases and refused names, and a
// whole scan of a disc folder listed in a mount table, whose directory archive is a real zip.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include "FILE_compress.h"
#include "demo.h"
#include "harness/test_env.h"
#include "hl_types.h"
#include "install_state.h"
#include "scan_dvd.h"
#include "utils.h"

namespace {

const std::string kHeader = "I\n900 version\nDVD\n\n";

TEST(VersionFile, Records) {
  vt_temp_dir dir("ver");
  struct {
    const char* what;
    std::string text;
    int result;
    std::string name;
  } cases[] = {
      {"one record", kHeader + "VERSION Vantrel 10\n", 1, "Vantrel 10"},
      {"the last record wins", kHeader + "VERSION One\nVERSION Two\n", 1, "Two"},
      {"tabs and leading blanks", kHeader + "  \tVERSION\t \tTabbed\n", 1, "Tabbed"},
      {"trailing blanks stay", kHeader + "VERSION Name  \n", 1, "Name  "},
      {"CR LF line ends", "I\r\n900 version\r\nDVD\r\n\r\nVERSION Crlf\r\nOTHER x\r\n", 1, "Crlf"},
      {"no line end at the end", kHeader + "VERSION End", 1, "End"},
      {"zero byte ends the line", kHeader + std::string("VERSION Zero\0tail\n", 18), 1, "Zero"},
      {"empty name", kHeader + "VERSION\nOTHER x\n", 1, ""},
      {"other records skipped", kHeader + "DISC 1\nVERSIONS Not\nXVERSION No\nVERSION Yes\n", 1,
       "Yes"},
      {"a longer first word is no record", kHeader + "VERSIONX Nope\n", 0, "untouched"},
      {"no record", kHeader + "DISC 2\n", 0, "untouched"},
      {"wrong type word", "I\n900 version\nINSTALLER\n\nVERSION V\n", -1, "untouched"},
      {"wrong version", "I\n800 version\nDVD\n\nVERSION V\n", -1, "untouched"},
      {"not a framework file", "VERSION V\n", -1, "untouched"},
      // Hostile names: the name becomes a folder on the disc and in the user's home.
      {"parent folder", kHeader + "VERSION ..\n", 0, "untouched"},
      {"current folder", kHeader + "VERSION .\n", 0, "untouched"},
      {"path with a slash", kHeader + "VERSION ../../etc\n", 0, "untouched"},
      {"absolute path", kHeader + "VERSION /etc\n", 0, "untouched"},
      {"control character", kHeader + "VERSION bad\x01name\n", 0, "untouched"},
      {"a good record after a bad one", kHeader + "VERSION ../x\nVERSION Good\n", 1, "Good"},
      {"a bad record last", kHeader + "VERSION Good\nVERSION a/b\n", 0, "untouched"},
  };
  for (auto& c : cases) {
    vt_write_file(dir / "dvd_version.txt", c.text);
    std::string name = "untouched";
    EXPECT_EQ(read_dvd_version(dir / "dvd_version.txt", name), c.result) << c.what;
    EXPECT_EQ(name, c.name) << c.what;
  }
  std::string name = "untouched";
  EXPECT_EQ(read_dvd_version(dir / "missing.txt", name), -1);
  EXPECT_EQ(name, "untouched");
}

// A disc folder listed in a mount table of the test's own, so the scan finds it by the same
// road as a mounted disc.
class DiscScan : public ::testing::Test {
 protected:
  void SetUp() override {
    vt_write_file(tab.path + "mtab", "/dev/sr0 " + disc.path.substr(0, disc.path.size() - 1) +
                                         " udf ro 0 0\n");
    saved_table = demo.mount_table;
    demo.mount_table = tab.path + "mtab";
    dvd_path.clear();
    install_name = no_install_name;
    temp_path = tmp.path;
    memset(&stg, 0, sizeof stg);
    sim_info.clear();
    servers.assign(1, server_t{"host", "/path/", "name"});
  }
  void TearDown() override {
    demo.mount_table = saved_table;
    dvd_path.clear();
    install_name = no_install_name;
    sim_info.clear();
    memset(&stg, 0, sizeof stg);
  }
  // The directory archive of install name `name`, holding directory.txt and one more file.
  void write_directory_zip(const std::string& name) {
    vt_temp_dir stage("stage");
    vt_write_file(stage / "directory.txt",
                  "I\n900 version\nINSTALLER\n\nDIR Vantrel/\nDISK 1\n"
                  "FILE 1 0 0 4 4 0123456789abcdef0123456789abcdef Resources/a.txt\n");
    vt_write_file(stage / "extra.txt", "not for the temporary folder");
    vt_mkdirs(disc / name);
    ASSERT_EQ(vt_sh("cd '" + stage.path + "' && zip -q -X '" + disc.path + name +
                    "/directory.txt.zip' extra.txt directory.txt"),
              0);
  }
  vt_temp_dir tab{"tab"}, disc{"disc"}, tmp{"tmp"};
  std::string saved_table;
};

TEST_F(DiscScan, ReadsNameAndDirectoryOnceAndUnpacksOnlyTheDirectory) {
  UTIL_scan_dvd();
  EXPECT_EQ(dvd_path, "") << "no version file: no disc";
  vt_write_file(disc / "dvd_version.txt", kHeader + "VERSION Vantrel 10\n");
  write_directory_zip("Vantrel 10");
  UTIL_scan_dvd();
  EXPECT_EQ(dvd_path, disc.path);
  EXPECT_EQ(install_name, "Vantrel 10");
  EXPECT_TRUE(servers.empty());
  EXPECT_EQ(stg.dir_state, dir_read);
  EXPECT_EQ(stg.has_sim, 1);
  ASSERT_EQ(sim_info.size(), 1u);
  EXPECT_TRUE(vt_exists(tmp / "directory.txt"));
  EXPECT_FALSE(vt_exists(tmp / "extra.txt")) << "only the directory file is unpacked";

  // Another disc in the drive changes nothing once the name and directory are known.
  vt_write_file(disc / "dvd_version.txt", kHeader + "VERSION Other\n");
  servers.assign(1, server_t{});
  UTIL_scan_dvd();
  EXPECT_EQ(install_name, "Vantrel 10");
  EXPECT_EQ(servers.size(), 1u);
}

// A version name that would step out of its folder reads as no name: the disc is not ours,
// nothing is unpacked, and the file is read again on the next call.
TEST_F(DiscScan, RefusedNameLeavesTheDiscUnread) {
  vt_write_file(disc / "dvd_version.txt", kHeader + "VERSION ../Vantrel 10\n");
  write_directory_zip("Vantrel 10");
  UTIL_scan_dvd();
  EXPECT_EQ(dvd_path, disc.path);
  EXPECT_EQ(install_name, no_install_name);
  EXPECT_TRUE(servers.empty()) << "a valid header empties the server list";
  EXPECT_EQ(stg.dir_state, dir_none);
  EXPECT_FALSE(vt_exists(tmp / "directory.txt"));
  vt_write_file(disc / "dvd_version.txt", kHeader + "VERSION Vantrel 10\n");
  UTIL_scan_dvd();
  EXPECT_EQ(install_name, "Vantrel 10");
  EXPECT_EQ(stg.dir_state, dir_read);
}

// The scan takes one named file from the directory archive; an archive without it (or with a
// link of that name pointing elsewhere) gives nothing.
TEST(DirectoryArchive, OnlyTheNamedPlainFile) {
  vt_temp_dir stage("stage"), out("out");
  vt_write_file(stage / "other.txt", "x");
  ASSERT_EQ(symlink("/etc/passwd", (stage / "directory.txt").c_str()), 0);
  ASSERT_EQ(vt_sh("cd '" + stage.path + "' && zip -q -y a.zip other.txt directory.txt"), 0);
  EXPECT_EQ(archive_item_to_file(stage / "a.zip", "directory.txt", out.path), ARC_ERR_NO_ENTRY);
  EXPECT_EQ(archive_item_to_file(stage / "a.zip", "missing.txt", out.path), ARC_ERR_NO_ENTRY);
  EXPECT_FALSE(vt_exists(out / "directory.txt"));
  EXPECT_FALSE(vt_exists(out / "other.txt"));
  EXPECT_EQ(archive_item_to_file(stage / "a.zip", "other.txt", out.path), 0);
  EXPECT_EQ(vt_read_file(out / "other.txt"), "x");
}

TEST_F(DiscScan, RejectedDirectoryHeaderIsState2) {
  vt_write_file(disc / "dvd_version.txt", kHeader + "VERSION V\n");
  vt_temp_dir stage("stage");
  vt_write_file(stage / "directory.txt", "I\n700 version\nINSTALLER\n\n");
  vt_mkdirs(disc / "V");
  ASSERT_EQ(vt_sh("cd '" + stage.path + "' && zip -q '" + disc.path + "V/directory.txt.zip' directory.txt"), 0);
  UTIL_scan_dvd();
  EXPECT_EQ(stg.dir_state, dir_refused);
}

}  // namespace

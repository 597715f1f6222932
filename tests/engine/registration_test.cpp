// Registration file of installed copies under a test HOME.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "engine_fixture.h"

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

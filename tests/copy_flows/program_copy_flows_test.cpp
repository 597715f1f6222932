// The real program under Xvfb with real clicks and keys, on the sample discs mounted in a private
// namespace, with a test HOME holding copies installed from those discs: starting a copy, "Find
// It", the repair and the scenery flows. Screens are kept in <build>/copy_flow_shots/.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "installed_copy.h"
#include "program_user.h"

namespace copy_flow_test {
namespace {

class CopyFlows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    discs_ = new vt_temp_dir("discs");
    ASSERT_EQ(make_sample_discs(discs_->path), 0);
  }
  static void TearDownTestSuite() {
    delete discs_;
    discs_ = nullptr;
  }
  void SetUp() override {
    if (vt_sh("unshare --map-root-user --mount --propagation private true 2>/dev/null") != 0 &&
        vt_sh("unshare --mount --propagation private true 2>/dev/null") != 0)
      GTEST_SKIP() << "private mount namespace unavailable";
    d_ = XOpenDisplay(nullptr);
    ASSERT_NE(d_, nullptr);
    reset_engine_state();
    read_disc_directory(discs_->path, scratch.path);
  }
  void TearDown() override {
    if (d_) XCloseDisplay(d_);
  }
  std::string mounts() { return work.path + "media/"; }

  static vt_temp_dir* discs_;
  vt_temp_dir home{"home"};
  vt_temp_dir work{"work"};
  vt_temp_dir scratch{"scratch"};
  Display* d_ = nullptr;
};
vt_temp_dir* CopyFlows::discs_ = nullptr;

// Where the folder chooser's level pop-up (at y 438 of its 474-unit window) shows level k of a
// folder once open: the list is moved down until its first row fits under the window's top.
float level_row_y(const std::string& folder, int k) {
  int index = -1;
  for (char c : folder) index += c == '/';
  int r = index < 2 ? index : 2;
  return 438 - 12.0f * (k - r) + 3;
}
// The level of a folder path ("/" is 0).
int level_of(const std::string& folder) {
  int n = -1;
  for (char c : folder) n += c == '/';
  return n;
}

const char* const kMainMenu =
    "Wizard page: Vantrel 9 Installer | next=0 back=0 | You already have Vantrel 9 installed on "
    "this computer.  What would you like to do?";

// "Run Vantrel Now" with one copy: no chooser, the copy's stand-in program starts without
// arguments and the installer ends with status 1 after its shutdown.
TEST_F(CopyFlows, RunStartsTheOnlyCopy) {
  std::string copy = home / "Sims/Vantrel 10/";
  install_copy(discs_->path, copy, {}, home.path);
  program_user u(d_, home.path);
  ASSERT_TRUE(u.start(discs_->path, mounts()));
  ASSERT_TRUE(u.wait_log(kMainMenu));
  u.shot("run_main_menu");
  u.click_choice(0);
  vt_run_result r = u.wait_end();
  EXPECT_EQ(r.status, 1) << r.output;
  std::string log = u.log();
  EXPECT_NE(log.find("Launching: " + copy + "Vantrel-i686 with \n"), std::string::npos) << log;
  for (int i = 0; i < 200 && !vt_exists(copy + "Output/vantrel_args.txt"); ++i) usleep(50000);
  EXPECT_TRUE(vt_exists(copy + "Output/vantrel_ran.txt"));
  EXPECT_EQ(vt_read_file(copy + "Output/vantrel_args.txt"), "0\n") << "no arguments";
  // The preferences were written on the way out.
  EXPECT_TRUE(vt_exists(home / ".vantrel/Vantrel Installer.prf"));
}

// "Find It" from the repair flow's chooser: a folder deep inside an unregistered copy registers
// the copy's root, which the repair then scans. (A folder in no copy: the rule tests.)
TEST_F(CopyFlows, FindItRegistersACopyAndRefusesAnotherFolder) {
  std::string a = home / "Sims/A/", b = home / "Sims/B/";
  install_copy(discs_->path, a, {}, home.path);
  install_copy(discs_->path, b, {}, home.path, false);
  vt_mkdirs(home / "Documents/Letters");
  const std::string reg = home / ".vantrel/vantrel_install.txt";
  program_user u(d_, home.path);
  ASSERT_TRUE(u.start(discs_->path, mounts()));
  ASSERT_TRUE(u.wait_log(kMainMenu));
  u.click_choice(2);  // "Repair Vantrel"
  ASSERT_TRUE(u.wait_log(
      "Wizard page: Repair Vantrel 9 | next=1 back=1 | Please pick which copy of Vantrel 9 you "
      "would like to repair."));
  u.shot("find_it_one_copy");

  // The chooser opens on the chosen copy, A. Up one level with the level pop-up, then into B,
  // its Resources and, selected, plugins.
  const float W = 561;
  // (Type-ahead starts a new search after a pause of a second.)
  u.click(640, 378);  // "Find It" below the one row
  usleep(500000);
  u.click(W / 2 + 10, 442, 998);
  u.click(W / 2, level_row_y(a, level_of(a) - 1), 998);
  usleep(1200000);
  u.type("B");
  u.key(XK_Return);
  usleep(1200000);
  u.type("Res");
  u.key(XK_Return);
  usleep(1200000);
  u.type("plu");
  usleep(300000);
  u.shot("find_it_chooser");
  u.click(510, 28, 998);  // "Select"
  ASSERT_TRUE(u.wait_log(
      "Wizard page: Repair Vantrel 9 | next=1 back=1 | You have more than one copy of Vantrel 9 "
      "installed on this computer.  Please pick which copy of Vantrel 9 you would like to "
      "repair."));
  u.shot("find_it_two_copies");
  EXPECT_EQ(vt_read_file(reg), a + "\n" + b + "\n");

  // Still two copies, and CONTINUE leads on with B.
  u.click_continue();
  ASSERT_TRUE(u.wait_log("Wizard page: Scanning Vantrel for Problems"));
  EXPECT_NE(u.log().find("I am scanning " + b + " for missing or damaged files."),
            std::string::npos);
  vt_run_result r = u.finish();
  EXPECT_EQ(r.status, 0) << r.output;
}

}  // namespace
}  // namespace copy_flow_test

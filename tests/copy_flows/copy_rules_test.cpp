// The rules of the flows that work on an installed copy, without a window: which copy the pick
// steps and the run flow take, what "Find It" does with a chosen folder, and what the repair and
// scenery scans compare.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "copy_flows.h"
#include "engine/engine_fixture.h"
#include "harness/log_test.h"
#include "OGL_font.h"
#include "ins_tasks.h"
#include "pick_install.h"
#include "prefs_window.h"
#include "UTL_thread.h"

namespace {

// A test HOME (with its registration file) and a log of the test's own.
class CopyRules : public vt_log_test {
 protected:
  void SetUp() override {
    vt_log_test::SetUp();
    reset_engine_state();
    all_kestrows.clear();
  }
  void TearDown() override {
    checksum_directory_kill();
    all_kestrows.clear();
    dest_dir_path.clear();
    vt_log_test::TearDown();
  }
  // A folder that looks like an installed copy.
  std::string make_copy(const std::string& rel) {
    for (const char* d : {"Airfoils", "Instructions", "Output", "Resources/plugins/deep"})
      vt_mkdirs(home / (rel + d));
    return home / rel;
  }
  std::string registration() { return vt_read_file(home / ".vantrel/vantrel_install.txt"); }

  vt_temp_dir home{"home"};

 private:
  vt_home_guard home_guard_{home.path};  // HOME is the test's home for the test's lifetime
};

// ---- Which copy the pick steps and the run flow take -----------------------------------------

TEST_F(CopyRules, PickRuleAndBody) {
  const std::string a = "/opt/a/", b = "/opt/b/";
  const std::string more = "You have more than one copy of Vantrel 9 installed on this computer.  ";
  const struct {
    const char* name;
    std::vector<std::string> copies;
    std::string dest_before, dest_after;
    bool more_sentence;
  } cases[] = {
      {"one copy is taken without a click", {a}, "", a, false},
      {"one copy replaces a leftover destination", {a}, "/new/install/", a, false},
      {"two copies, none picked: CONTINUE waits", {a, b}, "", "", true},
      {"two copies, one picked earlier: kept", {a, b}, b, b, true},
      {"a leftover destination that is not registered is dropped", {a, b}, "/new/install/", "",
       true},
      {"no copy: a leftover destination is dropped", {}, "/new/install/", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    all_kestrows = c.copies;
    dest_dir_path = c.dest_before;
    pick_copy_rule();
    EXPECT_EQ(dest_dir_path, c.dest_after);
    EXPECT_EQ(pick_copy_body("Second."), (c.more_sentence ? more : "") + "Second.");
  }
}

// ---- The copy list's layout ------------------------------------------------------------------

// Copies under one long folder: each row's path ends inside the pane with the part that tells
// the copies apart, the rows and the "missing" sentence stay above the pane's bottom edge, and a
// list too long for the page scrolls so that every copy can be shown.
TEST(PickLayout, RowsStayInsideThePaneAndShowWhatTellsCopiesApart) {
  std::string parent = "/home/pilot/";
  while (parent.size() < 300) parent += "Flight Simulation Collection " + std::to_string(parent.size()) + "/";
  for (int n : {1, 2, 13, 14, 15, 40}) {
    SCOPED_TRACE(n);
    std::vector<std::string> copies;
    for (int i = 0; i < n; ++i) copies.push_back(parent + "Vantrel Copy " + std::to_string(i) + "/");
    std::vector<bool> seen((size_t)n, false);
    const int scroll_max = pick_install_layout(copies, 0).scroll_max;
    EXPECT_EQ(scroll_max, std::max(0, n - pick_rows_max));
    for (int first = -1; first <= scroll_max + 1; ++first) {
      pick_layout_t lay = pick_install_layout(copies, first);
      EXPECT_EQ(lay.first, std::max(0, std::min(first, scroll_max)));
      ASSERT_EQ(lay.rows.size(), (size_t)std::min(n, pick_rows_max));
      const float right = lay.scroll_max ? lay.bar_x - 11 : pick_pane_right;
      for (size_t r = 0; r < lay.rows.size(); ++r) {
        const pick_row_t& row = lay.rows[r];
        const size_t copy = (size_t)lay.first + r;
        EXPECT_EQ(row.folder, copies[copy]);  // the stored path, whole
        seen[copy] = true;
        EXPECT_LE(pick_text_left + OGL_measure_string(row.text), right) << row.text;
        EXPECT_NE(row.text.find("Vantrel Copy " + std::to_string(copy) + "/"), std::string::npos)
            << row.text;
        EXPECT_EQ(row.y, pick_rows_top - pick_row_pitch * (float)r);
      }
      EXPECT_EQ(lay.missing_y, lay.rows.back().y - pick_row_pitch);
      EXPECT_GE(lay.missing_y, pick_missing_lowest);
      if (lay.scroll_max) {
        EXPECT_GE(lay.bar_bottom - 21, pick_missing_lowest - 10);  // the bar's lower arrow
        EXPECT_LE(lay.bar_top + 19, pick_rows_top + 20);
      }
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), n) << "a copy no scroll position shows";
  }
  // A path that fits is shown as it is.
  pick_layout_t lay = pick_install_layout({"/opt/a/"}, 0);
  EXPECT_EQ(lay.rows[0].text, "/opt/a/");
  EXPECT_EQ(lay.missing_y, pick_rows_top - pick_row_pitch);
}

// A new pick outside the rows shown scrolls the list just far enough to show it.
TEST(PickLayout, ScrollBringsThePickIntoView) {
  const int n = 40, rows = pick_rows_max;
  const struct {
    int first, picked, want;
  } cases[] = {
      {0, 0, 0},       {0, rows - 1, 0},   {0, rows, 1},  {0, n - 1, n - rows},
      {20, 5, 5},      {20, 20, 20},       {20, -1, 20},  {20, n, 20},  // no copy: no scroll
  };
  for (const auto& c : cases)
    EXPECT_EQ(pick_scroll_to(c.first, c.picked, n), c.want) << c.first << " " << c.picked;
}

// ---- "Find It" ------------------------------------------------------------------------------

// A folder two levels inside an unregistered copy registers the copy's own folder.
TEST_F(CopyRules, FindItWalksUpToTheCopyAndRegistersIt) {
  std::string other = make_copy("Sims/Other/");
  std::string copy = make_copy("Sims/Lost Copy/");
  dest_dir_path = other;
  vt_mkdirs(home / ".vantrel");
  vt_write_file(home / ".vantrel/vantrel_install.txt", other + "\n");
  locate_all_vantrels();

  EXPECT_EQ(UTIL_find_it(copy + "Resources/plugins/deep/", other), 1);
  EXPECT_EQ(dest_dir_path, copy);
  EXPECT_EQ(registration(), other + "\n" + copy + "\n");
  EXPECT_EQ(all_kestrows, (std::vector<std::string>{other, copy}));

  // The copy's own folder, chosen again, is found at once and not registered twice.
  EXPECT_EQ(UTIL_find_it(copy, other), 1);
  EXPECT_EQ(registration(), other + "\n" + copy + "\n");
}

// A folder in no copy: the notice names the folder the user chose, nothing is registered and
// the destination is the one held before the click.
TEST_F(CopyRules, FindItOnAnotherFolderShowsTheNoticeAndChangesNothing) {
  std::string copy = make_copy("Sims/Registered/");
  vt_mkdirs(home / "Documents/Letters");
  dest_dir_path = copy;
  register_new_vantrel();
  locate_all_vantrels();
  const std::string before = registration();

  EXPECT_EQ(UTIL_find_it(home / "Documents/Letters/", copy), 0);
  EXPECT_EQ(dest_dir_path, copy);
  EXPECT_EQ(registration(), before);
  EXPECT_EQ(all_kestrows, (std::vector<std::string>{copy}));
  std::string l = log();
  EXPECT_NE(l.find("You selected the folder path:\n" + home / "Documents/Letters/" +
                   "\nBut it does not appear to be an installed copy of Vantrel 9.\n"
                   "Please be sure to select the folder that contains the Vantrel application.\n"),
            std::string::npos)
      << l;

  // With nothing held before the click, nothing is held after it.
  EXPECT_EQ(UTIL_find_it(home / "Documents/", ""), 0);
  EXPECT_EQ(dest_dir_path, "");
}

// A copy missing one of its four folders, or holding a plain file named like one, is not a copy.
TEST_F(CopyRules, FindItNeedsAllFourFolders) {
  std::string half = home / "Half/";
  for (const char* d : {"Airfoils", "Instructions", "Resources"}) vt_mkdirs(half + d);
  vt_write_file(half + "Output", "a file, not a folder");
  EXPECT_EQ(UTIL_find_it(half + "Resources/", ""), 0);
  EXPECT_EQ(registration(), "");
}

// ---- The scans -----------------------------------------------------------------------------

// A directory of simulator files and global scenery, and a copy in which one simulator file is
// current, one damaged and one missing, and one scenery file is present (with other bytes than
// the directory's) and one missing.
class Scans : public CopyRules {
 protected:
  void SetUp() override {
    CopyRules::SetUp();
    dest_dir_path = make_copy("Copy/");
    good_ = "current bytes";
    const std::string good_md5 = md5_of(good_);
    std::string recs = "DIR Vantrel/\n"
                       "FILE 1 0 0 1 1 " + good_md5 + " Airfoils/good.afl\n"
                       "FILE 1 0 0 1 1 " + std::string(kMd5A) + " Airfoils/damaged.afl\n"
                       "FILE 1 0 0 1 1 " + std::string(kMd5B) + " Instructions/missing.txt\n"
                       "DIR Vantrel/Global Scenery/\n"
                       "FILE 1 0 0 1 1 " + std::string(kMd5A) + " -global terrain-/+40-080/+40-080.dsf\n"
                       "FILE 1 0 0 1 1 " + std::string(kMd5B) + " -global terrain-/+50+000/+51+000.dsf\n";
    for (int i = 0; i < 40; ++i)  // enough entries for several batches
      recs += "FILE 1 0 0 1 1 " + std::string(kMd5A) + " -global terrain-/+10+010/f" +
              std::to_string(i) + ".dsf\n";
    ASSERT_EQ(read_directory_text(dir, recs), 3);
    recs_ = recs;
    vt_write_file(dest_dir_path + "Airfoils/good.afl", good_);
    vt_write_file(dest_dir_path + "Airfoils/damaged.afl", "edited by hand");
    vt_mkdirs(dest_dir_path + "Global Scenery/-global terrain-/+40-080");
    vt_write_file(dest_dir_path + "Global Scenery/-global terrain-/+40-080/+40-080.dsf", "other");
  }
  static std::string md5_of(const std::string& bytes) {
    vt_temp_dir t("md5");
    vt_write_file(t / "f", bytes);
    std::string out;
    calc_file_md5(t / "f", out);
    return out;
  }
  // Runs a scan as its step does: the start on the first frame, then one slice per frame.
  // Returns the number of slices; texts collects the progress texts shown meanwhile.
  int scan(copy_flow_t flow, std::vector<std::string>* texts = nullptr) {
    int cursor = 7, n = 0;
    scan_copy_start(flow, cursor);
    EXPECT_EQ(cursor, 0);
    float progress = -1;
    std::string text;
    while (!scan_copy_slice(flow, cursor, progress, text)) {
      if (texts) texts->push_back(text);
      EXPECT_GE(progress, 0.0f);
      EXPECT_LE(progress, 1.0f);
      if (++n > 100000) {
        ADD_FAILURE() << "the scan never ended";
        break;
      }
    }
    return n + 1;
  }
  const file_version_struct& at(int i) { return sim_info[i].current(); }
  // The directory with more entries than the first slice can hand out: a slice hands out at most
  // 4 batches per worker, of at most 64 entries each, and counts a batch done only when it takes
  // it back, so the first slice cannot end the scan, however fast the workers are.
  void beyond_first_slice() {
    const int workers = checksum_pass_workers > 0 ? checksum_pass_workers : UTL_count_processors();
    std::string recs = recs_;
    for (int i = 0; i < 4 * 64 * workers + 10; ++i)
      recs += "FILE 1 0 0 1 1 " + std::string(kMd5A) + " -global terrain-/+10+010/g" +
              std::to_string(i) + ".dsf\n";
    ASSERT_EQ(read_directory_text(dir, recs), 3);
  }
  std::string good_, recs_;
};

TEST_F(Scans, RepairReadsEverySimulatorFileAndNoScenery) {
  ASSERT_NO_FATAL_FAILURE(beyond_first_slice());  // so that a progress text is always shown
  std::vector<std::string> texts;
  scan(copy_flow_repair, &texts);
  EXPECT_EQ(g_want_sim, 1);
  EXPECT_EQ(g_want_global, 0);
  EXPECT_EQ(at(0).installed_md5, at(0).wanted_md5);
  EXPECT_EQ(at(0).up_to_date, 1);
  EXPECT_EQ(at(1).installed_md5, md5_of("edited by hand"));
  EXPECT_EQ(at(1).up_to_date, 0);
  EXPECT_EQ(at(2).installed_md5, "NONE");
  for (size_t i = 3; i < sim_info.size(); ++i) EXPECT_EQ(at(i).installed_md5, "") << i;
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back().find("Scanning "), 0u) << texts.back();
  EXPECT_NE(texts.back().find(" of " + std::to_string(sim_info.size()) + " files."),
            std::string::npos)
      << texts.back();
}

// The scenery scan only looks for the files: a present one counts as the directory's version,
// whatever its bytes; simulator files are not looked at.
TEST_F(Scans, SceneryChecksPresenceOnly) {
  scan(copy_flow_scenery);
  EXPECT_EQ(g_want_sim, 0);
  EXPECT_EQ(g_want_global, 1);
  EXPECT_EQ(at(3).installed_md5, at(3).wanted_md5);
  EXPECT_EQ(at(3).up_to_date, 1);
  EXPECT_EQ(at(4).installed_md5, "NONE");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(at(i).installed_md5, "") << i;
  scenery_from_install();
  EXPECT_EQ(stg.want_tile[(-80 + 180) / 10][(40 + 90) / 10], 1);
  EXPECT_EQ(stg.want_tile[(0 + 180) / 10][(50 + 90) / 10], 0);
}

// GO BACK in the middle of a scan leaves its pool running; the pick step releases it and the
// scan starts again from the first entry.
TEST_F(Scans, AScanLeftHalfWayStartsAgainFromTheFirstEntry) {
  ASSERT_NO_FATAL_FAILURE(beyond_first_slice());
  int cursor = 0;
  float progress = 0;
  std::string text;
  scan_copy_start(copy_flow_repair, cursor);
  ASSERT_EQ(scan_copy_slice(copy_flow_repair, cursor, progress, text), 0);
  EXPECT_GT(cursor, 0);
  EXPECT_EQ(checksum_directory_kill(), 1);
  EXPECT_EQ(checksum_workers, nullptr);
  scan_copy_start(copy_flow_repair, cursor);
  EXPECT_EQ(cursor, 0);
  scan(copy_flow_repair);
  EXPECT_EQ(at(1).installed_md5, md5_of("edited by hand"));
}

TEST_F(Scans, AMissingCopyOrAnEmptyDirectoryCompletesAtOnce) {
  dest_dir_path = home / "Gone/";
  EXPECT_EQ(scan(copy_flow_repair), 1);
  for (auto& h : sim_info) EXPECT_EQ(h.current().installed_md5, "NONE");
  EXPECT_EQ(checksum_workers, nullptr);

  dest_dir_path = home / "Copy/";
  ASSERT_EQ(read_directory_text(dir, ""), 3);
  EXPECT_EQ(scan(copy_flow_scenery), 1);
  EXPECT_EQ(checksum_workers, nullptr);
}

// ---- Preferences: the proxy port rule ----------------------------------------------------------

TEST(PrefsPort, NumberOnlyForARealPort) {
  const struct { const char* text; int port; } cases[] = {
      {"", 0},     {"8080", 8080}, {"1", 1},        {"65535", 65535}, {"65536", 0},
      {"0", 0},    {"-80", 0},     {"+443", 443},   {"80a", 0},       {"proxy", 0},
      {"99999999999", 0}};
  for (const auto& c : cases) EXPECT_EQ(prefs_port_number(c.text), c.port) << c.text;
}

}  // namespace

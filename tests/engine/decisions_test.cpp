// Install and delete decisions with scripted answers to the modified-file question, and the
// finish texts of the three flows by their counts.
#include <gtest/gtest.h>

#include <deque>

#include "dvd_flows.h"
#include "engine_fixture.h"
#include "harness/log_test.h"
#include "harness/test_env.h"
#include "sub_wins.h"

namespace {

const std::string kOld = "11111111111111111111111111111111";
const std::string kNew = "22222222222222222222222222222222";
const std::string kMine = "99999999999999999999999999999999";  // a file edited by hand

// Answers the modified-file question from a script and records every question asked.
struct scripted_box {
  std::deque<int> answers;
  std::vector<std::pair<std::string, int>> asked;  // path, deleting
};
scripted_box* g_box = nullptr;
int ask(std::string path, int deleting) {
  g_box->asked.emplace_back(path, deleting);
  if (g_box->answers.empty()) {
    ADD_FAILURE() << "unexpected question about " << path;
    return 3;
  }
  int a = g_box->answers.front();
  g_box->answers.pop_front();
  return a;
}

// One entry: its versions' wanted signatures (the last is current), what the disc holds now.
struct entry_spec {
  std::string path;  // below the root folder
  std::vector<std::string> wanted;
  std::string installed;
  float size = 10;
  int global = 0;
  int platform = 0;
};

void add_entry(const entry_spec& s) {
  file_history_struct h;
  for (const std::string& w : s.wanted) {
    file_version_struct v;
    v.path = "Vantrel/" + s.path;
    v.wanted_md5 = w;
    v.installed_md5 = s.installed;
    v.installed_size = s.size;
    v.platform = s.platform;
    v.is_global = s.global;
    v.lon_index = 5;
    v.lat_index = 7;
    h.versions.push_back(v);
  }
  sim_info.push_back(h);
}

struct Decisions : vt_log_test {
  scripted_box box;
  void SetUp() override {
    vt_log_test::SetUp();
    reset_engine_state();
    dest_dir_path = "/opt/sim/";
    g_box = &box;
    choose_files_question = ask;
  }
  void TearDown() override {
    choose_files_question = select_alert;
    g_box = nullptr;
    vt_log_test::TearDown();
  }
  const file_version_struct& v(int e) { return sim_info[e].current(); }
};

// One file at a time: the flags, and whether (and in which wording) the box asks.
TEST_F(Decisions, EachCaseOfOneFile) {
  struct row_t {
    const char* name;
    entry_spec e;
    int tile_wanted;
    int answer;         // 0: no question expected
    int deleting;       // wording of the expected question
    int install, del;
  } rows[] = {
      {"missing file is installed", {"a.txt", {kNew}, "NONE"}, 1, 0, 0, 1, 0},
      {"missing withdrawn file: nothing", {"a.txt", {kOld, "GONE"}, "NONE"}, 1, 0, 0, 0, 0},
      {"current file: nothing", {"a.txt", {kOld, kNew}, kNew}, 1, 0, 0, 0, 0},
      {"older version is overwritten", {"a.txt", {kOld, kNew}, kOld}, 1, 0, 0, 1, 0},
      {"withdrawn known file is deleted", {"a.txt", {kOld, "GONE"}, kOld}, 1, 0, 0, 0, 1},
      {"quick scan of a withdrawn file stays", {"a.txt", {kOld, "GONE"}, "GONE"}, 1, 0, 0, 0, 0},
      {"never checksummed: installed, never asked", {"a.txt", {kNew}, ""}, 1, 0, 0, 1, 0},
      {"never checksummed withdrawn: nothing", {"a.txt", {kOld, "GONE"}, ""}, 1, 0, 0, 0, 0},
      {"modified, overwrite", {"a.txt", {kOld, kNew}, kMine}, 1, 1, 0, 1, 0},
      {"modified, keep", {"a.txt", {kOld, kNew}, kMine}, 1, 2, 0, 0, 0},
      {"modified withdrawn, delete", {"a.txt", {kOld, "GONE"}, kMine}, 1, 1, 1, 0, 1},
      {"modified withdrawn, keep", {"a.txt", {kOld, "GONE"}, kMine}, 1, 2, 1, 0, 0},
      {"modified, folder-wide overwrite", {"a.txt", {kNew}, kMine}, 1, 4, 0, 1, 0},
      {"modified, folder-wide keep", {"a.txt", {kNew}, kMine}, 1, 5, 0, 0, 0},
      {"scenery of a wanted tile installed", {"Global Scenery/x.dsf", {kNew}, "NONE", 10, 1}, 1, 0, 0, 1, 0},
      {"scenery of an unwanted tile deleted", {"Global Scenery/x.dsf", {kNew}, kNew, 10, 1}, 0, 0, 0, 0, 1},
      {"unwanted tile, older known version deleted", {"Global Scenery/x.dsf", {kOld, kNew}, kOld, 10, 1}, 0, 0, 0, 0, 1},
      {"unwanted tile, missing: nothing", {"Global Scenery/x.dsf", {kNew}, "NONE", 10, 1}, 0, 0, 0, 0, 0},
      {"unwanted tile, modified asks to delete", {"Global Scenery/x.dsf", {kNew}, kMine, 10, 1}, 0, 1, 1, 0, 1},
      {"unwanted tile, modified kept", {"Global Scenery/x.dsf", {kNew}, kMine, 10, 1}, 0, 2, 1, 0, 0},
      {"other platform: never touched", {"a.exe", {kNew}, kMine, 10, 0, 2}, 1, 0, 0, 0, 0},
  };
  for (const row_t& r : rows) {
    SCOPED_TRACE(r.name);
    sim_info.clear();
    box.asked.clear();
    box.answers.clear();
    if (r.answer) box.answers.push_back(r.answer);
    add_entry(r.e);
    sim_info[0].current().install = sim_info[0].current().do_delete = 1;  // stale flags
    stg.want_tile[5][7] = r.tile_wanted;
    std::string before = log();
    EXPECT_EQ(choose_files(), 1);
    EXPECT_EQ(v(0).install, r.install);
    EXPECT_EQ(v(0).do_delete, r.del);
    std::string lines = log().substr(before.size());
    if (r.answer) {
      ASSERT_EQ(box.asked.size(), 1u);
      EXPECT_EQ(box.asked[0].first, "/opt/sim/" + r.e.path);
      EXPECT_EQ(box.asked[0].second, r.deleting);
      std::string want = v(0).wanted_md5;
      EXPECT_EQ(lines, "File: /opt/sim/" + r.e.path + "  sig_want=" + want + "  sig_have=" + kMine + "\n");
    } else {
      EXPECT_TRUE(box.asked.empty());
      EXPECT_EQ(lines, "");
    }
  }
}

// One folder-wide answer settles the later modified files of that folder, silently; its
// subfolders and other folders still ask, and a later call asks again.
TEST_F(Decisions, FolderWideAnswersHoldForTheirFolderOnly) {
  for (const char* p : {"A/1.txt", "A/2.txt", "A/sub/3.txt", "B/4.txt", "A/5.txt", "B/6.txt",
                        "B/7.txt"})
    add_entry({p, {kOld, kNew}, kMine});
  add_entry({"B/8.txt", {kOld, "GONE"}, kMine});  // the keep answer covers deletions too
  box.answers = {4, 1, 5};
  EXPECT_EQ(choose_files(), 1);
  std::vector<std::pair<std::string, int>> want = {
      {"/opt/sim/A/1.txt", 0}, {"/opt/sim/A/sub/3.txt", 0}, {"/opt/sim/B/4.txt", 0}};
  EXPECT_EQ(box.asked, want);
  int installs[] = {1, 1, 1, 0, 1, 0, 0, 0};
  for (int e = 0; e < 8; ++e) {
    EXPECT_EQ(v(e).install, installs[e]) << e;
    EXPECT_EQ(v(e).do_delete, 0) << e;
  }
  std::string text = log();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;

  box.asked.clear();
  box.answers = {2, 2, 2, 2, 2, 2, 2, 2};
  EXPECT_EQ(choose_files(), 1);
  EXPECT_EQ(box.asked.size(), 8u) << "the folder lists last for one call";
}

// A user's own "Notes/ReadMe.TXT" where the directory lists a missing "notes/readme.txt": the
// case-insensitive rule takes the user's file as the installed one, so it is the file that would
// be overwritten, and the question and the log must name it, not the listed spelling.
TEST_F(Decisions, AFileDifferingOnlyInCaseIsNamedAsOnDisk) {
  vt_temp_dir copy("copy");
  ASSERT_TRUE(vt_mkdirs(copy / "Notes/"));
  ASSERT_TRUE(vt_write_file(copy / "Notes/ReadMe.TXT", "the user's own notes\n"));
  dest_dir_path = copy.path;
  add_entry({"notes/readme.txt", {kOld, kNew}, kMine});
  box.answers = {2};
  EXPECT_EQ(choose_files(), 1);
  ASSERT_EQ(box.asked.size(), 1u);
  EXPECT_EQ(box.asked[0].first, copy / "Notes/ReadMe.TXT");
  EXPECT_NE(log().find("File: " + copy / "Notes/ReadMe.TXT" + "  sig_want="), std::string::npos)
      << log();
  EXPECT_EQ(v(0).install, 0);
}

// Cancelling at entry k: entries before it decided, k cleared, the rest as they were, and no
// progress mark recomputed.
TEST_F(Decisions, CancelAtEntryKLeavesTheRestAsItWas) {
  add_entry({"0.txt", {kNew}, "NONE"});
  add_entry({"1.txt", {kOld, "GONE"}, kOld});
  add_entry({"2.txt", {kNew}, kMine});
  add_entry({"3.txt", {kNew}, "NONE"});
  add_entry({"4.txt", {kNew}, kNew});
  for (auto& h : sim_info) {
    h.current().install = 0;
    h.current().do_delete = 1;
    h.current().progress = 0.25f;
  }
  box.answers = {3};
  EXPECT_EQ(choose_files(), 0);
  int install[] = {1, 0, 0, 0, 0}, del[] = {0, 1, 0, 1, 1};
  for (int e = 0; e < 5; ++e) {
    EXPECT_EQ(v(e).install, install[e]) << e;
    EXPECT_EQ(v(e).do_delete, del[e]) << e;
    EXPECT_EQ(v(e).progress, 0.25f) << e;
  }
}

// A mark is the share of the install sizes before the entry; 0.5 everywhere when nothing is
// to be installed.
TEST_F(Decisions, ProgressMarks) {
  add_entry({"a", {kNew}, "NONE", 10});
  add_entry({"b", {kNew}, kNew, 500});   // up to date: not counted
  add_entry({"c", {kNew}, "NONE", 30});
  add_entry({"d", {kOld, "GONE"}, kOld, 70});  // deleted: not counted
  add_entry({"e", {kNew}, "NONE", 60});
  add_entry({"f.exe", {kNew}, "NONE", 900, 0, 2});  // filtered out
  ASSERT_EQ(choose_files(), 1);
  float want[] = {0.0f, 0.1f, 0.1f, 0.4f, 0.4f, 1.0f};
  for (int e = 0; e < 6; ++e) EXPECT_FLOAT_EQ(v(e).progress, want[e]) << e;

  for (auto& h : sim_info) h.current().installed_md5 = h.current().wanted_md5;
  ASSERT_EQ(choose_files(), 1);
  for (int e = 0; e < 6; ++e) EXPECT_FLOAT_EQ(v(e).progress, 0.5f) << e;
}

// The finish steps' texts by flow, error count and the scenery counts.
TEST(FinishTexts, ByFlowAndCounts) {
  dest_dir_path = "/home/u/Vantrel 10/";
  const std::string tail =
      "  Your copy of Vantrel may not be usable.\n\nYou can click Go Back and use the repair "
      "and add-remove scenery functions to try to reinstall any missing or damaged files.";
  struct row_t {
    dvd_flow_t flow;
    int errors, installs, deletes;
    std::string text;
  } rows[] = {
      {dvd_flow_install, 0, 5, 0, "Installation was successful."},
      {dvd_flow_install, -1, 0, 0, "Installation was successful."},
      {dvd_flow_install, 1, 5, 0,
       "There were errors during the install; your copy of Vantrel may not be usable.\n\nYou can "
       "click Go Back and use the repair and add-remove scenery functions to try to reinstall any "
       "missing or damaged files."},
      {dvd_flow_repair, 0, 0, 0,
       "I have finished repairing /home/u/Vantrel 10/ - click Go Back to return to the main menu."},
      {dvd_flow_repair, 2, 0, 0,
       "There were errors during the repair; your copy of Vantrel may not be usable.\n\nYou can "
       "click Go Back and use the repair and add-remove scenery functions to try to reinstall any "
       "missing or damaged files."},
      {dvd_flow_scenery, 0, 3, 2, "I have successfully added and removed scenery to match your choices on the map."},
      {dvd_flow_scenery, 0, 3, 0, "I have successfully installed more scenery to match your choices on the map."},
      {dvd_flow_scenery, 0, 0, 2, "I have successfully removed scenery to match your choices on the map."},
      {dvd_flow_scenery, 0, 0, 0, "I have successfully updated scenery to match your choices on the map."},
      {dvd_flow_scenery, 1, 3, 2, "There were errors while adding and removing your scenery." + tail},
      {dvd_flow_scenery, 1, 3, -1, "There were errors while installing your scenery." + tail},
      {dvd_flow_scenery, 1, 0, 2, "There were errors while removing your scenery." + tail},
      {dvd_flow_scenery, 4, 0, 0, "There were errors while updating your scenery." + tail},
  };
  for (const row_t& r : rows)
    EXPECT_EQ(dvd_done_body(r.flow, r.errors, r.installs, r.deletes), r.text)
        << r.flow << " " << r.errors << " " << r.installs << " " << r.deletes;
}

}  // namespace

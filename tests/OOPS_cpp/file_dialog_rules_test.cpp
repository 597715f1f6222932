// The open and save dialog's rules without a window: where a path's last component starts,
// start folders and extensions by file type, the save-name rule, the folder staircase, level
// prefixes and pop-up text, and the flight-plan comment read from real files.
#include <gtest/gtest.h>

#include <fstream>

#include "butn.h"
#include "butn_file.h"
#include "harness/test_env.h"

namespace {

TEST(OpenSaveRules, LastComponent) {
  struct row {
    const char* path;
    const char* folder;
    const char* last;
  } rows[] = {
      {"Output/situations/flight.sit", "Output/situations/", "flight.sit"},
      {"Output/situations/", "Output/", "situations/"},  // a folder path: its parent
      {"a/", "a/", ""},          // two bytes: the last component is empty
      {"ab/", "", "ab/"},        // three bytes: the trailing "/" is skipped
      {"name.sit", "", "name.sit"},
      {"", "", ""},
      {"/", "/", ""},
      {"x/y/z", "x/y/", "z"},
  };
  for (const row& r : rows) {
    EXPECT_EQ(opensave_folder_of(r.path), r.folder) << r.path;
    EXPECT_EQ(opensave_last_component(r.path), r.last) << r.path;
  }
}

TEST(OpenSaveRules, StartFoldersAndExtensions) {
  struct row {
    int type;
    const char* folder;     // for an empty path
    const char* extension;  // appended on save
  } rows[] = {
      {0, "", ""},   {1, "", ""},   {2, "", ".BMP"}, {3, "", ".ACF"}, {4, "", ".AFL"},
      {5, "", ".WPN"}, {6, "", ".WAV"}, {7, "", ".OBJ"}, {8, "", ""},
      {9, "Output/situations/", ".SIT"},     {10, "Output/replays/", ".REP"},
      {11, "Output/FMS plans/", ".FMS"},     {12, "", ""},
      {13, "Output/tracks/", ".TRA"},        {14, "Output/cars/", ".CAR"},
      {15, "Output/spaceships/", ".SPA"},    {16, "Output/regions/", ".REG"},
      {17, "", ""},  {18, "", ".HGT"}, {19, "", ".OZ"}, {20, "", ".TXT"}, {21, "", ".PRO"},
      {22, "sim/", ""}, {23, "sim/", ""},
  };
  for (const row& r : rows) {
    EXPECT_EQ(opensave_start_folder("", r.type), r.folder) << r.type;
    EXPECT_EQ(opensave_extension(r.type), r.extension) << r.type;
  }
  // A path names its own folder whatever the type; a bare name starts in the program's folder.
  EXPECT_EQ(opensave_start_folder("Output/replays/last.rep", 9), "Output/replays/");
  EXPECT_EQ(opensave_start_folder("Output/replays/", 9), "Output/");
  EXPECT_EQ(opensave_start_folder("last.rep", 9), "");
}

TEST(OpenSaveRules, SaveName) {
  struct row {
    int type;
    const char* typed;
    const char* saved;
  } rows[] = {
      {9, "flight", "flight.SIT"},
      {9, "flight.sit", "flight.SIT"},
      {9, "flight.xyz", "flight.SIT"},   // the last four bytes go, whatever they are
      {9, ".sit", ".sit.SIT"},           // exactly four bytes: kept
      {9, "a.b", "a.b.SIT"},
      {9, "my.flight", "my.flight.SIT"},
      {8, "plan.fdr", "plan"},           // no extension for flight plans
      {8, "plan", "plan"},
      {2, "shot.png", "shot.BMP"},
      {0, "notes.txt", "notes"},
  };
  for (const row& r : rows) EXPECT_EQ(opensave_save_name(r.typed, r.type), r.saved) << r.typed;
}

TEST(OpenSaveRules, LevelsStaircaseAndPopup) {
  opensave_levels_t lv = opensave_levels("");
  EXPECT_TRUE(lv.names.empty());
  EXPECT_EQ(lv.prefixes, std::vector<std::string>{""});
  EXPECT_EQ(lv.popup, "Kestrow folder");

  lv = opensave_levels("Output/my-plans/");
  EXPECT_EQ(lv.names, (std::vector<std::string>{"Output", "my plans"}));
  EXPECT_EQ(lv.prefixes, (std::vector<std::string>{"", "Output/", "Output/my-plans/"}));
  EXPECT_EQ(lv.popup, "Kestrow folder-Output-my plans");
  // The pop-up splits into one item per level, item k naming prefix k.
  EXPECT_EQ(BTN_split_texts(lv.popup, '-').size(), 3u);
  EXPECT_EQ(opensave_level(lv, "Output/my-plans/", 0), 2);
  EXPECT_EQ(opensave_level(lv, "", 2), 0);
  EXPECT_EQ(opensave_level(lv, "Elsewhere/", 1), 1);  // none matches: the level is kept

  // A very deep folder: the pop-up stops at 300 items (more would be the pop-up's overflow).
  std::string deep;
  for (int i = 0; i < 400; ++i) deep += "d/";
  lv = opensave_levels(deep);
  EXPECT_EQ(lv.names.size(), 400u);
  EXPECT_EQ(lv.prefixes.size(), 300u);
  EXPECT_EQ(BTN_split_texts(lv.popup, '-').size(), 300u);
  EXPECT_EQ(lv.prefixes[299], deep.substr(0, 2 * 299));
}

TEST(FlightPlanComment, Records) {
  vt_temp_dir dir("fdr");
  struct row {
    const char* what;
    std::string bytes;
    const char* comment;
  } rows[] = {
      {"first record", "I\n1\nCOMM,Over the Alps\nNAME,x\n", "Over the Alps"},
      {"after other records", "A\n1\nNAME,x\n  WAYP,1,2\nCOMM,\t  Tabbed in\n", "Tabbed in"},
      {"any case, CR LF lines", "I\r\n1\r\ncomm,Lower case\r\nX\r\n", "Lower case"},
      {"blank lines between", "I\n1\n\n\nNAME,a\n\n\r\n   COMM,After blanks\n", "After blanks"},
      {"no final line end", "I\n1\nNAME,a\nCOMM,The last line", "The last line"},
      {"a file ending inside a word", "I\n1\nNAME,a\nCOM", ""},
      {"the word alone at the end", "I\n1\nCOMM", ""},
      {"no comment record", "I\n1\nNAME,a\nCOMMENT,not this\n", ""},
      {"version 2", "I\n2\nCOMM,no\n", ""},
      {"not a framework file", "COMM,no\n", ""},
      {"empty file", "", ""},
  };
  int n = 0;
  for (const row& r : rows) {
    std::string path = dir.path + "plan" + std::to_string(n++) + ".fdr";
    std::ofstream(path, std::ios::binary) << r.bytes;
    EXPECT_EQ(fdr_comment(path), r.comment) << r.what;
  }
  EXPECT_EQ(fdr_comment(dir.path + "missing.fdr"), "");
}

}  // namespace

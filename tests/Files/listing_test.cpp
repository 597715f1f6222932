/*
 * Tests opensave_getitems, which fills parallel name and type vectors for one folder's entries and
 * returns how many it kept for a requested listing type, and opensave_takeit, which decides on one
 * entry for a type. Each test gets a fresh temporary folder from the fixture. The vectors are
 * reused across calls, and the missing-folder test shows both are emptied.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "FILE_ops.h"
#include "cwd_guard.h"
#include "harness/test_env.h"

namespace {

struct Listing : ::testing::Test {
  vt_temp_dir dir{"list"};
  std::vector<std::string> names;
  std::vector<int> types;
  // Forwards to opensave_getitems; names and types are outputs that each call replaces.
  int list(const std::string& folder, int type) { return opensave_getitems(folder, type, names, types); }
};

TEST_F(Listing, FoldersOnlyDropsHiddenAndFoldersNamedWithAnExtension) {
  ASSERT_TRUE(vt_mkdirs(dir / "Folder"));
  ASSERT_TRUE(vt_write_file(dir / "text.txt", "t"));
  ASSERT_TRUE(vt_mkdirs(dir / ".hidden"));
  ASSERT_TRUE(vt_mkdirs(dir / "model.obj"));
  // Type 1 keeps one folder: ".hidden" goes by its leading dot, "model.obj" by its extension, and
  // the file is not a folder.
  EXPECT_EQ(list(dir.path, 1), 1);
  EXPECT_EQ(names, std::vector<std::string>{"Folder"});
  EXPECT_EQ(types, std::vector<int>{1});
}

TEST_F(Listing, EveryEntryWithItsType) {
  ASSERT_TRUE(vt_mkdirs(dir / "plain"));
  ASSERT_TRUE(vt_mkdirs(dir / "model.obj"));
  for (const char* f : {"a.png", "b.BMP", "c.acf", "d.afl", "e.wpn", "f.wav", "g.OBJ", "h.fdr",
                        "i.sit", "j.rep", "k.fms", "l.tra", "m.car", "n.spa", "o.reg", "p.dsf",
                        "q.hgt", "r.oz", "s.Txt", "t.pro", "u.zip", "vv", ".x.txt"})
    ASSERT_TRUE(vt_write_file(dir / f, "x"));
  ASSERT_EQ(symlink("/nonexistent", (dir / "w_dangling").c_str()), 0);
  ASSERT_EQ(symlink((dir / "plain").c_str(), (dir / "x_dirlink").c_str()), 0);
  // Expected count: 22 visible files (".x.txt" is hidden), 2 folders and the folder link make 25;
  // the dangling link is dropped.
  EXPECT_EQ(list(dir.path, 0), 25);
  std::vector<std::string> want_names = {"a.png", "b.BMP", "c.acf", "d.afl", "e.wpn", "f.wav",
                                         "g.OBJ", "h.fdr", "i.sit", "j.rep", "k.fms", "l.tra",
                                         "m.car", "model.obj", "n.spa", "o.reg", "p.dsf", "plain",
                                         "q.hgt", "r.oz", "s.Txt", "t.pro", "u.zip", "vv",
                                         "x_dirlink"};
  // Unknown extensions ("u.zip", "vv") get 0, a folder or a link to one gets 1, "model.obj" is
  // typed 7 by its extension, and no entry here gets 12.
  std::vector<int> want_types = {2, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 7, 15, 16, 17, 1,
                                 18, 19, 20, 21, 0, 0, 1};
  EXPECT_EQ(names, want_names);
  EXPECT_EQ(types, want_types);
  // Listing type 20: folders and text files in any mix of case.
  EXPECT_EQ(list(dir.path, 20), 3);
  EXPECT_EQ(names, (std::vector<std::string>{"plain", "s.Txt", "x_dirlink"}));
}

TEST_F(Listing, SortedWithoutRegardToCase) {
  for (const char* f : {"c", "B", "a", "A", "\xc3\xa9t\xc3\xa9", "ab", "b"})
    ASSERT_TRUE(vt_write_file(dir / f, "x"));
  EXPECT_EQ(list(dir.path, 0), 7);
  ASSERT_EQ(names.size(), 7u);
  // UTF-8 lead bytes count as negative and sort first; names differing in case sit together.
  EXPECT_EQ(names[0], "\xc3\xa9t\xc3\xa9");
  // The order between two names differing only in case is not fixed, so either order passes.
  EXPECT_TRUE((names[1] == "a" && names[2] == "A") || (names[1] == "A" && names[2] == "a"));
  EXPECT_EQ(names[3], "ab");
  EXPECT_TRUE((names[4] == "b" && names[5] == "B") || (names[4] == "B" && names[5] == "b"));
  EXPECT_EQ(names[6], "c");
}

TEST_F(Listing, ImagesWithoutCockpitPanels) {
  ASSERT_TRUE(vt_mkdirs(dir / "sub"));
  for (const char* f : {"pic.png", "panel-1.png", "panel-4.bmp", "panel-5.png", "notes.txt"})
    ASSERT_TRUE(vt_write_file(dir / f, "x"));
  // Type 12 keeps images and folders but drops "panel-1.png" and "panel-4.bmp"; "panel-5.png"
  // stays, so the count is 3.
  EXPECT_EQ(list(dir.path, 12), 3);
  EXPECT_EQ(names, (std::vector<std::string>{"panel-5.png", "pic.png", "sub"}));
  // t is set before each call so each decision starts from a known type.
  int t = 2;
  EXPECT_FALSE(opensave_takeit("Resources/bitmaps/cockpit/-PANELS-/", "x.png", 12, t));
  t = 2;
  EXPECT_FALSE(opensave_takeit("Resources/bitmaps/cockpit/-panel", "x.png", 12, t));
  t = 0;
  EXPECT_TRUE(opensave_takeit("Resources/bitmaps/", "x.png", 12, t));
}

TEST_F(Listing, MissingFolderAndSpecialTypes) {
  // Stale contents show that a missing folder clears both vectors.
  names = {"stale"};
  types = {9};
  EXPECT_EQ(list(dir / "missing/", 0), 0);
  EXPECT_TRUE(names.empty());
  EXPECT_TRUE(types.empty());
  ASSERT_TRUE(vt_write_file(dir / "f.txt", "x"));
  // Neither type 22 nor type 13 lists anything here, even with a text file present.
  EXPECT_EQ(list(dir.path, 22), 0);
  EXPECT_EQ(list(dir.path, 13), 0);
}

TEST_F(Listing, CaseVariantFolderPath) {
  ASSERT_TRUE(vt_mkdirs(dir / "Scenery/Tiles"));
  ASSERT_TRUE(vt_write_file(dir / "Scenery/Tiles/+40-080.dsf", "x"));
  // The folder path resolves whatever its case, and the .dsf file gets type 17.
  EXPECT_EQ(list(dir / "scenery/TILES/", 0), 1);
  EXPECT_EQ(types, std::vector<int>{17});
}

TEST_F(Listing, FolderPathWithoutSlashIsAProgrammingError) {
  ASSERT_TRUE(vt_mkdirs(dir / "sub"));
  GTEST_FLAG_SET(death_test_style, "fast");
  vt_cwd_guard cwd;
  // A folder path without a trailing '/' ends the process; any message is accepted.
  EXPECT_DEATH(list(dir / "sub", 0), "");
}

}  // namespace

// The folder chooser's rules without drawing: the level staircase and pop-up, the current
// level, what "Select" returns and what "New Folder" makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlatformUtils.h"
#include "butn.h"

namespace {

typedef std::vector<std::string> strings;

TEST(FolderChooserLogic, Levels) {
  const struct {
    const char* folder;
    strings names, slots;
    const char* popup;
    int current;
  } cases[] = {
      {"/", {""}, {"/"}, "/", 0},
      {"/home/user/", {"", "home", "user"}, {"/", "/home/", "/home/user/"}, "/-home-user", 2},
      // A "-" shows as a blank; the slot keeps the real path.
      {"/data/my-files/", {"", "data", "my files"}, {"/", "/data/", "/data/my-files/"},
       "/-data-my files", 2},
      {"//x/", {"", "", "x"}, {"/", "//", "//x/"}, "/--x", 2},
      {"/\xC3\x9C" "bung/", {"", "\xC3\x9C" "bung"}, {"/", "/\xC3\x9C" "bung/"},
       "/-\xC3\x9C" "bung", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    chooser_levels_t lv = chooser_levels(c.folder);
    EXPECT_EQ(lv.names, c.names);
    EXPECT_EQ(lv.slots, c.slots);
    EXPECT_EQ(lv.popup, c.popup);
    EXPECT_EQ(chooser_current_level(lv, c.folder), c.current);
  }
  // Levels beyond the table's last slot share it: the deepest folder is still found there. The
  // level pop-up holds one item per slot, never more than its list takes (a deeper pop-up text
  // ended the program with "BTN_text_list overflow!"); the last item names the deepest level.
  for (int depth : {299, 300, 310}) {
    SCOPED_TRACE(depth);
    std::string deep = "/";
    for (int i = 1; i < depth; ++i) deep += "d" + std::to_string(i) + "/";
    chooser_levels_t lv = chooser_levels(deep);
    EXPECT_EQ(lv.names.size(), (size_t)depth);
    ASSERT_EQ(lv.slots.size(), (size_t)std::min(depth, 300));
    EXPECT_EQ(lv.slots.back(), deep);
    EXPECT_EQ(chooser_current_level(lv, deep), (int)lv.slots.size() - 1);
    std::vector<std::string> items = BTN_split_texts(lv.popup, '-');
    ASSERT_EQ(items.size(), lv.slots.size());
    EXPECT_EQ(items.front(), "/");
    EXPECT_EQ(items.back(), "d" + std::to_string(depth - 1));
  }
}

TEST(FolderChooserLogic, SelectResult) {
  strings names = {"docs", "notes.txt", "user"};
  std::vector<int> types = {1, 0, 1};
  const struct {
    const char* folder;
    int selected;
    const char* want;
  } cases[] = {
      {"/home/", 2, "/home/user/"},
      {"/home/", 1, "/home/notes.txt"},  // a file entry gets no "/"
      {"/home/", -1, "/home/"},          // nothing selected: the folder itself
      {"/home/", 3, "/home/"},
      {"//home/", 0, "/home/docs/"},     // a leading run of "/" becomes one
      {"///", -1, "/"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(chooser_result(c.folder, names, types, c.selected), c.want) << c.folder << c.selected;
  EXPECT_EQ(chooser_result("/empty/", {}, {}, 0), "/empty/");
}

TEST(FolderChooserLogic, NewFolderPath) {
  EXPECT_EQ(chooser_new_folder_path("/tmp/a/", "New"), "/tmp/a/New");
  EXPECT_EQ(chooser_new_folder_path("/tmp/a/", "\xD0\x96 x"), "/tmp/a/\xD0\x96 x");
  // Only one folder inside the current one: nothing that walks elsewhere or names none.
  for (const char* bad : {"", ".", "..", "x/y", "../up", "/abs", "a\x01", "\x7f"})
    EXPECT_EQ(chooser_new_folder_path("/tmp/a/", bad), "") << bad;
}

}  // namespace

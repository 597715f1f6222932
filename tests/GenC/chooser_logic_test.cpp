// The folder chooser's rules without drawing: the level staircase and pop-up, the current
// level, what "Select" returns and what "New Folder" makes; the layout of its levels and buttons
// measured with the real font in every shipped language.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OGL_font.h"
#include "PlatformUtils.h"
#include "UTL_translate.h"
#include "butn.h"
#include "hl_types.h"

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

// The staircase stays inside its panel at every depth and with names far wider than it: rows
// inside the panel's height, texts ending inside its width, the root and the first level on
// top, and in a deep folder a "..." row, then the deepest levels down to the current one.
TEST(FolderChooserLayout, LevelRowsStayInsideThePane) {
  const std::string wide(120, 'W'), wide_utf8 = "\xC3\x9C" + std::string(80, 'w') + "\xD0\x96nde";
  const float right = chooser_pane_left + chooser_pane_width, top = chooser_pane_bottom + chooser_pane_height;
  TT_font_info* font = OGL_font(0);
  for (int depth : {1, 3, 11, 12, 25, 310}) {
    for (const std::string& name : {std::string("d"), wide, wide_utf8}) {
      std::string folder = "/";
      for (int i = 1; i < depth; ++i) folder += name + std::to_string(i) + "/";
      SCOPED_TRACE(std::to_string(depth) + " levels of " + name.substr(0, 8));
      chooser_levels_t lv = chooser_levels(folder);
      std::vector<chooser_level_row_t> rows = chooser_level_rows(lv);
      ASSERT_EQ(rows.size(), (size_t)std::min(depth, chooser_pane_rows));
      for (size_t r = 0; r < rows.size(); ++r) {
        const chooser_level_row_t& row = rows[r];
        EXPECT_GE(row.x, chooser_pane_left);
        EXPECT_LE(row.x + OGL_measure_string(row.text), right) << row.text;
        EXPECT_LE(row.y + font->ascent, top);
        EXPECT_GE(row.y - font->descent, chooser_pane_bottom);
        if (r > 0) {
          EXPECT_EQ(row.y, rows[r - 1].y - 10);  // one row per line, none overdrawn
        }
        if (row.level >= 0 && OGL_measure_string(lv.names[(size_t)row.level]) < 300) {
          EXPECT_EQ(row.text, lv.names[(size_t)row.level]);  // a name that fits is whole
        }
      }
      EXPECT_EQ(rows.back().level, depth - 1);
      EXPECT_EQ(rows.front().level, 0);
      if (depth <= chooser_pane_rows) {
        for (size_t r = 0; r < rows.size(); ++r) EXPECT_EQ(rows[r].level, (int)r);
      } else {
        EXPECT_EQ(rows[1].level, 1);
        EXPECT_EQ(rows[2].level, -1);
        EXPECT_EQ(rows[2].text, "...");
        EXPECT_EQ(rows[3].level, depth - (chooser_pane_rows - 3));
        for (size_t r = 4; r < rows.size(); ++r) EXPECT_EQ(rows[r].level, rows[r - 1].level + 1);
      }
    }
  }
}

// The level pop-up keeps one item per level slot, each cut to fit the dialog; the chosen
// level's label stays inside the pop-up's frame in every language, also where the language
// shows the frame narrower than the widest item (drawn through the widget, recorded).
TEST(FolderChooserLayout, PopupKeepsEveryLevelAndItsLabelFits) {
  std::string folder = "/";
  for (int i = 1; i < 25; ++i) folder += std::string(i % 2 ? 90 : 3, (char)('a' + i % 26)) + "/";
  folder += "Flight Simulation Collection/";
  chooser_levels_t lv = chooser_levels(folder);
  const std::string fitted = chooser_popup_fitted(lv.popup, chooser_popup_item_width);
  std::vector<std::string> items = BTN_split_texts(fitted, '-');
  std::vector<std::string> whole = BTN_split_texts(lv.popup, '-');
  ASSERT_EQ(items.size(), whole.size());
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_LE(OGL_measure_string(items[i]), chooser_popup_item_width);
    if (OGL_measure_string(whole[i]) <= chooser_popup_item_width) EXPECT_EQ(items[i], whole[i]);
    else EXPECT_NE(items[i].find("..."), std::string::npos);
  }
  const float W = 561, x = W / 2;
  for (int lang : {0, 1, 2, 3}) {
    mnw.lang = lang;
    for (int level : {0, 1, 2, 25}) {
      SCOPED_TRACE(std::to_string(lang) + " level " + std::to_string(level));
      std::vector<BTN_draw_op> ops;
      BTN_record_to(&ops);
      int index = level;
      BTN_textlist(x, 438, &index, fitted, "", '-');
      BTN_record_to(nullptr);
      float left = 1e9f, right = -1e9f;
      std::string label;
      for (const BTN_draw_op& op : ops) {
        if (op.kind == 'q') {
          left = std::min({left, op.x0, op.x1});
          right = std::max({right, op.x0, op.x1});
        }
        if (op.kind == 't') label = op.text;
      }
      EXPECT_EQ(label, items[(size_t)level]);
      const float w = OGL_measure_string(label);
      EXPECT_GE(left, 0);
      EXPECT_LE(right, W);
      EXPECT_GE(x - w / 2, left + 4) << label;
      EXPECT_LE(x + w / 2, right - 24) << label << ": under the arrow";
    }
  }
  mnw.lang = 0;
}

// The buttons show their translated labels, each inside its button, inside the dialog and
// apart, in every shipped language; in English they stand where they always stood.
TEST(FolderChooserLayout, ButtonsAreTranslatedAndFit) {
  const struct {
    int lang;
    const char* cancel;
  } langs[] = {{0, "Cancel"}, {1, "Annuler"}, {2, "Abbrechen"}, {3, "\xD0\x9E\xD1\x82\xD0\xBC\xD0\xB5\xD0\xBD\xD0\xB8\xD1\x82\xD1\x8C"}};
  for (const auto& l : langs) {
    SCOPED_TRACE(l.lang);
    mnw.lang = l.lang;
    if (l.lang) UTL_translate_load(l.lang);
    else UTL_translate_clear();
    chooser_buttons_t b = chooser_buttons();
    EXPECT_EQ(b.cancel.label, l.cancel);
    EXPECT_EQ(b.new_folder.label, UTL_translate_string("New Folder"));
    EXPECT_EQ(b.select.label, UTL_translate_string("Select"));
    if (l.lang) {
      EXPECT_NE(b.new_folder.label, "New Folder");
      EXPECT_NE(b.select.label, "Select");
    } else {
      EXPECT_EQ(b.cancel.x, 35);
      EXPECT_EQ(b.new_folder.x, 430);
      EXPECT_EQ(b.select.x, 510);
    }
    const chooser_button_t* order[] = {&b.cancel, &b.new_folder, &b.select};
    float last_right = 0;
    for (const chooser_button_t* k : order) {
      EXPECT_GE(k->width, OGL_measure_string(k->label) + 21) << k->label;
      EXPECT_GE(k->x - k->width / 2, last_right) << k->label;
      last_right = k->x + k->width / 2;
    }
    EXPECT_LE(last_right, 561);
  }
  mnw.lang = 0;
  UTL_translate_clear();
}

}  // namespace

// Numbered placeholders: filled by number, never re-scanned, lone '%' harmless.
#include <gtest/gtest.h>

#include "UTL_translate.h"

// One row: the template, the arguments numbered from 1, and the expected result.
struct sub_case {
  const char* text;
  std::vector<std::string> args;
  const char* want;
};

TEST(Placeholders, FillByNumber) {
  const sub_case cases[] = {
      {"Installing: %1:file%", {"a.zip"}, "Installing: a.zip"},
      {"%1:x% and %1:x% again", {"A"}, "A and A again"},
      {"%2:path% (%1:count%)", {"7", "C:"}, "C: (7)"},
      {"%3:third% stays with two arguments", {"a", "b"}, "%3:third% stays with two arguments"},
      {"no placeholder here", {"x"}, "no placeholder here"},
      // An argument that looks like a placeholder is inserted verbatim.
      {"Installing: %1:file%", {"%1:file%"}, "Installing: %1:file%"},
      {"I am %1:progress%% done checking.", {"40"}, "I am 40% done checking."},
      {"50% of %1:size%", {"8 MB"}, "50% of 8 MB"},
      {"%0:zero% %a:letter% %12:twelve%", {"x"}, "%0:zero% %a:letter% %12:twelve%"},
      {"%1:a%%2:b%%3:c%%4:d%%5:e%%6:f%", {"1", "2", "3", "4", "5", "6"}, "123456"},
      {"trailing %1:open", {"x"}, "trailing %1:open"},
  };
  for (const auto& c : cases) {
    std::vector<const std::string*> ptrs;
    for (const auto& a : c.args) ptrs.push_back(&a);
    // UTL_string_sub_x takes a count and an array of string pointers, so pointers to the row's own
    // strings are passed.
    EXPECT_EQ(UTL_string_sub_x(c.text, (int)ptrs.size(), ptrs.data()), c.want) << c.text;
  }
  // Each member of the family passes its arguments in order.
  EXPECT_EQ(UTL_string_sub("%2:b%%1:a%", "1", "2"), "21");
  // The fixed-argument overloads for two to six arguments must each map argument n to %n.
  EXPECT_EQ(UTL_string_sub("%3:c%%2:b%%1:a%", "1", "2", "3"), "321");
  EXPECT_EQ(UTL_string_sub("%4:d%%1:a%", "1", "2", "3", "4"), "41");
  EXPECT_EQ(UTL_string_sub("%5:e%", "1", "2", "3", "4", "5"), "5");
  EXPECT_EQ(UTL_string_sub("%6:f%", "1", "2", "3", "4", "5", "6"), "6");
}

TEST(Placeholders, CheckListsNumbersAndAppends) {
  std::vector<int> v = {9};
  // Numbers are appended after what the vector already holds, in order of appearance, with repeats
  // kept.
  UTL_string_check("%2:a% %1:b% %2:c%", v);
  EXPECT_EQ(v, (std::vector<int>{9, 2, 1, 2}));
  v.clear();
  // A lone '%', a letter in place of the number and an unclosed placeholder all add nothing.
  UTL_string_check("100% sure, %x:y% and %1:z", v);
  EXPECT_TRUE(v.empty());
}

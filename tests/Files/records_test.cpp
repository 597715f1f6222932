// The record cursor that every reader of the text-record format uses: words, keywords, lines and
// the integer rules, side by side on the same fields.
#include <gtest/gtest.h>

#include <climits>

#include "xmap.h"

namespace {

record_cursor over(const std::string& s) { return record_cursor{s.data(), s.data() + s.size()}; }

// One field read by each integer rule, and where each leaves the cursor.
TEST(RecordCursor, IntegerRules) {
  struct {
    std::string field;
    int wrapping, in_range;
    bool number;
    int saturating;
    int non_negative;
  } cases[] = {
      {"42 x", 42, 42, true, 42, 42},
      {"  -7\n", -7, -7, true, -7, 0},
      {"-+5 ", 5, 5, true, 5, 5},
      {"+9", 9, 9, true, 9, 9},
      {"\n12", 0, 0, false, 0, 0},  // a field at a line end reads 0
      {"", 0, 0, false, 0, 0},
      // A lone '-' as the view's last byte is no sign: the any-byte rules read it as a digit.
      {"-", '-' - '0', '-' - '0', false, 0, 0},
      {"1a", 10 + 'a' - '0', 10 + 'a' - '0', false, 0, 10 + 'a' - '0'},
      {"2147483647", INT_MAX, INT_MAX, true, INT_MAX, INT_MAX},
      {"-2147483648", INT_MIN, 0, true, INT_MIN, 0},
      // Wraps, leaves the range, saturates (a wrapped size never comes out smaller).
      {"4294967297", 1, 0, true, INT_MAX, INT_MAX},
      {"3000000000", (int)3000000000u, 0, true, INT_MAX, INT_MAX},
      {"-99999999999", (int)(0u - (uint32_t)99999999999ull), 0, true, INT_MIN, 0},
      // Bytes from 0x80 up count by their unsigned value, whatever the platform's char is.
      {"\xC3", 0xC3 - '0', 0xC3 - '0', false, 0, 0xC3 - '0'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    record_cursor a = over(c.field), b = over(c.field), d = over(c.field), n = over(c.field);
    EXPECT_EQ(a.int_wrapping(), c.wrapping);
    EXPECT_EQ(b.int_in_range(), c.in_range);
    int v = -1;
    EXPECT_EQ(d.int_saturating(&v), c.number);
    EXPECT_EQ(v, c.saturating);
    EXPECT_EQ(n.int_non_negative(), c.non_negative);
    EXPECT_EQ(a.p, b.p);
    EXPECT_EQ(a.p, d.p);
    EXPECT_EQ(a.p, n.p);
  }
}

TEST(RecordCursor, KeywordsWordsAndLines) {
  std::string text = "DIR a b\r\n\r\n  \tNEXT\nDIRX 1\nEND";
  record_cursor r = over(text);
  EXPECT_FALSE(r.keyword("DI"));
  EXPECT_TRUE(r.keyword("DIR", true));
  EXPECT_EQ(r.word(), "a");
  EXPECT_EQ(r.rest_of_line(), "b");
  EXPECT_EQ(r.next_line(), "NEXT");
  r.skip_blanks_and_line_ends();
  EXPECT_FALSE(r.keyword("DIR"));  // a keyword is a whole word
  r.next_record();
  // At the view's end a keyword may end without a blank, unless it needs one.
  EXPECT_FALSE(r.keyword("END", true));
  EXPECT_TRUE(r.keyword("END"));
  EXPECT_TRUE(r.at_end());
  EXPECT_EQ(r.word(), "");
  EXPECT_EQ(r.rest_of_line(), "");
  // NUL ends a line like CR and LF.
  std::string nul("A b\0C", 5);
  record_cursor n = over(nul);
  EXPECT_TRUE(n.keyword("A"));
  EXPECT_EQ(n.rest_of_line(), "b");
  n.next_record();
  EXPECT_EQ(n.word(), "C");
}

}  // namespace

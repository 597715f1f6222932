/*
 * These tests drive conditional_scanner, which hides IF/ELSE/ENDIF blocks in text read through an
 * xmap_class view. Each IF is decided by a nullptr-terminated table of named 0/1 variables. The
 * fixture sends the xer log to a file per test so warnings and errors can be matched word for
 * word. read_all mimics a line reader: it takes a line and steps over its line ends. Then
 * scan_more lets the scanner move the cursor past statements and skipped lines before the next
 * line is taken.
 */
#include <gtest/gtest.h>

#include "harness/test_env.h"
#include "hl_types.h"
#include "xmap.h"

namespace {

struct Scanner : ::testing::Test {
  vt_temp_dir dir{"scan"};
  std::string log_path;
  void SetUp() override {
    log_path = dir / "log.txt";
    // xer is opened in SetUp and closed in TearDown, so each test's messages land in its own log.
    xer.open(log_path);
  }
  void TearDown() override { xer.close(); }
  std::string log() {
    // Flushing first is needed, or messages still buffered would be missing from the file.
    xer.flush();
    return vt_read_file(log_path);
  }
  // Reads the text the way a line reader does: scan, take the line, step over its end, scan.
  // Empty remainders (the line break after an IF's variable) are not collected.
  std::string read_all(const std::string& text, const conditional_t* vars) {
    vt_write_file(dir / "in.txt", text);
    xmap_class v(dir / "in.txt");
    // No scan happens before the first line is taken, yet "IF A" is never collected, so building
    // the scanner already steps over a leading statement.
    conditional_scanner s(&v, vars);
    std::string got;
    while (v.cursor < v.end) {
      char* start = v.cursor;
      while (v.cursor < v.end && *v.cursor != '\n' && *v.cursor != '\r') ++v.cursor;
      if (v.cursor > start) got += std::string(start, v.cursor) + "|";
      while (v.cursor < v.end && (*v.cursor == '\n' || *v.cursor == '\r')) ++v.cursor;
      // The cursor scan_more leaves is where the next collected line starts.
      s.scan_more();
    }
    return got;
  }
};

// The tables differ only in A; B is true and C false in both.
const conditional_t a_true[] = {{"A", 1}, {"B", 1}, {"C", 0}, {nullptr, 0}};
const conditional_t a_false[] = {{"A", 0}, {"B", 1}, {"C", 0}, {nullptr, 0}};

// Example: "else if after a true if" gives "x|y|", so the ELSE IF branch is read even though A was
// true.
TEST_F(Scanner, Blocks) {
  struct {
    const char* name;
    const char* text;
    const conditional_t* vars;
    const char* want;
  } cases[] = {
      {"if true", "IF A\nx\nELSE \ny\nENDIF\nz\n", a_true, "x|z|"},
      {"if false", "IF A\nx\nELSE \ny\nENDIF\nz\n", a_false, "y|z|"},
      {"not true", "IF NOT A\nx\nENDIF\nz\n", a_true, "z|"},
      {"not false", "IF NOT A\nx\nENDIF\n", a_false, "x|"},
      {"nested inside a skipped block", "IF C\nIF A\nx\nELSE \ny\nENDIF\nw\nENDIF\nz\n", a_true, "z|"},
      {"nested read", "IF A\nIF B\nx\nENDIF\nw\nENDIF\n", a_true, "x|w|"},
      {"else if after a true if", "IF A\nx\nELSE IF B\ny\nENDIF\n", a_true, "x|y|"},
      {"else if not", "IF C\nx\nELSE IF NOT B\ny\nELSE \nz\nENDIF\n", a_true, "z|"},
      {"indented statements", "  IF A\n\tx\n\tELSE \n y\n ENDIF\n", a_true, "x|"},
      {"keywords are case-sensitive", "if A\nendif\n", a_false, "if A|endif|"},
      {"ELSE at the line end is text", "IF A\nx\nELSE\ny\nENDIF\n", a_true, "x|ELSE|y|"},
      {"ELSE at the line end inside a skipped block", "IF C\nx\nELSE\ny\nENDIF\nz\n", a_true, "z|"},
      {"IFFY is text", "IFFY A\n", a_true, "IFFY A|"},
      {"ENDIF at the end of the view", "IF C\nx\nENDIF", a_true, ""},
      {"CR LF", "IF A\r\nx\r\nELSE \r\ny\r\nENDIF\r\nz\r\n", a_false, "y|z|"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_all(c.text, c.vars), c.want) << c.name;
}

TEST_F(Scanner, UnknownVariablesCountAsTrueAndAreLogged) {
  // The log gives the line number and the statement in quotes, and the NOT block is still read.
  EXPECT_EQ(read_all("IF NOT MISSING\nx\nENDIF\n", a_true), "x|");
  EXPECT_NE(log().find("ERROR: unknown variable for IF statement.\n1 \"IF NOT MISSING\"\n"),
            std::string::npos)
      << log();
}

TEST_F(Scanner, StrayStatementsAreLoggedAndScanningGoesOn) {
  // The second ELSE is logged with its line, 5, and both y and z stay skipped.
  EXPECT_EQ(read_all("IF A\nx\nELSE \ny\nELSE \nz\nENDIF\nw\n", a_true), "x|w|");
  EXPECT_NE(log().find("WARNING: more than one ELSE statement for an IF statement.\n5 \"ELSE \""),
            std::string::npos)
      << log();
  // The stray ENDIF is stepped over and the rest of its line, "tail", is read as text.
  EXPECT_EQ(read_all("ENDIF tail\nx\n", a_true), "tail|x|");
  EXPECT_NE(log().find("WARNING: ENDIF in file is not matched by an IF statement.\n"),
            std::string::npos);
  EXPECT_EQ(read_all("ELSE x\ny\n", a_true), "x|y|");
  EXPECT_NE(log().find("WARNING: ELSE statement is not inside an IF statement.\n"),
            std::string::npos);
}

TEST_F(Scanner, GetConditional) {
  vt_write_file(dir / "v.txt", "B rest");
  xmap_class v(dir / "v.txt");
  conditional_scanner s(&v, a_false);
  // With B true, passing true gives 0 and false gives 1, and the cursor stops right after the
  // name.
  EXPECT_EQ(s.get_conditional(true), 0);
  EXPECT_EQ(std::string(v.cursor, v.end), " rest");
  v.cursor = v.begin;
  EXPECT_EQ(s.get_conditional(false), 1);
  v.cursor = v.begin + 2;  // "rest" is not a variable
  // An unknown name gives 1 even when true is passed, matching the NOT MISSING case.
  EXPECT_EQ(s.get_conditional(true), 1);
}

}  // namespace

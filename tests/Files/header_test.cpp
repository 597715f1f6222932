/*
 * Tests how xmap_class::check_file reads text and binary headers, how ouf_open writes them, and
 * how io_file_open joins the two. Each case writes its bytes to a new numbered file in a scratch
 * folder and maps a view of it. rest_of returns what lies between the view's cursor and its end,
 * so each case checks both the verdict and exactly where reading stopped. The writer tests read
 * back the exact bytes, and one round trip checks that the reader accepts the writer's output.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "cwd_guard.h"
#include "harness/test_env.h"
#include "hl_types.h"
#include "xmap.h"

namespace {

struct Header : ::testing::Test {
  vt_temp_dir dir{"hdr"};
  // The counter gives each view its own file, so a case never overwrites a file an earlier view
  // still maps.
  int n = 0;
  // A view on a real file holding these bytes.
  std::unique_ptr<xmap_class> view(const std::string& bytes) {
    std::string p = dir / ("f" + std::to_string(n++));
    vt_write_file(p, bytes);
    return std::make_unique<xmap_class>(p);
  }
  std::string rest_of(xmap_class& v) { return std::string(v.cursor, v.end); }
};

// Accepted-version lists end with 0.
const int v900[] = {900, 0};
const int v840_900[] = {840, 900, 0};
const int v820[] = {820, 0};
const int v10[] = {10, 0};
const int v1[] = {1, 0};

// Text headers: byte-order mark, platform letter, version, type word, line ends.
TEST_F(Header, TextAcceptanceTable) {
  struct {
    const char* name;
    std::string bytes;
    const int* versions;
    const char* word;
    int result;
    std::string left;  // what the cursor stands on afterwards
  } cases[] = {
      {"plain", "I\n900 version\nDVD\nREC 1\n", v900, "DVD", 900, "REC 1\n"},
      {"crlf, blank lines, spaces, words after DVD",
       "I\r\n\r\n   900 version\r\n\r\nDVD  more words\r\n\r\nREC 1\r\n", v900, "DVD", 900,
       "REC 1\r\n"},
      {"CR only", "I\r900 version\rDVD\rREC", v900, "DVD", 900, "REC"},
      {"byte-order mark", "\xEF\xBB\xBFI\n900 version\nDVD\nREC", v900, "DVD", 900, "REC"},
      {"letter A", "A\n900\nDVD\nREC", v900, "DVD", 900, "REC"},
      {"rest of first line ignored", "I made this on a Mac\n900\nDVD\nREC", v900, "DVD", 900, "REC"},
      {"letter X", "X\n900\nDVD\nREC", v900, "DVD", 0, "900\nDVD\nREC"},
      {"lower-case i", "i\n900\nDVD\n", v900, "DVD", 0, "900\nDVD\n"},
      {"only the mark", "\xEF\xBB\xBF", v900, nullptr, 0, ""},
      {"type word longer", "I\n900\nDVDX\nREC", v900, "DVD", 0, "DVDX\nREC"},
      {"type word lower case", "I\n900\ndvd\nREC", v900, "DVD", 0, "dvd\nREC"},
      {"type word at the end", "I\n900\nDVD", v900, "DVD", 900, ""},
      {"type word missing", "I\n900\n", v900, "DVD", 0, ""},
      {"directory 840", "I\n840 version\nINSTALLER\nDIR x\n", v840_900, "INSTALLER", 840, "DIR x\n"},
      {"directory 900", "I\n900 version\nINSTALLER\nDIR x\n", v840_900, "INSTALLER", 900, "DIR x\n"},
      {"directory 850", "I\n850 version\nINSTALLER\nDIR x\n", v840_900, "INSTALLER", 0, "INSTALLER\nDIR x\n"},
      {"servers 820", "I\n820 version\nSERVERS\nSERVER a b c\n", v820, "SERVERS", 820, "SERVER a b c\n"},
      {"servers 900", "I\n900 version\nSERVERS\n", v820, "SERVERS", 0, "SERVERS\n"},
      {"translation", "\xEF\xBB\xBFI\n900 version\nTRANSLATION\nSTRING \"a\"\n", v900, "TRANSLATION", 900, "STRING \"a\"\n"},
      {"translation wrong word", "I\n900 version\nDVD\n", v900, "TRANSLATION", 0, "DVD\n"},
      {"preferences", "I\n10 version\n_log_actions 1\n", v10, nullptr, 10, "_log_actions 1\n"},
      {"preferences 11", "I\n11 version\n_log_actions 1\n", v10, nullptr, 0, "_log_actions 1\n"},
      {"menu file", "A\n1 version\nMENU x\n", v1, nullptr, 1, "MENU x\n"},
      {"no digits: 9a0", "I\n9a0\nX", (const int[]){1390, 0}, nullptr, 1390, "X"},
      {"minus", "I\n-12\nX", (const int[]){-12, 0}, nullptr, -12, "X"},
      {"minus then plus", "I\n-+12\nX", (const int[]){12, 0}, nullptr, 12, "X"},
      {"too long for 32 bits", "I\n99999999999999\nX", (const int[]){2147483647, 1215752191, 0}, nullptr, 0, "X"},
      {"empty version", "I\n\n", v900, nullptr, 0, ""},
      {"letter only", "I", v900, nullptr, 0, ""},
  };
  for (const auto& c : cases) {
    auto v = view(c.bytes);
    ASSERT_NE(v->begin, nullptr) << c.name;
    EXPECT_EQ(v->check_file(xmap_form_text, c.versions, c.word, nullptr), c.result) << c.name;
    // The table shows where a refusal leaves the cursor: after the first line for a bad letter, on
    // the type word for a wrong word, and past the version line for an unlisted version.
    EXPECT_EQ(rest_of(*v), c.left) << c.name;
  }
}

// The rest of the version line is returned with leading blanks and the line end dropped. It starts
// as "old" to show that it is overwritten, and it becomes empty when nothing follows the number.
TEST_F(Header, RestOfTheVersionLine) {
  auto v = view("I\n900 \t version 2.06 final\r\nDVD\n");
  std::string rest = "old";
  EXPECT_EQ(v->check_file(xmap_form_text, v900, "DVD", &rest), 900);
  EXPECT_EQ(rest, "version 2.06 final");
  auto w = view("I\n900\nDVD\n");
  EXPECT_EQ(w->check_file(xmap_form_text, v900, nullptr, &rest), 900);
  EXPECT_EQ(rest, "");
}

// A missing file gives 0 with no cursor at all, and an empty file gives 0 without moving the
// cursor.
TEST_F(Header, MissingAndEmptyViewsLeaveTheCursorAlone) {
  xmap_class missing(dir / "missing");
  EXPECT_EQ(missing.check_file(xmap_form_text, v900, nullptr, nullptr), 0);
  EXPECT_EQ(missing.cursor, nullptr);
  auto e = view("");
  char* c = e->cursor;
  EXPECT_EQ(e->check_file(xmap_form_text, v900, nullptr, nullptr), 0);
  EXPECT_EQ(e->cursor, c);
}

// In this table, 'a' marks a big-endian header and 'i' a little-endian one; byte_order is expected
// to be 1 and 0 respectively.
TEST_F(Header, BinaryAcceptanceTable) {
  struct {
    const char* name;
    std::string bytes;
    const char* word;
    int result;
    int byte_order;
    std::string left;
  } cases[] = {
      {"big-endian", std::string("a\0\0\x03\x84", 5), nullptr, 900, 1, ""},
      {"little-endian", std::string("i\x84\x03\0\0REC", 8), nullptr, 900, 0, "REC"},
      {"cut short", std::string("i\x84\x03", 3), nullptr, 0, 0, "\x84\x03"},
      {"other letter", std::string("I\x84\x03\0\0", 5), nullptr, 0, 0, std::string("I\x84\x03\0\0", 5)},
      {"type word after the version", std::string("i\x84\x03\0\0 DVD\nREC", 13), "DVD", 900, 0, "REC"},
      {"wrong version", std::string("i\x85\x03\0\0", 5), nullptr, 0, 0, ""},
  };
  for (const auto& c : cases) {
    auto v = view(c.bytes);
    // Presetting the opposite value proves that an accepted header sets byte_order itself.
    v->byte_order = 1 - c.byte_order;  // the check must set or clear it
    // For the three refused cases the expected value is preset, so these cases do not require the
    // check to touch it.
    if (c.name == std::string("other letter") || c.name == std::string("cut short") ||
        c.name == std::string("wrong version"))
      v->byte_order = c.byte_order;
    EXPECT_EQ(v->check_file(xmap_form_binary, v900, c.word, nullptr), c.result) << c.name;
    EXPECT_EQ(v->byte_order, c.byte_order) << c.name;
    EXPECT_EQ(rest_of(*v), c.left) << c.name;
  }
}

TEST_F(Header, UnknownFormIsAProgrammingError) {
  auto v = view("I\n900\n");
  // Both calls must abort; the guard runs them inside its own scratch folder.
  GTEST_FLAG_SET(death_test_style, "fast");
  vt_cwd_guard cwd;
  EXPECT_DEATH(v->check_file(10002, v900, nullptr, nullptr), "");
  EXPECT_DEATH(ouf_open(dir / "x", 3, 1, ""), "");
}

// The writer's exact bytes.
TEST_F(Header, WriterBytes) {
  ASSERT_TRUE(ouf_open(dir / "prefs.prf", xmap_form_text, 10, "no-copyright-string"));
  ouf << "_log_actions " << 1.5 << "\n";
  ouf.close();
  EXPECT_EQ(vt_read_file(dir / "prefs.prf"), "I\n10 version\n_log_actions 1.500000\n");

  ASSERT_TRUE(ouf_open(dir / "b.txt", xmap_form_text, 900, " (c) someone"));
  ouf.close();
  EXPECT_EQ(vt_read_file(dir / "b.txt"), "I\n900 version (c) someone\n");

  ASSERT_TRUE(ouf_open(dir / "c.bin", xmap_form_binary, 900, "ignored"));
  ouf.close();
  EXPECT_EQ(vt_read_file(dir / "c.bin"), std::string("i\x84\x03\0\0", 5));

  ASSERT_TRUE(ouf_open(dir / "d.bin", xmap_form_binary, -2, ""));
  ouf.close();
  EXPECT_EQ(vt_read_file(dir / "d.bin"), std::string("i\xfe\xff\xff\xff", 5));

  // What the writer writes, the reader accepts.
  xmap_class back(dir / "prefs.prf");
  EXPECT_EQ(back.check_file(xmap_form_text, v10, nullptr, nullptr), 10);
  EXPECT_EQ(std::string(back.cursor, back.end), "_log_actions 1.500000\n");
}

TEST_F(Header, WriterLowerCasesTheExtensionAndMakesAMissingFolder) {
  ASSERT_TRUE(ouf_open(dir / "Sub/Vantrel Installer.PRF", xmap_form_text, 10, "no-copyright-string"));
  ouf.close();
  EXPECT_TRUE(vt_exists(dir / "Sub/Vantrel Installer.prf"));
  EXPECT_FALSE(vt_exists(dir / "Sub/Vantrel Installer.PRF"));
}

TEST_F(Header, WriterFailureAlertsAndReturnsFalse) {
  vt_temp_dir logd("log");
  xer.open(logd / "log.txt");
  // The test expects this to fail with an alert in the log, even though a single missing folder is
  // made in the test above.
  EXPECT_FALSE(ouf_open(dir / "a/b/c/file.txt", xmap_form_text, 10, ""));
  EXPECT_TRUE(ouf.fail());
  EXPECT_FALSE(ouf.is_open());
  xer.close();
  EXPECT_NE(vt_read_file(logd / "log.txt").find("I could not save the file!"), std::string::npos);
}

TEST_F(Header, IoFileOpenBothWays) {
  xmap_class w;
  // Mode 1 opens the writer stream with the header, mode 0 reads and checks the version, and mode
  // 2 returns 0, as do an unlisted version and a missing file.
  ASSERT_EQ(w.io_file_open(1, dir / "io.txt", v10, xmap_form_text), 1);
  ouf << "key value\n";
  w.io_file_close();
  EXPECT_FALSE(ouf.is_open());
  EXPECT_EQ(vt_read_file(dir / "io.txt"), "I\n10 version\nkey value\n");

  xmap_class r;
  EXPECT_EQ(r.io_file_open(0, dir / "io.txt", v10, xmap_form_text), 1);
  EXPECT_EQ(std::string(r.cursor, r.end), "key value\n");
  xmap_class r2;
  EXPECT_EQ(r2.io_file_open(0, dir / "io.txt", v900, xmap_form_text), 0);
  EXPECT_EQ(r2.io_file_open(0, dir / "missing", v10, xmap_form_text), 0);
  EXPECT_EQ(r2.io_file_open(2, dir / "io.txt", v10, xmap_form_text), 0);

  // Closing a view that was read leaves the writer stream alone.
  ASSERT_TRUE(ouf_open(dir / "other.txt", xmap_form_text, 1, ""));
  // Closing a view that was opened for reading must not close the shared writer stream.
  r.io_file_close();
  EXPECT_TRUE(ouf.is_open());
  ouf.close();
}

}  // namespace

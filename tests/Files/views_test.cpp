/*
 * Tests for xmap_class, a view over a file's bytes: whole-file and ranged opens, reopening through
 * retry, close, reads with byte-order reversal and line-number logging. Each test runs in the
 * Views fixture, which supplies a scratch folder `dir` and the captured log text through `log()`.
 * The granularity set through the static `set_granularity` applies to every view opened
 * afterwards, so the fixture clears it after each test.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "FILE_paths.h"
#include "cwd_guard.h"
#include "harness/log_test.h"
#include "harness/test_env.h"
#include "hl_types.h"
#include "xmap.h"

namespace {

struct Views : vt_log_test {
  Views() : vt_log_test("views") {}
  void TearDown() override {
    vt_log_test::TearDown();
    // Reset here as well as at the end of the tests that set it, so a test that stops at a failed
    // ASSERT does not leave 4096 in force for later tests.
    xmap_class::set_granularity(0);
  }
};

TEST_F(Views, WholeFileMissingFileAndEmptyFile) {
  ASSERT_TRUE(vt_write_file(dir / "Data.bin", "hello world"));
  xmap_class v(dir / "data.BIN");  // resolved without regard to case
  ASSERT_NE(v.begin, nullptr);
  EXPECT_EQ(std::string(v.begin, v.end), "hello world");
  EXPECT_EQ(v.cursor, v.begin);
  EXPECT_EQ(v.path, dir / "data.BIN");
  EXPECT_EQ(v.err, 0);
  EXPECT_EQ(v.size(), 11);

  // A failed open leaves begin null and keeps the errno value in err, for example ENOENT here and
  // EISDIR for a folder below.
  xmap_class missing(dir / "nothing.bin");
  EXPECT_EQ(missing.begin, nullptr);
  EXPECT_EQ(missing.err, ENOENT);
  EXPECT_FALSE(missing.is_open());

  // An empty file still counts as open: begin is not null and equals end, and a warning goes to
  // the log.
  ASSERT_TRUE(vt_write_file(dir / "empty", ""));
  xmap_class e(dir / "empty");
  ASSERT_NE(e.begin, nullptr);  // open, without bytes
  EXPECT_EQ(e.begin, e.end);
  EXPECT_EQ(e.cursor, e.begin);
  EXPECT_NE(log().find("Warning: remaining file space is 0 and offset is 0 for file"),
            std::string::npos);

  xmap_class folder(dir.path);
  EXPECT_EQ(folder.begin, nullptr);
  EXPECT_EQ(folder.err, EISDIR);
}

TEST_F(Views, OffsetsAreRoundedToTheGranularity) {
  std::string data(10000, 0);
  for (int i = 0; i < 10000; ++i) data[i] = (char)(i % 251);
  ASSERT_TRUE(vt_write_file(dir / "f", data));
  xmap_class::set_granularity(4096);
  // With granularity 4096, offset 5000 rounds down to 4096. Begin then holds file byte 4096,
  // cursor sits 904 bytes in, and end is at file byte 5100, so 100 + 904 = 1004 bytes are visible.
  xmap_class v(dir / "f", 5000, 100);
  ASSERT_NE(v.begin, nullptr);
  EXPECT_EQ(v.end - v.begin, 1004);
  EXPECT_EQ(v.cursor - v.begin, 5000 - 4096);
  EXPECT_EQ(std::string(v.cursor, v.end), data.substr(5000, 100));
  EXPECT_EQ(std::string(v.begin, v.end), data.substr(4096, 1004));
  // Offset only: from there to the end.
  v.retry(dir / "f", 9000, 0);
  EXPECT_EQ(std::string(v.cursor, v.end), data.substr(9000));
  // A range past the end of the file is refused rather than mapping pages that fault.
  EXPECT_EQ(v.retry(dir / "f", 9000, 2000), nullptr);
  EXPECT_EQ(v.err, EINVAL);
  // Offset at the end: open without bytes.
  xmap_class::set_granularity(0);
  // With no rounding, an offset of 10000 equals the file size, so the view is open but holds no
  // bytes.
  EXPECT_NE(v.retry(dir / "f", 10000, 0), nullptr);
  EXPECT_EQ(v.begin, v.end);
}

// Offsets and lengths come from file headers: sums near the 64-bit limit are refused, never
// wrapped around into a range that looks valid.
TEST_F(Views, HugeOffsetsAndLengthsAreRefused) {
  ASSERT_TRUE(vt_write_file(dir / "f", std::string(10000, 'x')));
  xmap_class::set_granularity(4096);
  const int64_t big = INT64_MAX;
  const struct {
    int64_t offset, length;
  } rows[] = {{5000, big}, {5000, big - 904}, {big - 10, 100}, {big, 1}, {0, big}, {10001, 1}};
  for (const auto& r : rows) {
    // A fresh object for each row, so err reflects only that row's call.
    xmap_class v;
    EXPECT_EQ(v.retry(dir / "f", r.offset, r.length), nullptr) << r.offset << " " << r.length;
    EXPECT_EQ(v.err, EINVAL) << r.offset << " " << r.length;
  }
  xmap_class::set_granularity(0);
}

TEST_F(Views, ReopeningReleasesTheFirstFile) {
  ASSERT_TRUE(vt_write_file(dir / "a", "first"));
  xmap_class v(dir / "a");
  int first_fd = v.fd;
  ASSERT_GE(first_fd, 0);
  // A failed retry still releases the earlier file: its descriptor is closed and fd becomes -1,
  // while path takes the new name.
  EXPECT_EQ(v.retry(dir / "missing"), nullptr);
  EXPECT_EQ(fcntl(first_fd, F_GETFD), -1);  // descriptor closed
  EXPECT_EQ(v.fd, -1);
  EXPECT_EQ(v.path, dir / "missing");
  // close leaves path as it was and clears begin.
  v.close();
  EXPECT_EQ(v.begin, nullptr);
  EXPECT_EQ(v.path, dir / "missing");
}

// Lengths are 64-bit: a sparse file beyond 4 GB maps whole and its last byte is reachable.
TEST_F(Views, FilesOverFourGigabytes) {
  int fd = open((dir / "huge").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // 5 GiB + 3 = 5368709123 bytes. Writing one byte at the last offset makes a sparse file, so
  // every earlier byte, begin[0] included, reads as zero.
  const int64_t size = (5ll << 30) + 3;
  ASSERT_EQ(pwrite(fd, "Z", 1, size - 1), 1);
  close(fd);
  xmap_class v(dir / "huge");
  ASSERT_NE(v.begin, nullptr) << v.err;
  EXPECT_EQ(v.size(), size);
  EXPECT_EQ(v.end[-1], 'Z');
  EXPECT_EQ(v.begin[0], 0);
}

TEST_F(Views, BadDirectoryCharactersInRelativePathsAreProgrammingErrors) {
  std::string odd = dir / "a\\b:c";
  ASSERT_TRUE(vt_write_file(odd, "ok"));
  // A backslash or colon in an absolute path is part of the file name and opens normally. In a
  // relative path the same characters abort the process, as the EXPECT_DEATH lines check.
  xmap_class v(odd);  // absolute: accepted as it stands
  EXPECT_NE(v.begin, nullptr);
  GTEST_FLAG_SET(death_test_style, "fast");
  vt_cwd_guard cwd;
  EXPECT_DEATH(xmap_class("sub\\file.txt"), "");
  EXPECT_DEATH(xmap_class("C:file.txt"), "");
}

TEST_F(Views, ReadWithByteOrderReversal) {
  ASSERT_TRUE(vt_write_file(dir / "b", std::string("\x01\x02\x03\x04\x05\x06", 6)));
  xmap_class v(dir / "b");
  unsigned char out[6];
  // With byte_order 1, a 6-byte read returns the first four bytes reversed and the last two as
  // stored. The cursor moves past all six bytes.
  v.byte_order = 1;
  v.read_n_rev(out, 6);
  EXPECT_EQ(std::string((char*)out, 6), std::string("\x04\x03\x02\x01\x05\x06", 6));
  EXPECT_EQ(v.cursor, v.end);
  v.cursor = v.begin;
  // With byte_order 0 the bytes are copied as stored.
  v.byte_order = 0;
  v.read_n_rev(out, 4);
  EXPECT_EQ(std::string((char*)out, 4), std::string("\x01\x02\x03\x04", 4));
  GTEST_FLAG_SET(death_test_style, "fast");
  vt_cwd_guard cwd;
  EXPECT_DEATH(v.read_n_rev(out, 3), "");
}

TEST_F(Views, LogLineNumbersForEveryLineEnd) {
  struct {
    const char* text;
    const char* third;
  } cases[] = {{"one\r\ntwo\r\nthird line\r\nfour", "third line"},
               {"one\ntwo\nthird line\nfour", "third line"},
               {"one\rtwo\rthird line", "third line"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(vt_write_file(dir / "t", c.text));
    xmap_class v(dir / "t");
    v.cursor = v.begin + std::string(c.text).find("third");
    // TXT_xer_line logs the line number and the quoted line text, `3 "third line"`, without moving
    // the cursor.
    v.TXT_xer_line();
    char* at = v.cursor;
    EXPECT_NE(log().find(std::string("3 \"") + c.third + "\"\n"), std::string::npos) << log();
    EXPECT_EQ(v.cursor, at);
  }
}

}  // namespace

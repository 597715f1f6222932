#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <set>

#include "harness/test_env.h"
#include "hl_math.h"
#include "hl_string.h"

namespace {

struct int_case {
  int value, width;
  str_format_type style;
  int force;
  const char* want;
};

TEST(IntToStr, Table) {
  const int_case cases[] = {
      {7, 3, str_no_pad, 0, "7"},
      {7, 3, str_zero_pad, 0, "007"},
      {7, 3, str_blank_pad, 0, "  7"},
      {7, 3, str_plus_pad, 0, "+007"},
      {0, 0, str_no_pad, 1, "-0"},
      {1234, 2, str_zero_pad, 0, "1234"},  // a width smaller than the number is ignored
      {-5, 3, str_zero_pad, 0, "-005"},     // the sign stands before the padding
      {-5, 3, str_blank_pad, 0, "-  5"},
      {-1, 1, str_no_pad, 0, "-1"},
      {0, 1, str_no_pad, 0, "0"},
      {0, 4, str_plus_pad, 0, "+0000"},
      {5, 1, str_zero_pad, 0, "5"},          // width 1 or less: no padding
      {5, -3, str_zero_pad, 0, "5"},
      {42, 8, str_blank_pad, 0, "      42"},
      {12, 4, (str_format_type)7, 0, "12"},  // unknown style: no padding
      // Every digit is written: nothing above ten million is dropped.
      {123456789, 0, str_no_pad, 0, "123456789"},
      {123456789, 3, str_zero_pad, 0, "123456789"},
      {1000000000, 0, str_no_pad, 0, "1000000000"},
      {INT_MAX, 0, str_no_pad, 0, "2147483647"},
      {INT_MIN, 0, str_no_pad, 0, "-2147483648"},
      {INT_MIN, 12, str_zero_pad, 0, "-2147483648"},
      {5, 12, str_zero_pad, 0, "0000000005"},  // widths above 10 act as 10
      {-123456789, 10, str_zero_pad, 0, "-0123456789"},
  };
  for (const int_case& c : cases) {
    std::string s = "old";
    int_to_str(c.value, &s, c.width, c.style, c.force);
    EXPECT_EQ(s, c.want) << "value " << c.value << " width " << c.width << " style " << c.style;
  }
}

struct flt_case {
  float value;
  int width, decimals;
  str_format_type style;
  const char* want;
};

TEST(FltToStr, Table) {
  const flt_case cases[] = {
      {3.14159f, 5, 2, str_zero_pad, "003.14"},
      {-1.25f, 4, 1, str_no_pad, "-1.3"},  // halves away from zero
      {-0.25f, 1, 1, str_no_pad, "-0.3"},  // '-' kept with an integer part of 0
      {-0.04f, 1, 1, str_no_pad, "-0.0"},
      {2.5f, 3, 1, str_plus_pad, "+02.5"},
      {0.05f, 1, 2, str_no_pad, "0.05"},
      {9.7f, 2, 0, str_no_pad, "9"},        // 0 decimals truncate toward zero
      {-9.7f, 2, 0, str_no_pad, "-9"},
      {9.4f, 1, 0, str_no_pad, "9"},
      {9.5f, 1, 0, str_no_pad, "9"},        // 9.5 still fits width 1
      {9.7f, 1, 0, str_no_pad, "9.7x0"},    // does not fit: mantissa and power
      {12345.0f, 4, 0, str_no_pad, "1.2x4"},
      {99.6f, 2, 0, str_no_pad, "10.0x1"},  // the mantissa may round up
      {7.0f, 3, 0, str_zero_pad, "007"},
      {-0.5f, 3, 0, str_no_pad, "0"},
      {123456789.0f, 9, 0, str_no_pad, "123456792"},  // wide: every digit of the float
      {1.0e12f, 4, 0, str_no_pad, "1.0x12"},           // the power is written in full
      {1234.5f, 0, -1, str_no_pad, "1235.0"},          // negative decimals: a scale of 1
  };
  for (const flt_case& c : cases) {
    std::string s = "old";
    flt_to_str(c.value, &s, c.width, c.decimals, c.style);
    EXPECT_EQ(s, c.want) << "value " << c.value << " width " << c.width << " decimals "
                         << c.decimals;
  }
}

TEST(FltToStr, NonFiniteValuesGiveAWordNotAHang) {
  std::string s;
  flt_to_str(std::numeric_limits<float>::infinity(), &s, 3, 0, str_no_pad);
  EXPECT_EQ(s, "inf");
  flt_to_str(-std::numeric_limits<float>::infinity(), &s, 3, 2, str_no_pad);
  EXPECT_EQ(s, "-inf");
  flt_to_str(std::numeric_limits<float>::quiet_NaN(), &s, 3, 2, str_no_pad);
  EXPECT_EQ(s, "nan");
  flt_to_str(3.0e38f, &s, 4, 2, str_no_pad);  // too large for an integer part
  EXPECT_EQ(s, "3.0x38");
}

TEST(IntRand, RangesIncludeBothEnds) {
  EXPECT_EQ(int_rand(5, 5), 5);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    int r = int_rand(1, 6);
    ASSERT_GE(r, 1);
    ASSERT_LE(r, 6);
    seen.insert(r);
  }
  EXPECT_EQ(seen.size(), 6u);
  int r = int_rand(INT_MIN, INT_MAX);  // the span does not overflow
  (void)r;
  EXPECT_EQ(int_rand(INT_MIN, INT_MIN), INT_MIN);
}

// An empty range is a programming error: the crash alert prints its lines (no window yet) and
// ends the program with an abort.
TEST(IntRand, EmptyRangeRaisesCrashAlert) {
  vt_temp_dir dir("rand");  // the alert leaves stack_crawl.txt and MemoryLog.txt here
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    if (chdir(dir.path.c_str()) != 0) _exit(2);
    int_rand(2, 1);
    _exit(0);
  }
  close(fds[1]);
  std::string out;
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, (size_t)n);
  close(fds[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  ASSERT_TRUE(WIFSIGNALED(st)) << out;
  EXPECT_EQ(WTERMSIG(st), SIGABRT);
  EXPECT_NE(out.find("Kestrow Error:\nint rand range negative!\n\nlo=2 hi=1\n"), std::string::npos)
      << out;
}

}  // namespace

// The rate and time texts at every threshold, in English (singular only for 1) and in Russian
// (singular for 1, a second plural form after 2 to 4), and the bar's fraction for the inputs
// that would give NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "UTL_translate.h"
#include "web_texts.h"

namespace {
struct lang_guard {
  explicit lang_guard(int lang) {
    if (lang) UTL_translate_load(lang);
  }
  ~lang_guard() { UTL_translate_clear(); }
};
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
}  // namespace

TEST(RateTimeTexts, EnglishThresholds) {
  lang_guard en(0);
  struct row {
    float t;
    const char* want;
  } times[] = {
      {0, "0 seconds"},       {0.5f, "0 seconds"},     {1, "1 second"},
      {1.99f, "1 second"},    {2, "2 seconds"},        {119.9f, "119 seconds"},
      {119.99f, "119 seconds"}, {120, "2 minutes"},    {179.9f, "2 minutes"},
      {7199, "119 minutes"},  {7200, "2 hours"},       {10799, "2 hours"},
      {kNaN, "0 hours"},      {kInf, "2147483647 hours"}, {-5, "-5 seconds"},
  };
  for (const row& r : times) EXPECT_EQ(time_str(r.t), r.want) << r.t;
  // Exactly one minute and one hour need 60 s and 3600 s, which fall in the rows above: the
  // singular minute and hour forms are never reached by time_str in English.
  struct rrow {
    float r;
    const char* want;
  } rates[] = {
      {0, "0 kilobytes/second"},   {0.7f, "0 kilobytes/second"}, {1, "1 kilobyte/second"},
      {1.5f, "1 kilobyte/second"}, {2, "2 kilobytes/second"},    {1234.9f, "1234 kilobytes/second"},
      {kNaN, "0 kilobytes/second"}, {kInf, "2147483647 kilobytes/second"},
  };
  for (const rrow& r : rates) EXPECT_EQ(rate_str(r.r), r.want) << r.r;
}

TEST(RateTimeTexts, RussianPluralForms) {
  lang_guard ru(3);
  struct row {
    float t;
    const char* want;
  } times[] = {
      {0.5f, "0 секунд"},     {1.5f, "1 секунда"},    {2, "2 секунды"},
      {4.9f, "4 секунды"},    {5, "5 секунд"},        {12, "12 секунд"},
      {22, "22 секунды"},     {119.99f, "119 секунд"}, {120, "2 минуты"},
      {300, "5 минут"},       {7199, "119 минут"},    {7200, "2 часа"},
      {3600 * 5.5f, "5 часов"}, {kNaN, "0 часов"},
  };
  for (const row& r : times) EXPECT_EQ(time_str(r.t), r.want) << r.t;
  EXPECT_EQ(rate_str(1.9f), "1 килобайт/с");
  EXPECT_EQ(rate_str(3), "3 килобайт/с");
}

TEST(RateTimeTexts, TimeLeftWithoutRate) {
  lang_guard en(0);
  EXPECT_EQ(web_time_left(600, 5), "2 minutes");
  EXPECT_EQ(web_time_left(0, 0), "0 seconds");
  EXPECT_EQ(web_time_left(-3, 5), "0 seconds");
  EXPECT_EQ(web_time_left(100, 0), "an unknown time");
  EXPECT_EQ(web_time_left(100, kNaN), "an unknown time");
  EXPECT_EQ(web_time_left(kInf, 5), "an unknown time");
  EXPECT_EQ(web_time_left(1e30f, 1e-30f), "an unknown time");
}

TEST(RateTimeTexts, FractionAndSmoothingNeverNaN) {
  EXPECT_FLOAT_EQ(web_fraction(5, 10), 0.5f);
  EXPECT_FLOAT_EQ(web_fraction(0, 0), 1);  // nothing to install is complete
  EXPECT_FLOAT_EQ(web_fraction(20, 10), 1);
  EXPECT_FLOAT_EQ(web_fraction(kNaN, 10), 0);
  EXPECT_FLOAT_EQ(web_fraction(kInf, 10), 1);
  EXPECT_FLOAT_EQ(web_fraction(5, kNaN), 1);

  EXPECT_FLOAT_EQ(web_smooth(0, 1, 0.02f), 0.1f);
  EXPECT_FLOAT_EQ(web_smooth(0.5f, 0.5f, 0.02f), 0.5f);
  EXPECT_FLOAT_EQ(web_smooth(0.2f, 1, 1.0f), 1);     // a long frame overshoots: clamped
  EXPECT_FLOAT_EQ(web_smooth(0.4f, 0, 1.0f), 0);
  EXPECT_FLOAT_EQ(web_smooth(0.3f, 1, kNaN), 0.3f);  // a bad frame time keeps the bar
  EXPECT_FLOAT_EQ(web_smooth(0.3f, 1, kInf), 0.3f);
  EXPECT_FLOAT_EQ(web_smooth(kNaN, kNaN, 0.02f), 0);
}

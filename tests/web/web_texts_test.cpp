// The rate and time texts at every threshold, in English (singular only for 1) and in Russian
// (singular for 1, a second plural form after 2 to 4), and the bar's fraction for the inputs
// that would give NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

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

// --- Page texts from the scheduler's state --------------------------------------------------

#include "engine/engine_fixture.h"
#include "install_state.h"
#include "web_grab.h"

namespace {
struct InstallTexts : ::testing::Test {
  vt_temp_dir dir{"webtexts"};
  void SetUp() override {
    reset_engine_state();
    ASSERT_EQ(read_directory_text(dir, "FILE 1 0 0 10 20 0123456789abcdef0123456789abcdef Root/a.txt\n"
                                       "FILE 1 0 0 10 20 fedcba9876543210fedcba9876543210 Root/b.txt\n"),
              3);
    servers.clear();
    next.reset_all_streams();
  }
  void TearDown() override {
    servers.clear();
    next = next_class();
    UTL_translate_clear();
  }
  void hosts(int n) {
    for (int i = 0; i < n; ++i) servers.push_back({"h" + std::to_string(i), "/p/", "n"});
  }
  next_class::stream_info stream(int entry, float progress, float finished, float wait,
                                 const char* status = "") {
    next_class::stream_info s;
    s.entry_index = entry;
    s.progress = progress;
    s.finished = finished;
    s.wait_until = wait;
    s.status_text = status;
    s.delivering = progress > 0;  // as a pass sets it: a transfer receiving now
    return s;
  }
};
}  // namespace

// One paragraph per server by the first matching case: no stream yet, waiting (even with no
// entry left), run out, downloading at its own rate; the summary counts every server.
TEST_F(InstallTexts, ServerParagraphs) {
  hosts(5);
  next.time_stamp = 100;
  next.finished_download = 50;
  next.progress_sum = 10;
  stg.size_sum_1 = 660;
  next.streams = {stream(0, 0, 0, 111.5f, "Server is not responding normally."),
                  stream(2, 0, 5, 0), stream(1, 10, 20, 0), stream(2, 0, 0, 112.0f, "Slow")};
  EXPECT_EQ(web_install_body(110),
            "About 100 seconds left in the install, downloading at 6 kilobytes/second with 5 "
            "simultaneous servers."
            "\n\nh0: Server is not responding normally.  Will retry in 1 second."
            "\n\nh1 is finished."
            "\n\nDownloading at 3 kilobytes/second from h2."
            "\n\nh3: Slow.  Will retry in 2 seconds."
            "\n\nh4 is finished.");

  // Russian: the retry line after 2 takes the second plural form.
  UTL_translate_load(3);
  std::string ru = web_install_body(110);
  EXPECT_NE(ru.find("Повторная попытка через 2 секунды."), std::string::npos) << ru;
}

// The summary tells a time left only once the pass has measured a rate: not before anything
// has arrived, nor in its first seconds (however much has come), nor below a kilobyte a second
// (which would read as 0 beside hours left), nor while no mirror delivers; a mirror's line gives
// no rate while its own is not measured so, or while it sends nothing. Once measured, nothing
// left to download is 0 seconds; sums below zero (a download whose length was not known yet,
// after a failed one) give no rate.
TEST_F(InstallTexts, SummaryEdges) {
  const std::string unknown = "The time left in the install is not known yet.";
  struct row {
    const char* what;
    float now;  // the pass began at 100
    float size, finished, progress;
    std::vector<next_class::stream_info> streams;
    const char* want;
  };
  const row rows[] = {
      {"nothing arrived at the start", 100.2f, 500, 0, 0, {stream(0, 0, 0, 0)},
       "\n\nDownloading from h0."},
      {"30 KB in the first half second", 100.5f, 500, 30, 0, {stream(0, 0, 30, 0)},
       "\n\nDownloading from h0."},
      {"nothing arrived in 20 s", 120, 500, 0, 0, {stream(0, 0, 0, 0)},
       "\n\nDownloading from h0."},
      {"5 KB in 10 s", 110, 500, 5, 0, {stream(0, 0, 5, 0)}, "\n\nDownloading from h0."},
      {"300 KB in 10 s, one mirror silent", 110, 500, 200, 100,
       {stream(0, 100, 200, 0), stream(1, 0, 0, 0)},
       "About 6 seconds left in the install, downloading at 30 kilobytes/second with 2 "
       "simultaneous servers.\n\nDownloading at 30 kilobytes/second from h0.\n\nDownloading "
       "from h1."},
      {"nothing to download, at the start", 100.5f, 0, 0, 0, {stream(0, 0, 0, 0)},
       "\n\nDownloading from h0."},
      {"nothing left to download", 110, 300, 300, 0, {stream(2, 0, 300, 0)},
       "About 0 seconds left in the install, downloading at 30 kilobytes/second with 1 download "
       "stream.\n\nh0 is finished."},
      {"sums below zero", 110, 500, 0, -6, {stream(0, -6, 0, 0)}, "\n\nDownloading from h0."},
      // Files fetched earlier, and the mirror's request for the next one unanswered: no rate,
      // neither the mirror's nor the pass's, while nothing arrives.
      {"300 KB earlier, then nothing", 120, 500, 300, 0, {stream(1, 0, 300, 0)},
       "\n\nDownloading from h0."},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    servers.clear();
    hosts((int)r.streams.size());
    next.time_stamp = 100;
    stg.size_sum_1 = r.size;
    next.finished_download = r.finished;
    next.progress_sum = r.progress;
    next.streams = r.streams;
    const std::string want = r.want;
    EXPECT_EQ(web_install_body(r.now), want.compare(0, 5, "About") == 0 ? want : unknown + want);
  }
}

// Until when the install page only waits: every stream paused or run out with nothing to take
// over; the next change is the first pause's end or the next step of its once-a-second
// countdown. Two entries here (the directory's files).
TEST_F(InstallTexts, Waiting) {
  struct row {
    const char* what;
    std::vector<next_class::stream_info> streams;
    int next_entry;
    bool retry;  // an entry given back waits on the retry list
    float idle_until;
  };
  const char* failed = "Server is not responding normally.";
  const row rows[] = {
      {"one stream downloading", {stream(0, 0, 0, 0)}, 1, false, -1},
      {"a stream not started yet", {}, 0, false, -1},
      {"the only mirror paused", {stream(0, 0, 0, 112.3f, failed)}, 1, false, 110.3f},
      {"the pause ends within the second", {stream(0, 0, 0, 110.4f, failed)}, 1, false,
       110.4f},
      {"failed before, downloading again", {stream(0, 0, 0, 0, failed)}, 1, false, -1},
      {"one paused, one downloading",
       {stream(0, 0, 0, 115, failed), stream(1, 0, 0, 0)}, 2, false, -1},
      {"one paused, one run out", {stream(0, 0, 0, 111.5f, failed), stream(2, 0, 0, 0)}, 2,
       false, 110.5f},
      {"one paused, one run out while an entry waits to be taken over",
       {stream(0, 0, 0, 115, failed), stream(2, 0, 0, 0)}, 2, true, -1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    servers.clear();
    hosts(r.streams.empty() ? 1 : (int)r.streams.size());
    next.streams = r.streams;
    next.next_entry = r.next_entry;
    next.retry_list.clear();
    if (r.retry) next.retry_list.push_back(0);
    EXPECT_NEAR(web_streams_idle_until(110), r.idle_until, 1e-3);
  }
}

TEST_F(InstallTexts, ActionTexts) {
  crnt_file_name = "a.txt.zip";
  struct row {
    int action;
    float progress;
    const char* want;
  } rows[] = {
      {0, 0, "Deleting a.txt.zip because that file is no longer needed!"},
      {1, -0.01f, "Downloading and installing a.txt.zip, currently 0% done with that file."},
      {1, 0.509f, "Downloading and installing a.txt.zip, currently 50% done with that file."},
      {1, std::numeric_limits<float>::quiet_NaN(),
       "Downloading and installing a.txt.zip, currently 0% done with that file."},
      {2, 0, "Skipping a.txt.zip because it is already installed."},
      {3, 0, "Skipping a.txt.zip because you don't need it."},
      {7, 0, ""},
  };
  for (const row& r : rows) {
    stg.file_action = r.action;
    stg.file_progress = r.progress;
    EXPECT_EQ(web_action_text(), r.want) << r.action;
  }
  EXPECT_EQ(web_directory_progress_text(-1),
            "I am checking the net for the latest version of Vantrel 9 right now, and I am "
            "connecting to the server...");
  EXPECT_EQ(web_directory_progress_text(42),
            "I am checking the net for the latest version of Vantrel 9 right now, and I am 42% "
            "done checking.");
}

// Up to date only when nothing is to be installed and nothing is to be deleted.
TEST_F(InstallTexts, NothingToUpdate) {
  struct row {
    int installs, deletes, want;
  } rows[] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {3, 2, 0}};
  for (const row& r : rows) {
    stg.num_to_install = r.installs;
    stg.num_to_delete = r.deletes;
    EXPECT_EQ(web_nothing_to_update(), r.want);
  }
}

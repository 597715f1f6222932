// The preferences file under a private HOME: the exact bytes written, reading back, the
// "--pref:" overrides and the reader's tolerance of what people type into the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "UTL_cmdline.h"
#include "harness/test_env.h"
#include "hl_types.h"
#include "http.h"
#include "pref.h"
#include "reno.h"
#include "wins.h"

namespace {
struct pref_env {
  vt_temp_dir home{"home"};
  vt_home_guard home_guard{home.path};
  std::string file = home / ".vantrel/Vantrel Installer.prf";
  pref_env() {
    cmdline.clear();
    reset();
  }
  ~pref_env() {
    cmdline.clear();
    reset();
  }
  static void reset() {
    stls.str1 = stls.str2 = stls.str3 = stls.str4 = "";
    stg.stream_count = stg.log_actions = stg.get_beta = 0;
    http.proxy_host = http.proxy_port = "";
    http.proxy_port_int = 0;
  }
  void write_prefs(const std::string& body, const std::string& head = "I\n10 version\n") {
    vt_mkdirs(home / ".vantrel");
    vt_write_file(file, head + body);
  }
};
}  // namespace

TEST(Prefs, DefaultsWriteFourIntegerLines) {
  pref_env env;
  pref.IO_set(11, 1);
  EXPECT_EQ(vt_read_file(env.file),
            "I\n10 version\n_stream_count 0\n_log_actions 0\n_proxy_port_int 0\n_get_beta 0\n");
  EXPECT_FALSE(vt_exists(env.file + ".tmp"));
}

TEST(Prefs, RoundTripByteExact) {
  pref_env env;
  stls.str1 = "first message";
  stls.str3 = "third";
  stg.stream_count = 4;
  stg.log_actions = 1;
  http.proxy_host = "proxy.example.org";
  http.proxy_port = "8080";
  http.proxy_port_int = 8080;
  stg.get_beta = -3;
  pref.IO_set(11, 1);
  const std::string want =
      "I\n10 version\n"
      "_message_1 first message\n"
      "_message_3 third\n"
      "_stream_count 4\n"
      "_log_actions 1\n"
      "_proxy_host proxy.example.org\n"
      "_proxy_port 8080\n"
      "_proxy_port_int 8080\n"
      "_get_beta -3\n";
  EXPECT_EQ(vt_read_file(env.file), want);
  pref_env::reset();
  pref.IO_set(11, 0);
  EXPECT_EQ(stls.str1, "first message");
  EXPECT_EQ(stls.str2, "");
  EXPECT_EQ(stls.str3, "third");
  EXPECT_EQ(stg.stream_count, 4);
  EXPECT_EQ(stg.log_actions, 1);
  EXPECT_EQ(http.proxy_host, "proxy.example.org");
  EXPECT_EQ(http.proxy_port, "8080");
  EXPECT_EQ(http.proxy_port_int, 8080);
  EXPECT_EQ(stg.get_beta, -3);
  // Written again unchanged, the file is the same to the byte.
  pref.IO_set(11, 1);
  EXPECT_EQ(vt_read_file(env.file), want);
}

TEST(Prefs, CommandLineOverridesWinOverTheFile) {
  pref_env env;
  // Missing file: only the overrides take effect.
  cmdline.add_item("--pref:_stream_count=4");
  cmdline.add_item("--pref:_proxy_host=");
  http.proxy_host = "kept until read";
  pref.IO_set(11, 0);
  EXPECT_EQ(stg.stream_count, 4);
  EXPECT_EQ(http.proxy_host, "");
  env.write_prefs("_stream_count 7\n_proxy_host p.example\n_get_beta 1\n");
  pref_env::reset();
  pref.IO_set(11, 0);
  EXPECT_EQ(stg.stream_count, 4);
  EXPECT_EQ(http.proxy_host, "");
  EXPECT_EQ(stg.get_beta, 1);
  // The override is for this run only: the file keeps what it had until the next write.
  EXPECT_NE(vt_read_file(env.file).find("_stream_count 7"), std::string::npos);
}

TEST(Prefs, ReaderToleratesHandEditedFiles) {
  pref_env env;
  env.write_prefs(
      "\t _proxy_host \t two words  \r\n"
      "\n   \n"
      "_stream_count 2\n"
      "_stream_count  -12abc\n"
      "_log_actions xyz\n"
      "_unknown_key whatever\n"
      "_message_2\n"
      "_get_beta 5");
  stls.str2 = "start";
  pref.IO_set(11, 0);
  EXPECT_EQ(http.proxy_host, "two words  ");
  EXPECT_EQ(stg.stream_count, -12);
  EXPECT_EQ(stg.log_actions, 0);
  EXPECT_EQ(stls.str2, "");  // a key alone gives an empty value
  EXPECT_EQ(stg.get_beta, 5);
  // Unknown keys are not written back.
  pref.IO_set(11, 1);
  EXPECT_EQ(vt_read_file(env.file).find("_unknown_key"), std::string::npos);
}

TEST(Prefs, HeaderMustBeVersionTen) {
  const struct {
    const char* head;
    bool accepted;
  } rows[] = {{"I\n10 version\n", true},
              {"A\n10\n", true},
              {"\xEF\xBB\xBFI\n10 version\n", true},
              {"I\n9 version\n", false},
              {"I\n11 version\n", false},
              {"X\n10 version\n", false}};
  for (const auto& r : rows) {
    pref_env env;
    env.write_prefs("_stream_count 6\n", r.head);
    pref.IO_set(11, 0);
    EXPECT_EQ(stg.stream_count, r.accepted ? 6 : 0) << r.head;
  }
}

// A value with line ends or a NUL (which the reader also takes as a line end) would otherwise
// smuggle extra keys into the file.
TEST(Prefs, WrittenValuesLoseLineEndsAndNul) {
  pref_env env;
  stls.str1 = "hello\n_get_beta 1\r";
  http.proxy_host = std::string("host\0_stream_count 7", 21);
  pref.IO_set(11, 1);
  EXPECT_EQ(vt_read_file(env.file),
            "I\n10 version\n_message_1 hello_get_beta 1\n_stream_count 0\n_log_actions 0\n"
            "_proxy_host host_stream_count 7\n_proxy_port_int 0\n_get_beta 0\n");
  pref_env::reset();
  pref.IO_set(11, 0);
  EXPECT_EQ(stg.get_beta, 0);
  EXPECT_EQ(stg.stream_count, 0);
  EXPECT_EQ(stls.str1, "hello_get_beta 1");
  EXPECT_EQ(http.proxy_host, "host_stream_count 7");
}

// When the new file cannot be written completely, the old one stays as it was.
TEST(Prefs, FailedWriteKeepsTheOldFile) {
  pref_env env;
  env.write_prefs("_stream_count 9\n");
  const std::string before = vt_read_file(env.file);
  ASSERT_EQ(mkdir((env.file + ".tmp").c_str(), 0700), 0);  // the temporary name is taken
  stg.stream_count = 1;
  pref.IO_set(11, 1);
  EXPECT_EQ(vt_read_file(env.file), before);
}

// The framework's screen settings (never asked for by the installer): the window record's
// sizes travel as the "ALL" keys, and an unusable window size reads as 1024 x 768.
TEST(Prefs, ScreenSettingsSetRoundTrip) {
  vt_temp_dir dir("screen");
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  vt_mkdirs(dir / prefs_path);
  cmdline.clear();
  wins.windowed_dx = 800;
  wins.windowed_dy = 600;
  wins.full_dx = 1920;
  wins.full_dy = 1080;
  wins.full_screen = 1;
  wins.full_depth = 32;
  wins.full_hz = 60;
  reno.use_vsync1 = 1;
  reno.alias_req = 2;
  mnw.lang = 3;
  mnw.keylist_up = 1;
  pref.IO_set(10, 1);
  std::string text = vt_read_file(dir / (prefs_path + "Screen Res.prf"));
  EXPECT_EQ(text.substr(0, 32), "I\n10 version\n_x_res_wind_PLN 0\n_");
  for (const char* line : {"\n_x_res_wind_ALL 800\n_y_res_wind_ALL 600\n_x_res_full_ALL 1920\n"
                           "_y_res_full_ALL 1080\n_is_full_PLN 0\n",
                           "\n_is_full_ALL 1\n_bpp_full_ALL 32\n_hz_full_ALL 60\n_use_vsync1 1\n"
                           "_use_vsync2 0\n_alias_req 2\n_lang 3\n_keylist_up 1\n_prefs_found 1\n"
                           "_sec_mon_inuse 0\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;

  wins.windowed_dx = wins.windowed_dy = wins.full_dx = wins.full_screen = wins.full_hz = 0;
  mnw.lang = 0;
  pref.IO_set(10, 0);
  EXPECT_EQ(wins.windowed_dx, 800);
  EXPECT_EQ(wins.full_dx, 1920);
  EXPECT_EQ(wins.full_screen, 1);
  EXPECT_EQ(wins.full_hz, 60);
  EXPECT_EQ(mnw.lang, 3);

  vt_write_file(dir / (prefs_path + "Screen Res.prf"),
                "I\n10 version\n_x_res_wind_ALL 100\n_y_res_wind_ALL 12000\n");
  pref.IO_set(10, 0);
  EXPECT_EQ(wins.windowed_dx, 1024);
  EXPECT_EQ(wins.windowed_dy, 768);
  ASSERT_EQ(chdir(cwd), 0);
  mnw.lang = 0;
  reno.use_vsync1 = reno.alias_req = 0;
  wins.windowed_dx = 800;
  wins.windowed_dy = 600;
}

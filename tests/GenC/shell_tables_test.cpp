// Rules of the application shell that need no display: sub-window placement, the frame clock
// driven by a test time source, tool-tip placement, sprite pointers, the close-box geometry and
// the start-up panel's bar.
#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "butn.h"
#include "FILE_paths.h"
#include "colr.h"
#include "cons.h"
#include "help.h"
#include "hl_alert_box.h"
#include "hl_init.h"
#include "OGL_font.h"
#include "hl_types.h"
#include "wins.h"
#include "xtim.h"

namespace {

// ---- sub-windows ----

struct placement_row {
  int pix_dx, pix_dy, id;
  float x, y, dx, dy;
  int modal;
};

// Placement, and the pointer position carried over to the new origin.
TEST(SubWindows, PlacementTable) {
  const placement_row rows[] = {
      {1024, 768, 994, 302, 254, 420, 260, 1},   // the alert in a 1024 x 768 window
      {2560, 1024, 998, 360, 275, 561, 474, 1},  // two screens side by side: left half, .5 up
      {3072, 1024, 998, 1256, 275, 561, 474, 1}, // exactly three times as wide: whole width
      {640, 480, 992, 0, 0, 900, 760, 1},        // larger than the window: origin 0
      {800, 600, 994, 190, 170, 420, 260, 1},
      {800, 600, 0, 0, 0, 800, 600, 0},          // the main screen covers the window
      {800, 600, 5, 0, 0, 800, 600, 0},          // an id outside the table likewise
  };
  for (const placement_row& r : rows) {
    SCOPED_TRACE(std::to_string(r.pix_dx) + "x" + std::to_string(r.pix_dy) + " id " +
                 std::to_string(r.id));
    wins.pix_dx = r.pix_dx;
    wins.pix_dy = r.pix_dy;
    wins.pix_scale = 1;
    // The pointer stands still at window point (400, 300) across the switch: its position
    // follows the new origin.
    mnw.mouse_x = 400 - wins.swin_x;
    mnw.mouse_y = 300 - wins.swin_y;
    wins.start_win(r.id);
    EXPECT_FLOAT_EQ(mnw.mouse_x, 400 - r.x);
    EXPECT_FLOAT_EQ(mnw.mouse_y, 300 - r.y);
    EXPECT_EQ(wins.cur_win, r.id);
    EXPECT_FLOAT_EQ(wins.swin_x, r.x);
    EXPECT_FLOAT_EQ(wins.swin_y, r.y);
    EXPECT_FLOAT_EQ(wins.swin_dx, r.dx);
    EXPECT_FLOAT_EQ(wins.swin_dy, r.dy);
    EXPECT_EQ(wins.modal, r.modal);
  }
}

TEST(SubWindows, TitlesAndResets) {
  wins.pix_dx = 800;
  wins.pix_dy = 600;
  wins.start_win(994);
  EXPECT_EQ(stls.str5, "BE ADVISED");
  // Another id outside the table keeps the previous title; the main screen likewise.
  wins.start_win(5);
  EXPECT_EQ(stls.str5, "BE ADVISED");
  wins.start_win(998);
  EXPECT_EQ(stls.str5, "Open");
  // No press, hold or wheel step carries over into the new sub-window.
  mnw.mouse_held = mnw.mouse_down_now = 1;
  mnw.wheel_steps = 3;
  wins.start_win(998);
  EXPECT_EQ(wins.cur_win, 998);
  EXPECT_EQ(mnw.mouse_held, 0);
  EXPECT_EQ(mnw.mouse_down_now, 0);
  EXPECT_EQ(mnw.wheel_steps, 0);
  EXPECT_EQ(plot_init_lights, 1);
  wins.start_win(0);
}

// ---- close boxes ----

TEST(CloseBoxes, HitGeometry) {
  struct row { float x, y; int hit; };
  // A 700 x 380 sub-window: left box x 7..25, right box x 675..693, both y 361..379.
  const row rows[] = {{7, 361, 1},   {25, 379, 1},  {16, 370, 1}, {6, 370, 0},  {26, 370, 0},
                      {16, 360, 0},  {16, 380, 0},  {675, 361, 2}, {693, 379, 2}, {674, 370, 0},
                      {694, 370, 0}, {350, 370, 0}, {25, 360, 0}};
  for (const row& r : rows)
    EXPECT_EQ(BTN_zap_box_hit(r.x, r.y, 700, 380), r.hit) << r.x << "," << r.y;
}

// ---- frame clock ----

uint64_t fake_now = 0;
uint64_t fake_source() { return fake_now; }

struct FrameClock : ::testing::Test {
  void SetUp() override {
    fake_now = 5000000000ull;
    xtim_class::set_time_source(fake_source);
    xtim_class::reset_for_test();
    mnw = mnw_struct();
    wins.cur_win = 0;
  }
  void TearDown() override { xtim_class::set_time_source(nullptr); }
  void step(double seconds) {
    fake_now += (uint64_t)std::llround(seconds * 1e6);
    xtim.xtim_update();
  }
};

TEST_F(FrameClock, FirstUpdate) {
  step(0);
  EXPECT_EQ(xtim.frame_count, 1);
  EXPECT_FLOAT_EQ(xtim.run_time, 0);
  EXPECT_FLOAT_EQ(xtim.frame_time, 0.75f * 0.02f + 0.25f * 0.0010001f);
  EXPECT_FLOAT_EQ(xtim.sim_frame_time, xtim.frame_time);
}

TEST_F(FrameClock, PauseIsClampedAndRawOutsideMainScreen) {
  step(0);
  float before = xtim.frame_time;
  step(2.0);
  EXPECT_FLOAT_EQ(xtim.frame_time, 0.75f * before + 0.25f * 0.050251256f);
  wins.cur_win = 2;
  step(2.0);
  EXPECT_FLOAT_EQ(xtim.frame_time, 0.050251256f);
  EXPECT_FLOAT_EQ(xtim.sim_frame_time, 0.050251256f);
}

TEST_F(FrameClock, FrozenInDialogsAndMeasuredFromTheirLastFrame) {
  step(0);
  step(0.016);
  float kept = xtim.frame_time, kept_sim = xtim.sim_frame_time;
  wins.cur_win = 994;
  for (int i = 0; i < 10; ++i) step(0.5);
  EXPECT_FLOAT_EQ(xtim.frame_time, kept);
  EXPECT_FLOAT_EQ(xtim.sim_frame_time, kept_sim);
  wins.cur_win = 0;
  step(0.02);  // measured from the alert's last frame: 0.02, not 5 s
  EXPECT_FLOAT_EQ(xtim.frame_time, 0.75f * kept + 0.25f * 0.02f);
}

TEST_F(FrameClock, PeriodicFlags) {
  // With 0.03-s frames the 0.025-s flag fires every frame after the first, the 0.05-s flag
  // every second frame; the 10-s flag first fires at the first update after 10 s.
  step(0);
  EXPECT_EQ(xtim.act_ticks[8], 0);
  int fired8 = 0, fired7 = 0, first10 = -1;
  for (int i = 1; i <= 400; ++i) {
    step(0.03);
    if (i <= 20) {
      fired8 += xtim.act_ticks[8];
      fired7 += xtim.act_ticks[7];
    }
    if (xtim.act_ticks[0] && first10 < 0) first10 = i;
  }
  EXPECT_EQ(fired8, 20);
  EXPECT_EQ(fired7, 10);
  EXPECT_EQ(first10, 334);  // 334 x 0.03 = 10.02 s is the first value above 10
}

TEST_F(FrameClock, DoubleClickAndActivity) {
  // stamped: the press time in mnw was written during the second press's event handling (as a
  // menu title or pop-up owner does), which must not make a slow second press a double-click.
  struct row { double gap; int stamped; int dbl; };
  for (const row& r : {row{0.2, 0, 1}, row{0.3, 0, 0}, row{0.3, 1, 0}, row{0.2, 1, 1}}) {
    SetUp();
    step(0);
    step(1.0);
    mnw.mouse_down_now = 1;
    step(0.016);
    mnw.mouse_down_now = 0;
    step(r.gap - 0.016);
    mnw.mouse_down_now = 1;
    if (r.stamped) mnw.mouse_down_time = xtim.run_time;
    step(0.0);
    EXPECT_EQ(mnw.mouse_dbl_click, r.dbl) << r.gap << " " << r.stamped;
    EXPECT_EQ(mnw.mouse_held, 1);
  }
  // The first press of a run, even right after start, is a single click.
  SetUp();
  step(0);
  mnw.mouse_down_now = 1;
  step(0.05);
  EXPECT_EQ(mnw.mouse_dbl_click, 0);
  SetUp();
  step(0);
  mnw.mouse_x = 100;
  step(1.0);
  float active = mnw.mouse_active_time;
  mnw.mouse_x += 0.4f;
  step(1.0);
  EXPECT_FLOAT_EQ(mnw.mouse_active_time, active);
  mnw.mouse_x += 0.6f;
  step(1.0);
  EXPECT_FLOAT_EQ(mnw.mouse_active_time, xtim.run_time);
}

TEST_F(FrameClock, MidnightAndCalendar) {
  step(0);
  xtim.zulu_sec = 86399.99f;
  xtim.day_of_year = 90;
  step(0.0);  // establishes the previous local time near midnight
  xtim.zulu_sec = 86399.99f;
  xtim.sim_frame_time = 0.02f;
  step(0.02);
  EXPECT_LT(xtim.zulu_sec, 1.0f);
  EXPECT_FLOAT_EQ(xtim.day_of_year, 91);

  float h, m, s;
  xtim_class::xtim_hrs_min_sec(45296, &h, &m, &s);
  EXPECT_EQ(h, 12);
  EXPECT_EQ(m, 34);
  EXPECT_EQ(s, 56);
  int month, day;
  xtim.day_of_year = 0;
  xtim.current_month_day(&month, &day);
  EXPECT_EQ(month, 0);
  EXPECT_EQ(day, 1);
  xtim.day_of_year = 90;
  xtim.current_month_day(&month, &day);
  EXPECT_EQ(month, 3);
  EXPECT_EQ(day, 1);
}

TEST_F(FrameClock, DelTimeAndPulse) {
  unsigned long long mark = 0;
  xtim_class::del_time(&mark);
  fake_now += 1234;
  EXPECT_EQ(xtim_class::del_time(&mark), 1234);
  step(0);
  step(0.1);
  float L = 0.2f * std::sin(15.0f * xtim.run_time) + 0.8f;
  EXPECT_FLOAT_EQ(colr.blink_alpha, L);
}

// ---- tool-tips and pointers ----

TEST(ToolTips, HeightsAndPlacement) {
  wins.pix_dx = 800;
  wins.pix_dy = 600;
  wins.swin_x = wins.swin_y = 0;
  struct row { size_t bytes; float h; };
  for (const row& r : {row{49, 60}, row{150, 60}, row{500, 120}, row{3000, 300}}) {
    float x, y, h;
    help_tip_place(r.bytes, 500, 200, &x, &y, &h);
    EXPECT_FLOAT_EQ(h, r.h) << r.bytes;
  }
  float x, y, h;
  help_tip_place(10, 500, 200, &x, &y, &h);
  EXPECT_FLOAT_EQ(x, 85);   // ends 5 units left of the pointer
  EXPECT_FLOAT_EQ(y, 215);  // starts 5 units above it
  help_tip_place(10, 3, 200, &x, &y, &h);
  EXPECT_FLOAT_EQ(x, 10);   // at the left edge the box starts at the window's edge
  help_tip_place(10, 500, 590, &x, &y, &h);
  EXPECT_FLOAT_EQ(y, 600 - 20 - 60);  // never above the window's top
}

TEST(ToolTips, Sprites) {
  help_sprite_t s = help_sprite(18, 0);
  EXPECT_EQ(s.s0, 328);
  EXPECT_EQ(s.s1, 358);
  s = help_sprite(18, 1);
  EXPECT_EQ(s.s0, 360);
  EXPECT_EQ(s.s1, 390);
  help_sprite_t k20 = help_sprite(20, 0), k30 = help_sprite(30, 0);
  EXPECT_EQ(k30.s0, k20.s0);
  EXPECT_EQ(k30.t0, k20.t0);
  s = help_sprite(13, 0);
  EXPECT_EQ(s.shift_y, -5);
}

// ---- alert box ----

TEST(AlertBox, Dismissal) {
  struct row { int type, clicked, ret, esc, ends; };
  const row rows[] = {{0, 0, 0, 1, 0}, {0, 0, 1, 0, 1}, {0, 1, 0, 0, 1}, {1, 0, 0, 1, 1},
                      {2, 0, 0, 1, 1}, {3, 0, 0, 1, 1}, {1, 0, 1, 0, 1}, {1, 0, 0, 0, 0}};
  for (const row& r : rows)
    EXPECT_EQ(MACIBM_alert_box_dismissed(r.type, r.clicked, r.ret, r.esc), r.ends)
        << r.type << r.clicked << r.ret << r.esc;
}

// An alert's lines keep their places while they are short; long ones wrap into rows that push
// the following lines down, never touch each other, stay inside the box's panel and above the
// button. Texts longer than the box holds lose middle rows, marked "...", and keep their ends.
TEST(AlertBox, LongTextsWrapInsideTheBox) {
  const float W = 420;  // the alert's sub-window
  const std::string path = "/home/user/" + std::string(300, 'n') + "/Vantrel 10/";
  struct row_t {
    const char* what;
    int type;
    std::string l1, l2, l3, l4;
    std::vector<float> ys;           // expected baselines, when they are fixed
    bool whole;                      // every character is shown
    std::vector<std::string> shown;  // texts that must stand in one row each
  } cases[] = {
      {"short notice", 1, "one", "two", "three", "four", {215, 175, 135, 95}, true, {}},
      {"short quit alert with its source line", 2, "one", "two", "three", "four",
       {215, 175, 135, 95, 55}, true, {"(probe.cpp line 1)"}},
      {"a notice with a path that wraps", 1, "I was unable to create the folder:",
       "Install Path:" + path, "-", "-", {}, true, {}},
      {"the folder-creation notice of two long paths", 1,
       "I am unable to install or update Vantrel. An error occurred while creating new folders. "
       "Make sure you are installing to a directory that you have access to!",
       "Error: File name too long", "Install Location: " + path, "Install Path:" + path + "Aircraft",
       {}, false, {"Error: File name too long", "10/Aircraft"}},
      {"far more than the box holds", 2, std::string(900, 'x'), std::string(900, 'y'), "three",
       "four", {}, false, {"three", "four", "(probe.cpp line 1)"}},
  };
  for (const row_t& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<alert_row> rows =
        MACIBM_alert_rows(c.type, c.l1, c.l2, c.l3, c.l4, "(probe.cpp line 1)", W);
    ASSERT_FALSE(rows.empty());
    if (!c.ys.empty()) {
      ASSERT_EQ(rows.size(), c.ys.size());
      for (size_t i = 0; i < rows.size(); ++i) EXPECT_FLOAT_EQ(rows[i].y, c.ys[i]) << i;
    }
    std::string all;
    bool marked = false;
    for (size_t i = 0; i < rows.size(); ++i) {
      // Inside the panel (10 units from either side), clear of the row above, above the button.
      EXPECT_LE(OGL_measure_string(rows[i].text), W - 20) << rows[i].text;
      if (i) {
        EXPECT_GE(rows[i - 1].y - rows[i].y, 13) << i;
      }
      EXPECT_GE(rows[i].y, 39) << i;
      all += rows[i].text;
      marked = marked || rows[i].text.find("...") != std::string::npos;
    }
    for (const std::string& t : c.shown) {
      bool found = false;
      for (const alert_row& r : rows) found = found || r.text.find(t) != std::string::npos;
      EXPECT_TRUE(found) << t;
    }
    EXPECT_EQ(marked, !c.whole);
    if (c.whole) {
      // Nothing is lost: the rows hold every character but the blanks they broke at.
      std::string want, got;
      for (const std::string* l : {&c.l1, &c.l2, &c.l3, &c.l4})
        for (char ch : *l)
          if (ch != ' ') want += ch;
      if (c.type >= 2)
        for (char ch : std::string("(probe.cpp line 1)"))
          if (ch != ' ') want += ch;
      for (char ch : all)
        if (ch != ' ') got += ch;
      EXPECT_EQ(got, want);
    }
  }
}

// ---- program path ----

TEST(ProgramPath, ExecutableAndItsFolder) {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  ASSERT_GT(n, 0);
  std::string exe(buf, (size_t)n);
  std::string out;
  g_case_sensitive = 0;
  MACIBM_set_app_path(&out, 1);
  EXPECT_EQ(out, exe);
  EXPECT_EQ(g_case_sensitive, 1);
  MACIBM_set_app_path(&out, 0);
  EXPECT_EQ(out, exe.substr(0, exe.rfind('/') + 1));
}

// ---- start-up panel ----

TEST(StartupPanel, BarFraction) {
  float zero = 0, big = 1.5f;
  EXPECT_FLOAT_EQ(MACIBM_show_init_fraction(&zero), 0.02f);
  EXPECT_FLOAT_EQ(MACIBM_show_init_fraction(&big), 1.0f);
  // Without a value the counter advances: 2 %, 2 %, 2 %, then 3 %.
  EXPECT_FLOAT_EQ(MACIBM_show_init_fraction(nullptr), 0.02f);
  EXPECT_FLOAT_EQ(MACIBM_show_init_fraction(nullptr), 0.02f);
  EXPECT_FLOAT_EQ(MACIBM_show_init_fraction(nullptr), 0.02f);
  EXPECT_FLOAT_EQ(MACIBM_show_init_fraction(nullptr), 0.03f);
}

// The UI colours come from single pixels of the interface image, rows counted from the bottom.
TEST(StartupPanel, ColoursFromInterfaceImage) {
  std::vector<unsigned char> img(512 * 512 * 4, 0);
  auto put = [&](int col, int row, int r, int g, int b) {
    unsigned char* p = &img[((size_t)row * 512 + col) * 4];
    p[0] = (unsigned char)r;
    p[1] = (unsigned char)g;
    p[2] = (unsigned char)b;
  };
  put(319, 155, 68, 85, 105);   // 39
  put(319, 147, 100, 100, 100); // 40
  put(319, 123, 200, 200, 200); // 43
  put(395, 115, 226, 226, 226); // 49
  MACIBM_colours_from_interface(img.data(), 512, 512);
  EXPECT_FLOAT_EQ(colr.rgb[39][0], 68 / 255.0f);
  EXPECT_FLOAT_EQ(colr.rgb[39][2], 105 / 255.0f);
  EXPECT_FLOAT_EQ(colr.rgb[49][1], 226 / 255.0f);
  EXPECT_FLOAT_EQ(colr.rgb[44][0], (100 + 200) / 2 / 255.0f);
}

// The input method follows the user's character type, and nothing else of the locale: numbers
// are written and read in the "C" format whatever the environment names.
TEST(KeyboardLocale, OnlyTheCharacterTypeFollowsTheUser) {
  setenv("LC_ALL", "C.UTF-8", 1);
  LIN_use_keyboard_locale();
  EXPECT_STREQ(setlocale(LC_CTYPE, nullptr), "C.UTF-8");
  for (int category : {LC_NUMERIC, LC_COLLATE, LC_MONETARY, LC_TIME, LC_MESSAGES})
    EXPECT_STREQ(setlocale(category, nullptr), "C") << category;
  char text[32];
  snprintf(text, sizeof text, "%.3f", 1.5);
  EXPECT_STREQ(text, "1.500");
  EXPECT_EQ(strtod("2.25", nullptr), 2.25);
  // A locale the system does not have leaves the character type at "C".
  setenv("LC_ALL", "xx_NONE.UTF-8", 1);
  LIN_use_keyboard_locale();
  EXPECT_STREQ(setlocale(LC_CTYPE, nullptr), "C");
  unsetenv("LC_ALL");
  setlocale(LC_CTYPE, "C");
}

}  // namespace

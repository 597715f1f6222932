// The decision boxes on the real window under Xvfb: a screenshot of each box in each wording,
// each button's result by a real click (XTest from a second client connection, sent while the
// box runs its own frames), and the window's close request ending a box as if it were left.
#include <gtest/gtest.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <functional>
#include <string>
#include <thread>

#include "harness/language_scope.h"
#include "../../tools/wizard_driver/app_window.h"
#include "FILE_errors.h"
#include "OGL_font.h"
#include "UTL_translate.h"
#include "cons.h"
#include "dvd_flows.h"
#include "harness/installer_window.h"
#include "harness/test_env.h"
#include "hl_event.h"
#include "hl_init.h"
#include "hl_types.h"
#include "install_state.h"
#include "tman.h"
#include "wizard.h"
#include "sub_wins.h"
#include "wins.h"
#include "xtim.h"

namespace {

const vt_installer_window* g_window = vt_add_installer_window("test_decision_boxes");

std::string shot_dir() {
  std::string d = vt_binary_dir() + "/shots/decision_boxes/";
  vt_mkdirs(d);
  return d;
}

int load(const int& v) { return __atomic_load_n(&v, __ATOMIC_ACQUIRE); }

// Acts on the box from outside while the main thread runs it: waits until sub-window `win` has
// drawn a few frames, optionally saves a screenshot of the window, then does `act` on its own
// connection. The wait is a count of looks, for a box that never opens.
class box_driver {
 public:
  box_driver(int win, std::string shot, std::function<void(Display*, Window)> act)
      : t_([=] { run(win, shot, act); }) {}
  ~box_driver() { t_.join(); }
  bool saw_box = false;

 private:
  void run(int win, const std::string& shot, const std::function<void(Display*, Window)>& act) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    int start = -1;
    for (int i = 0; i < 20000; ++i) {
      if (load(wins.cur_win) == win) {
        if (start < 0) start = load(xtim.frame_count);
        if (load(xtim.frame_count) >= start + 3) {
          saw_box = true;
          break;
        }
      }
      usleep(1000);
    }
    Window w = cons.windows[0];
    if (saw_box && !shot.empty())
      vt_sh("xwd -id " + std::to_string(w) + " -silent -out '" + shot + ".xwd' && convert '" +
            shot + ".xwd' '" + shot + ".png' && rm -f '" + shot + ".xwd'");
    if (saw_box) act(d, w);
    XCloseDisplay(d);
  }
  std::thread t_;
};

// A click on the point (x, y) of the current sub-window, in its UI units (y up).
std::function<void(Display*, Window)> click_at(float x, float y) {
  return [x, y](Display* d, Window w) {
    int px = (int)(wins.swin_x + x), py = wins.pix_dy - (int)(wins.swin_y + y);
    int rx, ry;
    Window child;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), px, py, &rx, &ry, &child);
    XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, 0);
    XTestFakeButtonEvent(d, 1, True, 0);
    XTestFakeButtonEvent(d, 1, False, 0);
    XSync(d, False);
  };
}

const std::string kPath = "/home/pilot/Vantrel 10/Resources/default data/earth_nav.dat";

const int kLanguages[] = {0, 1, 2, 3, 4, 5};  // every row of the language table
const char* const kLanguageCodes[] = {"en", "fr", "de", "ru", "it", "es"};

// A path of about 1,000 bytes under a home folder, through deep folders whose names hold
// accented and Cyrillic letters, ending in the file the box is about.
std::string long_path(const std::string& file) {
  std::string p = "/home/pilot with a rather long name/Flugsimulation/Vantrel 10";
  for (int i = 0; p.size() < 1000; ++i)
    p += "/Ordner " + std::to_string(i) + (i % 3 == 0 ? " Überflüge" : i % 3 == 1 ? " Папка" : " dossier");
  return p + "/" + file;
}

// Every row of a box lies inside its text margins, rows never touch, and the lowest row's
// descent stays clear of the highest button's strip (26 units high).
void expect_rows_above_buttons(const std::vector<alert_row>& rows,
                               const std::vector<decision_button>& buttons, float box_w, float box_h) {
  ASSERT_FALSE(rows.empty());
  float strips = 0;
  for (const decision_button& b : buttons) strips = std::max(strips, b.y + 13);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_LE(OGL_measure_string(rows[i].text), box_w - 40) << rows[i].text;
    EXPECT_LE(rows[i].y, box_h - 40) << "under the title bar: " << rows[i].text;
    EXPECT_GE(rows[i].y - 4, strips) << "into the buttons: " << rows[i].text;
    if (i) {
      EXPECT_GE(rows[i - 1].y - rows[i].y, 13) << rows[i].text;
    }
  }
}
std::string joined(const std::vector<alert_row>& rows) {
  std::string all;
  for (const alert_row& r : rows) all += (all.empty() ? "" : " ") + r.text;
  return all;
}

// Each answer of the modified-file box, in every language and both wordings: the label shown
// whole, inside its button's strip (the strip's rounded ends take 10 units a side), the button
// inside the box, and no two buttons sharing any part of the box.
TEST(DecisionBoxLayout, EveryLabelFitsItsButton) {
  float W = 0, H = 0;
  wins_dialog_size(996, &W, &H, nullptr);
  for (int lang : kLanguages) {
    language l(lang);
    for (int deleting = 0; deleting < 2; ++deleting) {
      SCOPED_TRACE(std::string(kLanguageCodes[lang]) + (deleting ? " deleting" : " installing"));
      std::vector<decision_button> bs = select_alert_buttons(deleting);
      ASSERT_EQ(bs.size(), 5u);
      const std::string english[5] = {
          deleting ? "DELETE THE OLD FILE" : "OVERWRITE THE OLD FILE", "KEEP THE OLD FILE",
          deleting ? "DELETE EVERY OLD FILE IN THIS DIRECTORY"
                   : "OVERWRITE EVERY OLD FILE IN THIS DIRECTORY",
          "KEEP EVERY OLD FILE IN THIS DIRECTORY", "CANCEL THE WHOLE INSTALLATION!"};
      const int results[5] = {1, 2, 4, 5, 3};
      for (int i = 0; i < 5; ++i) {
        const decision_button& b = bs[(size_t)i];
        EXPECT_EQ(b.label, UTL_translate_string(english[i]));
        EXPECT_EQ(b.result, results[i]) << b.label;
        EXPECT_LE(OGL_measure_string(b.label) + 20, b.w) << b.label;
        EXPECT_GE(b.x - b.w / 2, 10) << b.label;
        EXPECT_LE(b.x + b.w / 2, W - 10) << b.label;
        EXPECT_GE(b.y - 13, 0) << b.label;
        for (int j = 0; j < i; ++j) {
          const decision_button& o = bs[(size_t)j];
          bool apart = b.x + b.w / 2 <= o.x - o.w / 2 || o.x + o.w / 2 <= b.x - b.w / 2 ||
                       std::fabs(b.y - o.y) >= 26;
          EXPECT_TRUE(apart) << b.label << " | " << o.label;
        }
      }
      if (lang == 1 || lang == 2) {
        // The words the review saw run together stand in buttons of their own.
        EXPECT_NE(bs[0].label.find(lang == 2 ? "DATEI" : "FICHIER"), std::string::npos);
      }
    }
  }
}

// The modified-file box's texts with a short path, a 1,000-byte one and a file name of 255
// bytes: above the buttons, the question whole, the path on one row ending in its file name.
TEST(DecisionBoxLayout, PathRowsStayAboveTheButtons) {
  float W = 0, H = 0;
  wins_dialog_size(996, &W, &H, nullptr);
  const std::string huge_name = std::string(251, 'n') + ".dat";
  struct { std::string path, tail; } paths[] = {
      {kPath, kPath},
      {long_path("earth_nav.dat"), "/earth_nav.dat"},
      {long_path(huge_name), "nnnn.dat"},
  };
  for (int lang : kLanguages) {
    language l(lang);
    for (int deleting = 0; deleting < 2; ++deleting)
      for (const auto& p : paths) {
        SCOPED_TRACE(std::string(kLanguageCodes[lang]) + (deleting ? " deleting " : " installing ") +
                     std::to_string(p.path.size()));
        std::vector<alert_row> rows = select_alert_rows(p.path, deleting);
        expect_rows_above_buttons(rows, select_alert_buttons(deleting), W, H);
        ASSERT_GE(rows.size(), 3u);
        EXPECT_EQ(rows[0].text, UTL_translate_string(deleting ? "I am about to DELETE:"
                                                              : "I am about to install:"));
        const std::string& shown = rows[1].text;
        EXPECT_TRUE(shown.size() >= p.tail.size() &&
                    shown.compare(shown.size() - p.tail.size(), p.tail.size(), p.tail) == 0)
            << shown;
        EXPECT_EQ(shown.find("...") != std::string::npos, p.path != kPath) << shown;
        std::vector<alert_row> question(rows.begin() + 2, rows.end());
        EXPECT_EQ(joined(question),
                  UTL_translate_string(
                      deleting ? "because we no longer use this file, but it appears you have "
                                 "modified it. What to do?"
                               : "but it appears you have modified this file. What to do?"));
      }
  }
}

// The per-file error question of each flow in every language, with a 1,000-byte destination
// and the sentence about skipping the same cause: above its buttons, its heading whole, the
// failed file's name and the error shown, its labels inside their buttons and the texts after
// them right of the buttons.
TEST(DecisionBoxLayout, ErrorQuestionStaysAboveItsButtons) {
  float W = 0, H = 0;
  wins_dialog_size(997, &W, &H, nullptr);
  const std::string dest = long_path("naca2412.afl");
  for (int lang : kLanguages) {
    language l(lang);
    for (dvd_flow_t flow : {dvd_flow_install, dvd_flow_repair, dvd_flow_scenery}) {
      SCOPED_TRACE(std::string(kLanguageCodes[lang]) + " flow " + std::to_string((int)flow));
      dvd_flow_texts t = dvd_texts(flow);
      const std::string reason = "I was unable to copy the file /media/dvd/Vantrel/Airfoils/"
                                 "naca2412.afl.zip to " + dest + " (" + error_str(EIO) + ")";
      const std::string message =
          t.error_heading + "\n\n" + reason + "\n\n" + t.error_detail + "\n\n" +
          UTL_translate_string("If you continue, every other file that fails for the same reason "
                               "will be skipped and listed in the log.");
      std::vector<decision_button> bs = abort_alert_buttons(t.stop_label, t.go_label);
      ASSERT_EQ(bs.size(), 2u);
      std::vector<alert_row> rows = abort_alert_rows(message);
      expect_rows_above_buttons(rows, bs, W, H);
      EXPECT_EQ(rows[0].text, t.error_heading);
      const std::string tail = "/naca2412.afl (" + error_str(EIO) + ")";
      bool named = false;
      for (const alert_row& r : rows)
        named = named || (r.text.size() >= tail.size() &&
                          r.text.compare(r.text.size() - tail.size(), tail.size(), tail) == 0);
      EXPECT_TRUE(named) << joined(rows);
      EXPECT_NE(joined(rows).find("..."), std::string::npos);
      EXPECT_EQ(bs[0].result, abort_first);
      EXPECT_EQ(bs[1].result, abort_second);
      for (const decision_button& b : bs) {
        EXPECT_LE(OGL_measure_string(b.label) + 20, b.w) << b.label;
        EXPECT_GE(b.x - b.w / 2, 10);
      }
      EXPECT_LE(std::fabs(bs[0].y - bs[1].y), 26) << "one above the other";
    }
  }
}

// A message that fits is shown whole, line by line, in its own rows.
TEST(DecisionBoxLayout, ShortQuestionShownWhole) {
  std::vector<alert_row> rows = abort_alert_rows("Stop?\n\nThe repair is not finished.");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].text, "Stop?");
  EXPECT_EQ(rows[1].text, "The repair is not finished.");
}

// Every button of the modified-file box in both wordings and four languages, each pressed for
// real where the layout places it, with a long path; the first press of each wording leaves a
// screenshot of the box.
TEST(DecisionBoxes, SelectAlertButtons) {
  const std::string path = long_path("earth_nav.dat");
  for (int lang : {0, 2, 1, 3}) {
    language l(lang);
    for (int deleting = 0; deleting < 2; ++deleting)
      for (const decision_button& b : select_alert_buttons(deleting)) {
        SCOPED_TRACE(std::string(kLanguageCodes[lang]) + " " + std::to_string(deleting) + " " + b.label);
        std::string shot = b.result == 1 ? shot_dir() + (deleting ? "select_delete_" : "select_install_") +
                                               kLanguageCodes[lang]
                                         : "";
        int r;
        {
          box_driver drive(996, shot, click_at(b.x, b.y));
          r = select_alert(path, deleting);
        }
        EXPECT_EQ(r, b.result);
        EXPECT_EQ(wins.cur_win, 0) << "a button returns to the main screen";
      }
  }
}

TEST(DecisionBoxes, AbortAlertButtons) {
  struct { float x, y; int result; } buttons[] = {{96, 56, 1}, {96, 31, 0}};
  for (const auto& b : buttons) {
    int r;
    {
      box_driver drive(997, b.result == 1 ? shot_dir() + "abort" : "", click_at(b.x, b.y));
      r = abort_alert(
          "Are you sure you want to cancel the installation?  This will delete the partially "
          "installed copy of Vantrel 9.",
          "Cancel", "the installation and delete partial installation.", "Continue",
          "the installation process.");
    }
    EXPECT_EQ(r, b.result);
    EXPECT_EQ(wins.cur_win, 0);
  }
}

// A press outside every button answers nothing; the window's close request then ends either
// box as if it had been left (3), back on the main screen, so the program can end.
TEST(DecisionBoxes, CloseRequestEndsTheBox) {
  auto miss_then_close = [](Display* d, Window w) {
    click_at(400, 120)(d, w);
    send_close_request(d, w);
  };
  {
    box_driver drive(996, "", miss_then_close);
    EXPECT_EQ(select_alert(kPath, 0), 3);
  }
  EXPECT_EQ(app_done, 1);
  EXPECT_EQ(wins.cur_win, 0);
  app_done = 0;
  {
    box_driver drive(997, "", send_close_request);
    EXPECT_EQ(abort_alert("Stop?", "Stop", "the repair.", "Continue", "the repair."), abort_left);
  }
  EXPECT_EQ(app_done, 1);
  EXPECT_EQ(wins.cur_win, 0);
  app_done = 0;
}

}  // namespace

// The open and save dialog, a number field and the key-binding editor under Xvfb, in this
// process, driven by real X input: XTest from a second connection for the pointer, xdotool for
// keys and typed text. The dialogs and the editor run their own frame loops; the test acts from
// their pass hooks one step at a time (a step sends its input once, then waits a bounded number
// of passes for its condition). Screenshots go to the build folder.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OGL_draw.h"
#include "butn.h"
#include "butn_file.h"
#include "butn_focus.h"
#include "butn_number.h"
#include "cmnd.h"
#include "cons.h"
#include "harness/test_env.h"
#include "hl_event.h"
#include "hl_init.h"
#include "hl_types.h"
#include "keys.h"
#include "mbar.h"
#include "wins.h"
#include "xtim.h"
#include "x_test_helpers.h"

extern char** environ;

// This screen draws itself inside its own loops; the installer's wizard (which needs the
// picture-button sheet that the program's main loads) takes no part in these frames.
void APP_update() {}

namespace {

vt_temp_dir* g_home = nullptr;
vt_temp_dir* g_tree = nullptr;
Display* g_input = nullptr;  // the test's own connection, sending real pointer input

class ScreenEnv : public ::testing::Environment {
 public:
  void SetUp() override {
    g_home = new vt_temp_dir("home");
    vt_set_home(g_home->path);
    const char* argv[] = {"test_file_dialogs_screen", "--lang=en"};
    MACIBM_init(2, argv);
    MACIBM_event_proc();
    g_input = XOpenDisplay(nullptr);
    ASSERT_NE(g_input, nullptr);
    XSetInputFocus(g_input, cons.windows[0], RevertToParent, CurrentTime);
    XSync(g_input, False);

    // The program's folder: the dialogs list paths relative to the working folder.
    g_tree = new vt_temp_dir("tree");
    const std::string t = g_tree->path;
    for (const char* d : {"alpha", "alpha/deep-one", "Output", "Output/situations", "zeta"})
      ASSERT_TRUE(vt_mkdirs(t + d));
    vt_write_file(t + "readme.txt", "not a flight plan");
    vt_write_file(t + "alpha/inner.txt", "x");
    vt_write_file(t + "alpha/deep-one/notes.txt", "x");
    vt_write_file(t + "alpha/deep-one/other.fdr", "I\n1\nNAME,other\n");
    vt_write_file(t + "alpha/deep-one/target.fdr",
                  "I\n1\nNAME,target\nCOMM,Scenic tour over the lake district\n");
    ASSERT_EQ(chdir(t.c_str()), 0);
  }
};
const auto* env = ::testing::AddGlobalTestEnvironment(new ScreenEnv);

// The root position of a point in the current sub-window (its scale included).
void ui_to_root(float ux, float uy, int* rx, int* ry) {
  float s = wins.pix_scale > 0 ? wins.pix_scale : 1;
  int px = (int)((wins.swin_x + ux) * s);
  int py = wins.pix_dy - (int)((wins.swin_y + uy) * s);
  Window child;
  XTranslateCoordinates(g_input, cons.windows[0], DefaultRootWindow(g_input), px, py, rx, ry,
                        &child);
}

void click_ui(float ux, float uy) {
  int rx, ry;
  ui_to_root(ux, uy, &rx, &ry);
  XTestFakeMotionEvent(g_input, DefaultScreen(g_input), rx, ry, 0);
  XTestFakeButtonEvent(g_input, 1, True, 0);
  XTestFakeButtonEvent(g_input, 1, False, 0);
  XSync(g_input, False);
}

// ---- A script of steps run from a dialog's pass hook ------------------------------------------

struct step {
  std::string name;
  std::function<void()> act;
  std::function<bool()> done;
};

struct script {
  std::vector<step> steps;
  size_t at = 0;
  bool started = false;
  int passes = 0;
  std::string failed;  // the step that did not reach its condition
  xdo* tool = nullptr;
  float mark = 0;

  // One pass of the dialog: wait for xdotool, act once, then wait for the step's condition.
  // A step that never gets there (about five seconds) fails and leaves the dialog.
  void pass() {
    if (tool && tool->running()) return;
    if (at >= steps.size()) {
      if (++passes > 300) {
        if (failed.empty()) failed = "the dialog stayed open";
        wins.start_win(0);
      }
      return;
    }
    if (!started) {
      started = true;
      passes = 0;
      steps[at].act();
      return;
    }
    if (steps[at].done()) {
      ++at;
      started = false;
      return;
    }
    if (++passes > 300) {
      failed = steps[at].name;
      at = steps.size();
      passes = 301;
      screenshot(g_home->path, "failed_" + std::to_string(getpid()));
      wins.start_win(0);
    }
  }
  void run_tool(std::vector<std::string> args) {
    delete tool;
    tool = new xdo(args);
  }
  ~script() { delete tool; }
  // Steps of common kinds.
  step key(const std::string& k, std::function<bool()> done) {
    return {"key " + k, [this, k] { run_tool({"key", "--delay", "30", k}); }, done};
  }
  step type(const std::string& text, std::function<bool()> done) {
    return {"type " + text, [this, text] { run_tool({"type", "--delay", "30", text}); }, done};
  }
  step pause(float seconds) {
    return {"pause", [this] { mark = xtim.run_time; },
            [this, seconds] { return xtim.run_time - mark > seconds; }};
  }
  step shot(const std::string& name) {
    return {"screenshot " + name, [] {}, [name] {
              screenshot(g_home->path, name);
              return true;
            }};
  }
};

// What the dialog showed in its last pass.
struct seen_t {
  std::string work, file_name, comment;
  std::vector<std::string> names;
  int selected = -1, scroll = 0, level = -1, passes = 0;
} seen;
script* g_script = nullptr;

void dialog_hook(const opensave_pass_t& p) {
  seen.work = p.work;
  seen.names = p.names;
  seen.selected = p.selected;
  seen.scroll = p.scroll;
  seen.file_name = p.file_name;
  seen.level = p.level;
  seen.comment = p.comment;
  ++seen.passes;
  if (g_script) g_script->pass();
}

int index_of(const std::string& name) {
  for (size_t i = 0; i < seen.names.size(); ++i)
    if (seen.names[i] == name) return (int)i;
  return -1;
}
// The y of the list row that shows item k: the list puts its centre row at y 180.
float row_y(int k) { return 180.0f - 10.0f * (float)(k - seen.scroll); }

bool popup_is_open() { return mbar.open_menu == mbar_class::popup_slot; }

int run_dialog(script& sc, int kind, int type, std::string* path) {
  seen = seen_t();
  g_script = &sc;
  opensave_pass_hook = dialog_hook;
  int r = BTN_opensave(kind, type, path);
  opensave_pass_hook = nullptr;
  g_script = nullptr;
  return r;
}

// A double-click on a row: a first press after a quiet spell, the second in the frame after the
// first was seen. A loaded machine can make the second one come too late (a single click); the
// pair is then tried again.
void add_double_click(script& sc, const std::string& name, std::function<bool()> done) {
  auto state = std::make_shared<int>(0);
  auto mark = std::make_shared<float>(0.0f);
  sc.steps.push_back({"double-click on " + name,
                      [state, mark] {
                        *state = 0;
                        *mark = xtim.run_time;
                      },
                      [state, mark, name, done] {
                        if (done()) return true;
                        const float now = xtim.run_time;
                        if (*state == 0 && now - *mark > 0.3f) {
                          click_ui(100, row_y(index_of(name)));
                          *state = 1;
                        } else if (*state == 1 && seen.selected == index_of(name)) {
                          click_ui(100, row_y(index_of(name)));
                          *state = 2;
                          *mark = now;
                        } else if (*state == 2 && now - *mark > 0.5f) {
                          *state = 0;
                          *mark = now;
                        }
                        return false;
                      }});
}

TEST(FileDialogsScreen, OpenDialogWalksClimbsAndPicks) {
  wins.start_win(0);
  script sc;
  auto in = [](const std::string& w) { return [w] { return seen.work == w; }; };
  sc.steps.push_back({"opens in the program's folder, folders and flight plans listed", [] {},
                      [] {
                        return seen.work.empty() &&
                               seen.names == std::vector<std::string>{"alpha", "Output", "zeta"} &&
                               seen.selected == 1;
                      }});
  // The centre row starts at half the listing (1) and follows the list's clamp.
  add_double_click(sc, "alpha", in("alpha/"));
  sc.steps.push_back({"entering selects the middle row", [] {},
                      [] { return seen.names.size() == 1 && seen.selected == 0; }});
  sc.steps.push_back(sc.key("BackSpace", in("")));
  sc.steps.push_back({"climbing selects the middle row", [] {}, [] { return seen.selected == 1; }});
  add_double_click(sc, "alpha", in("alpha/"));
  add_double_click(sc, "deep-one", in("alpha/deep-one/"));
  sc.steps.push_back({"the highlighted flight plan's comment", [] {}, [] {
                        return seen.names == std::vector<std::string>{"other.fdr", "target.fdr"} &&
                               seen.comment == "Scenic tour over the lake district";
                      }});
  sc.steps.push_back(sc.shot("open_dialog"));
  // The level pop-up: its items are the program's folder and each level; item 0 climbs home.
  sc.steps.push_back(sc.pause(0.3f));
  sc.steps.push_back({"open the level pop-up", [] { click_ui(160, 437); }, popup_is_open});
  sc.steps.push_back(sc.shot("open_dialog_levels"));
  sc.steps.push_back({"the pop-up names the levels, the dash shown as a blank", [] {}, [] {
                        auto& items = mbar.menus[mbar_class::popup_slot].items;
                        return items.size() == 3 && items[0].text == "Kestrow folder" &&
                               items[2].text == "deep one" && seen.level == 2;
                      }});
  sc.steps.push_back({"choose the program's folder",
                      [] {
                        const auto& b = mbar.menus[mbar_class::popup_slot].items[0].box;
                        click_ui((b.left + b.right) / 2.0f, (b.bottom + b.top) / 2.0f);
                      },
                      [] { return seen.work.empty() && seen.level == 0; }});
  add_double_click(sc, "alpha", in("alpha/"));
  add_double_click(sc, "deep-one", in("alpha/deep-one/"));
  sc.steps.push_back(sc.pause(0.3f));
  sc.steps.push_back({"a click selects the first plan", [] { click_ui(100, row_y(0)); },
                      [] { return seen.selected == 0 && seen.comment.empty(); }});
  sc.steps.push_back(sc.key("Down", [] { return seen.selected == 1; }));
  sc.steps.push_back(sc.key("Return", [] { return false; }));  // returns the picked file

  std::string path;
  int r = run_dialog(sc, 998, 8, &path);
  EXPECT_EQ(sc.failed, "");
  EXPECT_EQ(r, 1);
  EXPECT_EQ(path, "alpha/deep-one/target.fdr");
  EXPECT_EQ(wins.cur_win, 0) << "the caller's sub-window is current again";
}

TEST(FileDialogsScreen, SaveDialogAppendsTheExtension) {
  wins.start_win(0);
  script sc;
  sc.steps.push_back({"starts in the situations folder", [] {},
                      [] { return seen.work == "Output/situations/"; }});
  sc.steps.push_back(sc.type("my-flight.txt", [] { return seen.file_name == "my-flight.txt"; }));
  sc.steps.push_back(sc.shot("save_dialog"));
  sc.steps.push_back(sc.key("Return", [] { return false; }));
  std::string path;
  int r = run_dialog(sc, 999, 9, &path);
  EXPECT_EQ(sc.failed, "");
  EXPECT_EQ(r, 1);
  EXPECT_EQ(path, "Output/situations/my-flight.SIT");

  // Save with an empty name does nothing; Cancel then returns 0 and leaves the path.
  script empty;
  empty.steps.push_back({"Save without a name", [] { click_ui(282, 18); }, [] {
                           return seen.passes > 10 && wins.cur_win == 999;
                         }});
  empty.steps.push_back({"Cancel", [] { click_ui(33, 18); }, [] { return false; }});
  path = "Output/situations/old.SIT";
  r = run_dialog(empty, 999, 9, &path);
  EXPECT_EQ(empty.failed, "");
  EXPECT_EQ(r, 0);
  EXPECT_EQ(path, "Output/situations/old.SIT");
}

TEST(FileDialogsScreen, EscapeAndCancelLeaveThePath) {
  wins.start_win(0);
  script esc;
  esc.steps.push_back({"starts in the path's folder", [] {}, [] { return seen.work == "alpha/"; }});
  esc.steps.push_back(esc.key("Escape", [] { return false; }));
  std::string path = "alpha/inner.txt";
  EXPECT_EQ(run_dialog(esc, 998, 0, &path), 0);
  EXPECT_EQ(esc.failed, "");
  EXPECT_EQ(path, "alpha/inner.txt");
  EXPECT_EQ(wins.cur_win, 0);

  script cancel;
  cancel.steps.push_back({"Cancel", [] { click_ui(33, 18); }, [] { return false; }});
  EXPECT_EQ(run_dialog(cancel, 998, 0, &path), 0);
  EXPECT_EQ(cancel.failed, "");
  EXPECT_EQ(path, "alpha/inner.txt");
}

// ---- A number field on a test screen -----------------------------------------------------------

TEST(FileDialogsScreen, NumberFieldTakesDigitsArrowsAndTheMouse) {
  // A dialog sub-window as the test screen: Return and Escape stay with it.
  wins.start_win(997);
  float v = 12.5f;
  char code[5] = "AB1-";
  int changes = 0;
  auto frame = [&] {
    OGL_plot_back_col();
    BTN_fillwin(1, 24);
    changes += BTN_flt_range(200, 100, &v, 4, 1, -999, 999, "Altitude|ft{Feet above the field", 0);
    BTN_chars(450, 100, code, 4, "Code");
    MACIBM_event_proc();
  };
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) frame();
  };
  auto drive = [&](std::vector<std::string> args) {
    xdo x(args);
    ASSERT_GE(x.pid, 0);
    for (int i = 0; i < 600 && x.running(); ++i) frame();
    frames(4);
  };
  frames(3);
  click_ui(224, 103);  // cell 2 takes the focus and becomes hot
  frames(4);
  EXPECT_EQ(focus_id, 200 * 8192 + 100);
  EXPECT_EQ(BTN_number_hot_digit, 2);
  drive({"key", "--delay", "30", "Up"});
  EXPECT_FLOAT_EQ(v, 13.5f);
  drive({"type", "--delay", "30", "7"});
  EXPECT_FLOAT_EQ(v, 17.5f);
  EXPECT_EQ(BTN_number_hot_digit, 3);
  drive({"key", "--delay", "30", "Left", "Left", "Left", "KP_4", "minus"});
  EXPECT_FLOAT_EQ(v, -417.5f);
  // Letters are not the field's.
  drive({"type", "--delay", "30", "x"});
  EXPECT_FLOAT_EQ(v, -417.5f);
  // The upper arrow over the first cell adds 100.
  click_ui(205, 115);
  frames(4);
  EXPECT_FLOAT_EQ(v, -317.5f);
  // The character field: a click on cell 0, typed letters stored upper-case.
  click_ui(452, 103);
  frames(4);
  drive({"type", "--delay", "30", "zq"});
  EXPECT_STREQ(code, "ZQ1-");
  screenshot(g_home->path, "number_fields");
  EXPECT_GT(changes, 0);
  wins.start_win(0);
}

// ---- The key-binding editor -------------------------------------------------------------------

script* g_editor_script = nullptr;
void editor_hook() {
  if (g_editor_script) g_editor_script->pass();
}

int binding_of(const char* path) {
  int c = cmnd.get_cmnd_by_name(path);
  for (size_t i = 0; i < keys.bindings.size(); ++i)
    if (keys.bindings[i].cmnd == c) return (int)i;
  return -1;
}

TEST(FileDialogsScreen, EditorAssignsAPressedKey) {
  wins.start_win(0);
  key_edit = -1;
  k_cen = 0;
  const int e = binding_of("sim/general/rot_right");
  ASSERT_GE(e, 0);
  const int fast = binding_of("sim/general/rot_up_fast");
  script sc;
  sc.steps.push_back({"the editor's window", [] {}, [] { return wins.cur_win == keys_window_id; }});
  sc.steps.push_back({"select rot_right", [e] { click_ui(78, 689.0f - 20 * e); },
                      [e] { return key_edit == e; }});
  sc.steps.push_back(sc.key("shift+r", [e] {
    return keys.bindings[e].vkey == ZORB_VK_R && keys.bindings[e].flags == 1;
  }));
  sc.steps.push_back({"Shift+R left rot_up_fast", [] {},
                      [fast] { return keys.bindings[fast].vkey == 0; }});
  sc.steps.push_back(sc.shot("key_editor"));
  // The path picker opens the open dialog on the command tree; a double-click on a command
  // picks it for the binding.
  seen = seen_t();
  sc.steps.push_back({"the path picker's icon", [] { click_ui(573, 732); },
                      [] { return wins.cur_win == 998 && seen.work == "sim/general/"; }});
  sc.steps.push_back(sc.shot("key_editor_commands"));
  add_double_click(sc, "down", [] { return wins.cur_win == keys_window_id; });
  sc.steps.push_back({"the binding's command", [] {},
                      [e] { return keys.bindings[e].cmnd == cmnd.get_cmnd_by_name("sim/general/down"); }});
  // Escape that no widget takes closes the editor's window.
  sc.steps.push_back(sc.key("Escape", [] { return false; }));

  g_editor_script = &sc;
  g_script = &sc;  // the nested dialog's passes drive the same script
  opensave_pass_hook = dialog_hook;
  keys_window_pass_hook = editor_hook;
  keys_edit_window(0);
  keys_window_pass_hook = nullptr;
  opensave_pass_hook = nullptr;
  g_editor_script = nullptr;
  g_script = nullptr;
  EXPECT_EQ(sc.failed, "");
  EXPECT_EQ(wins.cur_win, 0);
  EXPECT_EQ(wins.pix_scale, 1.0f) << "the window's own scale is back";
  EXPECT_EQ(keys.key_bound_to(ZORB_VK_R, 1), cmnd.get_cmnd_by_name("sim/general/down"));
}

}  // namespace

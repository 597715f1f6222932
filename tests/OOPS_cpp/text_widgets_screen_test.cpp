// The text field and the folder chooser under Xvfb, in this process, driven by real X input:
// xdotool for typed text and keys, XTest from a second connection for the pointer. A test
// screen of three fields shows typing, selecting, Home, End, Delete, Backspace, the byte limits
// and Tab; the chooser runs on a temporary tree and is driven pass by pass from its test hook.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <functional>
#include <string>
#include <vector>

#include "OGL_draw.h"
#include "PlatformUtils.h"
#include "butn.h"
#include "butn_focus.h"
#include "butn_list.h"
#include "butn_text.h"
#include "cons.h"
#include "harness/test_env.h"
#include "hl_consts.h"
#include "hl_event.h"
#include "install_state.h"
#include "tman.h"
#include "hl_init.h"
#include "hl_types.h"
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
Display* g_input = nullptr;  // the test's own connection, sending real pointer input

class ScreenEnv : public ::testing::Environment {
 public:
  void SetUp() override {
    g_home = new vt_temp_dir("home");
    vt_set_home(g_home->path);
    const char* argv[] = {"test_text_widgets_screen", "--lang=en"};
    MACIBM_init(2, argv);
    // Frames of the main screen also draw the wizard, from the language's picture sheet; with no
    // disc scanned its welcome step only waits for one.
    tman.load_texture(tex_fail_quit, 362, 0x48242, tex_load_now, installer_button_sheet(0));
    install_name = no_install_name;
    MACIBM_event_proc();
    g_input = XOpenDisplay(nullptr);
    ASSERT_NE(g_input, nullptr);
    XSetInputFocus(g_input, cons.windows[0], RevertToParent, CurrentTime);
    XSync(g_input, False);
    add_letters(g_input, {{XK_udiaeresis, XK_Udiaeresis},
                          {XK_eacute, XK_Eacute},
                          {XK_Cyrillic_zhe, XK_Cyrillic_ZHE}});
  }
};
const auto* env = ::testing::AddGlobalTestEnvironment(new ScreenEnv);

// The window pixel of a point in the current sub-window, as a root position.
void ui_to_root(float ux, float uy, int* rx, int* ry) {
  int px = (int)(wins.swin_x + ux);
  int py = wins.pix_dy - (int)(wins.swin_y + uy);
  Window child;
  XTranslateCoordinates(g_input, cons.windows[0], DefaultRootWindow(g_input), px, py, rx, ry,
                        &child);
}

void move_ui(float ux, float uy) {
  int rx, ry;
  ui_to_root(ux, uy, &rx, &ry);
  XTestFakeMotionEvent(g_input, DefaultScreen(g_input), rx, ry, 0);
  XSync(g_input, False);
}

void click_ui(float ux, float uy) {
  move_ui(ux, uy);
  XTestFakeButtonEvent(g_input, 1, True, 0);
  XTestFakeButtonEvent(g_input, 1, False, 0);
  XSync(g_input, False);
}

// Both clicks of a double-click sent at once: the X server stamps the two presses together, and
// the program judges a double-click by those times however late its frames take them.
void double_click_ui(float ux, float uy) {
  move_ui(ux, uy);
  for (int i = 0; i < 2; ++i) {
    XTestFakeButtonEvent(g_input, 1, True, 0);
    XTestFakeButtonEvent(g_input, 1, False, 0);
  }
  XSync(g_input, False);
}

// ---- The text field test screen -------------------------------------------------------------

struct TextScreen {
  std::string a, b = "abcdefgh";  // longer than its field's limit
  char buf[12] = "";
  int edits_a = 0, returns = 0, escapes = 0;

  void frame() {
    OGL_plot_back_col();
    BTN_fillwin(1, 24);
    edits_a += BTN_enterstring(120, 150, &a, 64, "Name|right{Tip of the name field", 300, 0);
    BTN_enterstring(120, 110, &b, 5, "Short", 100, 0);
    BTN_enterstring(120, 70, buf, 40, "Buffer", 200, 0);
    MACIBM_event_proc();
    returns += return_hit;
    escapes += escape_hit;
  }
  // Runs xdotool with args beside the frames, then a few frames more for the queued keys.
  void drive(const std::vector<std::string>& args) {
    xdo x(args);
    ASSERT_GE(x.pid, 0) << "xdotool";
    for (int i = 0; i < 600 && x.running(); ++i) frame();
    for (int i = 0; i < 4; ++i) frame();
  }
  void type(const std::string& text) { drive({"type", "--delay", "30", text}); }
  void keys(std::vector<std::string> k) {
    k.insert(k.begin(), {"key", "--delay", "30"});
    drive(k);
  }
  void click(float x, float y) {
    click_ui(x, y);
    for (int i = 0; i < 4; ++i) frame();
  }
};

TEST(TextWidgetsScreen, TypingAndEditingInTextFields) {
  // A dialog sub-window (700 x 206) as the test screen: Return and Escape that no widget takes
  // stay with the dialog instead of closing it.
  wins.start_win(997);
  TextScreen s;
  for (int i = 0; i < 3; ++i) s.frame();

  EXPECT_EQ(s.b, "abcdefgh") << "a caller's text keeps its length until the first edit";
  s.click(125, 153);
  s.type("hello world");
  EXPECT_EQ(s.a, "hello world");
  EXPECT_GT(s.edits_a, 0);

  // Shift+Right selects from Home; a letter replaces the selection.
  s.keys({"Home", "shift+Right", "shift+Right", "shift+Right", "shift+Right", "shift+Right"});
  s.type("J");
  EXPECT_EQ(s.a, "J world");
  s.keys({"End", "BackSpace", "BackSpace", "Home", "Delete"});
  EXPECT_EQ(s.a, " wor");

  // Moving the caret is no edit; keys without text put no stray letters into the text.
  int edits = s.edits_a;
  s.keys({"Left", "Right", "Up", "Down", "F1", "Prior", "Next", "Insert", "F5"});
  EXPECT_EQ(s.a, " wor");
  EXPECT_EQ(s.edits_a, edits);
  // Return and Escape are not the field's: they reach the frame.
  s.keys({"Return", "Escape"});
  EXPECT_EQ(s.a, " wor");
  EXPECT_EQ(s.returns, 1);
  EXPECT_EQ(s.escapes, 1);

  // Non-ASCII text enters as UTF-8; one Backspace removes a whole character.
  s.keys({"End"});
  s.type("\xD0\x96\xC3\xA9");
  EXPECT_EQ(s.a, " wor\xD0\x96\xC3\xA9");
  s.keys({"BackSpace"});
  EXPECT_EQ(s.a, " wor\xD0\x96");

  // Tab into the next field selects all of it; its 5-byte limit holds.
  s.keys({"Tab"});
  s.type("abcdefg");
  EXPECT_EQ(s.b, "abcde");
  // The limit never splits a character: a third "é" (6 bytes) is cut back to two.
  s.keys({"Home", "shift+End"});
  s.type("\xC3\xA9\xC3\xA9\xC3\xA9");
  EXPECT_EQ(s.b, "\xC3\xA9\xC3\xA9");

  // The buffer field is bounded by its buffer (11 bytes and the zero) below the asked 40.
  s.keys({"Tab"});
  s.type("0123456789abcdef");
  EXPECT_STREQ(s.buf, "0123456789a");

  // Shift+Tab back: the whole text is selected again and a letter replaces it.
  s.keys({"shift+Tab"});
  s.type("Q");
  EXPECT_EQ(s.b, "Q");

  // A click right of the first field's text puts the caret at its end, without selecting.
  s.click(400, 153);
  s.type("!");
  EXPECT_EQ(s.a, " wor\xD0\x96!");
  screenshot(g_home->path, "text_fields");

  // Control+C is no edit; Control+X deletes the selection (this platform keeps no clipboard),
  // and does nothing without one.
  s.keys({"Home", "shift+Right", "ctrl+c"});
  EXPECT_EQ(s.a, " wor\xD0\x96!");
  edits = s.edits_a;
  s.keys({"ctrl+x"});
  EXPECT_EQ(s.a, "wor\xD0\x96!");
  EXPECT_EQ(s.edits_a, edits + 1);
  s.keys({"ctrl+x", "ctrl+v"});
  EXPECT_EQ(s.a, "wor\xD0\x96!");
  EXPECT_EQ(s.edits_a, edits + 1);
  wins.start_win(0);
}

// ---- The folder chooser ----------------------------------------------------------------------

// The chooser runs its own frames; the test acts from its pass hook, one step at a time: a step
// sends its input once, then waits (a bounded number of passes) until its condition holds.
struct step {
  const char* name;
  std::function<void(const chooser_pass_t&)> act;
  std::function<bool(const chooser_pass_t&)> done;
};

struct ChooserScript {
  std::vector<step> steps;
  size_t at = 0;
  bool started = false;
  int passes = 0;
  std::string failed;  // the step that did not reach its condition
  xdo* tool = nullptr;
  float mark = 0;  // clock time at the start of a pause

  void pass(const chooser_pass_t& p) {
    if (tool && tool->running()) return;
    if (at >= steps.size()) {
      if (++passes > 300) {  // the script ended without closing the dialog
        if (failed.empty()) failed = "the dialog stayed open";
        wins.start_win(0);
      }
      return;
    }
    if (!started) {
      started = true;
      passes = 0;
      steps[at].act(p);
      return;
    }
    if (steps[at].done(p)) {
      ++at;
      started = false;
      return;
    }
    if (++passes > 300) {  // about five seconds of frames
      failed = std::string(steps[at].name) + " (in " + p.folder + ", selected " +
               std::to_string(p.selected) + ", name \"" + p.name_text + "\", type-ahead \"" +
               type_ahead + "\")";
      at = steps.size();
      passes = 301;
      screenshot(g_home->path, "folder_chooser_failed");
      wins.start_win(0);  // leaves the dialog
    }
  }
  void run_tool(std::vector<std::string> args) {
    delete tool;
    tool = new xdo(args);
  }
  ~ChooserScript() { delete tool; }
};

ChooserScript* g_script = nullptr;
void script_hook(const chooser_pass_t& p) { g_script->pass(p); }

// The level pop-up of the menu layer: open, and where its row k lies.
bool popup_is_open() { return mbar.open_menu == mbar_class::popup_slot; }
void popup_row_point(int k, float* x, float* y) {
  const mbar_class::box_t& b = mbar.menus[mbar_class::popup_slot].items[(size_t)k].box;
  *x = (b.left + b.right) / 2.0f;
  *y = (b.bottom + b.top) / 2.0f;
}

// The y of the row that shows item k.
float row_y(const chooser_pass_t& p, int k) { return 180.0f - 10.0f * (float)(k - p.centre_row); }
int index_of(const chooser_pass_t& p, const std::string& name) {
  for (size_t i = 0; i < p.names.size(); ++i)
    if (p.names[i] == name) return (int)i;
  return -1;
}

// Opens the level pop-up, then picks the level whose folder is `folder`.
void add_level_pick(ChooserScript& sc, const std::string& folder) {
  sc.steps.push_back({"pause", [&sc](const chooser_pass_t&) { sc.mark = xtim.run_time; },
                      [&sc](const chooser_pass_t&) { return xtim.run_time - sc.mark > 0.3f; }});
  sc.steps.push_back({"open the level pop-up", [](const chooser_pass_t&) { click_ui(290, 441); },
                      [](const chooser_pass_t&) { return popup_is_open(); }});
  sc.steps.push_back({"pick a level", [folder](const chooser_pass_t& p) {
                        chooser_levels_t lv = chooser_levels(p.folder);
                        int k = chooser_current_level(lv, folder);
                        float x, y;
                        popup_row_point(k, &x, &y);
                        click_ui(x, y);
                      },
                      [folder](const chooser_pass_t& p) { return p.folder == folder; }});
}

}  // namespace

TEST(TextWidgetsScreen, FolderChooser) {
  vt_temp_dir tree("chooser");
  const std::string root = tree.path;
  for (const char* d : {"Zeta", "alpha", "Beta", "delta-files", "\xC3\x9C" "bung", ".hidden"})
    ASSERT_EQ(mkdir((root + d).c_str(), 0755), 0) << d;
  ASSERT_TRUE(vt_write_file(root + "readme.txt", "not a folder"));
  // Sorted without regard to case; UTF-8 lead bytes sort before ASCII; hidden names and files
  // are not listed.
  const std::vector<std::string> sorted = {"\xC3\x9C" "bung", "alpha", "Beta", "delta-files",
                                           "Zeta"};
  std::string cyr18, cyr15;
  for (int i = 0; i < 18; ++i) cyr18 += "\xD0\x96";
  for (int i = 0; i < 15; ++i) cyr15 += "\xD0\x96";
  const int field_id = BTN_text_field_id(45, 49);  // the list's search field

  ChooserScript sc;
  g_script = &sc;
  bool first_press_selected = false;
  auto click_row = [](const std::string& name) {
    return [name](const chooser_pass_t& p) { click_ui(100, row_y(p, index_of(p, name))); };
  };
  auto selected_is = [](const std::string& name) {
    return [name](const chooser_pass_t& p) { return p.selected == index_of(p, name); };
  };
  // Two presses closer than 0.25 s are a double-click: a pause keeps single clicks single.
  auto pause = [&](float seconds) {
    return step{"pause", [&](const chooser_pass_t&) { sc.mark = xtim.run_time; },
                [&sc, seconds](const chooser_pass_t&) { return xtim.run_time - sc.mark > seconds; }};
  };
  auto in_folder = [](const std::string& f) {
    return [f](const chooser_pass_t& p) { return p.folder == f; };
  };
  sc.steps = {
      {"opens on the start folder, sub-folders sorted, the middle one selected",
       [](const chooser_pass_t&) {},
       [&](const chooser_pass_t& p) {
         return p.folder == root && p.names == sorted && p.selected == 2;
       }},
      {"a click selects a row", click_row("Zeta"), selected_is("Zeta")},
      {"type-ahead", [&](const chooser_pass_t&) { sc.run_tool({"type", "--delay", "40", "de"}); },
       selected_is("delta-files")},
      {"Return walks into the selected folder",
       [&](const chooser_pass_t&) { sc.run_tool({"key", "Return"}); },
       [&](const chooser_pass_t& p) { return p.folder == root + "delta-files/" && p.names.empty(); }},
  };
  add_level_pick(sc, root);
  sc.steps.insert(sc.steps.end(), {
      {"the type-ahead pause", [](const chooser_pass_t&) {},
       [](const chooser_pass_t&) { return xtim.run_time - last_type_ahead > 1.1f; }},
      {"a click into the list", click_row("Zeta"), selected_is("Zeta")},
      {"non-ASCII type-ahead",
       [&](const chooser_pass_t&) { sc.run_tool({"type", "\xC3\x9C"}); },
       selected_is("\xC3\x9C" "bung")},
      pause(0.3f),
      {"a double-click's first press selects, its second walks in",
       [&](const chooser_pass_t& p) {
         first_press_selected = false;
         double_click_ui(100, row_y(p, index_of(p, "alpha")));
       },
       [&](const chooser_pass_t& p) {
         if (p.folder == root && p.selected == index_of(p, "alpha")) first_press_selected = true;
         return first_press_selected && p.folder == root + "alpha/";
       }},
  });
  add_level_pick(sc, root);
  sc.steps.insert(sc.steps.end(), {
      pause(0.3f),
      {"a click on the name field", [](const chooser_pass_t&) { click_ui(60, 52); },
       [&](const chooser_pass_t&) { return focus_id == field_id; }},
      {"typing names the new folder",
       [&](const chooser_pass_t&) { sc.run_tool({"type", "--delay", "30", "New-Ordner"}); },
       [](const chooser_pass_t& p) { return p.name_text == "New-Ordner"; }},
      {"New Folder makes it on disk", [](const chooser_pass_t&) { click_ui(430, 28); },
       [&](const chooser_pass_t& p) {
         return vt_exists(root + "New-Ordner") && index_of(p, "New-Ordner") >= 0;
       }},
      {"the name selected with Shift+Home",
       [&](const chooser_pass_t&) { sc.run_tool({"key", "--delay", "30", "End", "shift+Home"}); },
       [](const chooser_pass_t&) { return true; }},
      {"a multi-byte name is cut to 30 bytes at a character",
       [&](const chooser_pass_t&) { sc.run_tool({"type", "--delay", "30", cyr18}); },
       [&](const chooser_pass_t& p) { return p.name_text == cyr15; }},
      {"New Folder makes the cut name", [](const chooser_pass_t&) { click_ui(430, 28); },
       [&](const chooser_pass_t&) { return vt_exists(root + cyr15); }},
      {"the screenshot", [](const chooser_pass_t&) {},
       [](const chooser_pass_t&) {
         screenshot(g_home->path, "folder_chooser");
         return true;
       }},
      pause(0.3f),
      {"select the new folder", click_row("New-Ordner"), selected_is("New-Ordner")},
      pause(0.3f),
      {"Select", [](const chooser_pass_t&) { click_ui(510, 28); },
       [](const chooser_pass_t&) { return false; }},
  });

  // The result may be the start folder's own string: the dialog copies the start first.
  std::string folder = root;
  wins.start_win(2);
  chooser_pass_hook = script_hook;
  int r = GetFilePathFromUser(2, "Please select a folder.", "Select", 1, folder, folder);
  chooser_pass_hook = nullptr;
  EXPECT_EQ(sc.failed, "");
  EXPECT_EQ(r, 1);
  EXPECT_EQ(folder, root + "New-Ordner/");
  EXPECT_EQ(wins.cur_win, 2) << "the sub-window of the caller is current again";
  EXPECT_TRUE(app_path.empty());

  // Cancel leaves the result as it was.
  ChooserScript cancel;
  g_script = &cancel;
  cancel.steps = {
      {"opens in the given folder", [](const chooser_pass_t&) {}, in_folder(root + "alpha/")},
      {"Cancel", [](const chooser_pass_t&) { click_ui(35, 28); },
       [](const chooser_pass_t&) { return false; }},
  };
  std::string kept = "kept";
  chooser_pass_hook = script_hook;
  r = GetFilePathFromUser(2, "Please select a folder.", "Select", 1, root + "alpha/", kept);
  chooser_pass_hook = nullptr;
  EXPECT_EQ(cancel.failed, "");
  EXPECT_EQ(r, 0);
  EXPECT_EQ(kept, "kept");
  EXPECT_EQ(wins.cur_win, 2);

  // Escape, which the name field leaves to the dialog, cancels too.
  ChooserScript escape;
  g_script = &escape;
  escape.steps = {
      {"Escape", [&](const chooser_pass_t&) { escape.run_tool({"key", "Escape"}); },
       [](const chooser_pass_t&) { return false; }},
  };
  chooser_pass_hook = script_hook;
  r = GetFilePathFromUser(2, "Please select a folder.", "Select", 1, root, kept);
  chooser_pass_hook = nullptr;
  EXPECT_EQ(escape.failed, "");
  EXPECT_EQ(r, 0);
  EXPECT_EQ(kept, "kept");
  wins.start_win(0);
}

// The wizard's rules without a window: the engine's frame (progress bar, precedence of a frame's
// assignments, the first-frame rule, picture-button geometry by language), the welcome step's
// page, the destination step's page and install-name refusals, the size rule and disk-space
// text, and the world map's paint rules.
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "OGL_font.h"
#include "UTL_translate.h"
#include "disk_space.h"
#include "dvd_flows.h"
#include "dvd_steps.h"
#include "harness/log_test.h"
#include "harness/test_env.h"
#include "hl_types.h"
#include "ins_globals.h"
#include "install_state.h"
#include "utils.h"
#include "web_flows.h"
#include "wizard.h"
#include "wizard_steps.h"
#include "world_map.h"

namespace {

// ---- Engine ------------------------------------------------------------------------------------

TEST(WizardEngine, ProgressBarFillEnd) {
  struct {
    float progress, end;
  } cases[] = {{0.0f, 260.8f}, {0.5f, 510.4f}, {1.0f, 760.0f}, {1.5f, 760.0f}};
  for (auto& c : cases) EXPECT_NEAR(wizard_progress_end(c.progress), c.end, 0.01f) << c.progress;
}

int step_a(int, wizard_screen&) { return 0; }
int step_b(int, wizard_screen&) { return 0; }
int step_c(int, wizard_screen&) { return 0; }
int step_d(int, wizard_screen&) { return 0; }

// Within one frame the later assignment wins: the step's result over GO BACK over the right-hand
// button over a choice; a press on a button without a target changes nothing, while a choice
// without a target ends the program (null).
TEST(WizardEngine, PrecedenceOfAFramesAssignments) {
  wizard_screen s;
  s.back = step_b;
  s.next = step_c;
  s.choice_labels = {"one", "two"};
  s.choice_targets = {step_d, nullptr};
  struct {
    int choice, right, back, result;
    wizard_step expect;
    const char* what;
  } cases[] = {
      {-1, 0, 0, 0, step_a, "nothing pressed"},
      {0, 0, 0, 0, step_d, "choice"},
      {1, 0, 0, 0, nullptr, "choice without a target"},
      {0, 1, 0, 0, step_c, "right-hand button over a choice"},
      {0, 1, 1, 0, step_b, "GO BACK over the right-hand button"},
      {0, 1, 1, 1, step_c, "step result over GO BACK"},
      {-1, 0, 0, 1, step_c, "step result alone"},
  };
  for (auto& c : cases)
    EXPECT_EQ(wizard_after_frame(step_a, s, c.choice, c.right, c.back, c.result), c.expect)
        << c.what;

  wizard_screen greyed;  // no Back, no Next
  EXPECT_EQ(wizard_after_frame(step_a, greyed, -1, 1, 1, 1), step_a)
      << "presses on greyed buttons and a result without Next change nothing";
  greyed.next = wizard_quit;
  EXPECT_EQ(wizard_after_frame(step_a, greyed, -1, 1, 0, 0), wizard_quit)
      << "the right-hand QUIT leads to the quit step";
}

// Only a page that shows the same texts as in the previous frame, stays on its step and polls
// no work may be drawn at the still page's slower pace.
TEST(WizardEngine, StillPageRule) {
  wizard_screen plain, working, progress, waiting;
  working.working = 1;
  progress.progress = 0.0f;
  waiting.working = 1;  // a web step whose work only waits for its next attempt
  waiting.progress = 0.3f;
  waiting.idle_until = 12.0f;
  const struct {
    const wizard_screen* s;
    int result, same_step, same_text, work_pending, still;
    const char* what;
  } cases[] = {
      {&plain, 0, 1, 1, 0, 1, "an unchanged page"},
      {&plain, 1, 1, 1, 0, 0, "the step moves on"},
      {&plain, 0, 0, 1, 0, 0, "a press led to another step"},
      {&plain, 0, 1, 0, 0, 0, "the texts changed"},
      {&plain, 0, 1, 1, 1, 0, "work handed to the frame pump"},
      {&working, 0, 1, 1, 0, 0, "the step polls work"},
      {&progress, 0, 1, 1, 0, 0, "a progress bar, even at 0"},
      {&waiting, 0, 1, 1, 0, 1, "work that only waits, texts and bar unchanged"},
      {&waiting, 0, 1, 0, 0, 0, "work that only waits, its countdown changed"},
      {&waiting, 0, 1, 1, 1, 0, "work that only waits, work handed to the frame pump"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(wizard_page_still(*c.s, c.result, c.same_step, c.same_text, c.work_pending),
              c.still)
        << c.what;
}

// A frame draws only the bar's band when it follows a frame of the same working page with no
// input, nothing drawn that changes by itself, no button held, a display that can show a part,
// and a ground that is put back as kept (painting it under a clip would keep a clipped ground).
TEST(WizardEngine, BandOnlyRule) {
  const wizard_band_facts all = {1, 0, 0, 0, 1, 1};
  EXPECT_EQ(wizard_band_only(all), 1);
  const struct {
    int wizard_band_facts::*fact;
    int value;
    const char* what;
  } cases[] = {
      {&wizard_band_facts::last_was_bar_page, 0, "the previous frame showed another page"},
      {&wizard_band_facts::input, 1, "input came"},
      {&wizard_band_facts::drawn_by_time, 1, "something drawn changes by itself"},
      {&wizard_band_facts::mouse_held, 1, "a button is held"},
      {&wizard_band_facts::can_show_part, 0, "the display cannot show a part"},
      {&wizard_band_facts::ground_kept, 0, "the ground must be painted"},
  };
  for (const auto& c : cases) {
    wizard_band_facts f = all;
    f.*c.fact = c.value;
    EXPECT_EQ(wizard_band_only(f), 0) << c.what;
  }
}

std::vector<int> g_firsts;
int record_first(int first, wizard_screen& s) {
  g_firsts.push_back(first);
  s.title = "recorded";
  return 0;
}
int record_other(int first, wizard_screen&) {
  g_firsts.push_back(10 + first);
  return 0;
}

// first is 1 exactly when the step differs from the one called in the previous frame; a press
// that leads to the current step again does not count as an entry; every call gets a fresh screen.
TEST(WizardEngine, FirstFrameRule) {
  wizard_step saved = g_wizard;
  g_firsts.clear();
  wizard_forget_last();
  wizard_screen s;
  s.title = "stale";
  s.progress = 0.7f;
  g_wizard = record_first;
  wizard_call_step(s);
  EXPECT_EQ(s.title, "recorded");
  EXPECT_LT(s.progress, 0.0f) << "each call starts from an empty screen";
  wizard_call_step(s);
  g_wizard = record_first;  // e.g. a choice leading to the current step
  wizard_call_step(s);
  g_wizard = record_other;
  wizard_call_step(s);
  g_wizard = record_first;
  wizard_call_step(s);
  EXPECT_EQ(g_firsts, (std::vector<int>{1, 0, 0, 11, 1}));
  g_wizard = saved;
  wizard_forget_last();
}

// The picture buttons' widths come from the cut table of the language's sheet: the background
// is the picture plus 20, and GO BACK stands 30 units left of the right-hand button.
TEST(WizardEngine, PictureButtonsByLanguage) {
  struct {
    int lang;
    int continue_bg;
    float go_back_right;
  } cases[] = {{0, 121, 639}, {1, 132, 628}, {2, 95, 665}, {3, 87, 673},
               {4, 120, 640}, {5, 133, 627}, {9, 121, 639}};
  for (auto& c : cases) {
    picture_box cont = interface_rect_box(770, 12, pic_continue, -1, c.lang);
    EXPECT_EQ(cont.bg_width, c.continue_bg) << "language " << c.lang;
    EXPECT_FLOAT_EQ(cont.right, 770);
    picture_box back = interface_rect_box(760.0f - cont.bg_width, 12, pic_go_back, -1, c.lang);
    EXPECT_FLOAT_EQ(back.right, c.go_back_right) << "language " << c.lang;
  }
  // Alignment: English QUIT (0..56) with its left edge at 30, and centred.
  picture_box q = interface_rect_box(30, 12, pic_quit, 1, 0);
  EXPECT_FLOAT_EQ(q.left, 30);
  EXPECT_FLOAT_EQ(q.right, 86);
  EXPECT_FLOAT_EQ(q.top, 34);
  picture_box c = interface_rect_box(100, 0, pic_select_all, 0, 0);  // 246..357: 111 wide
  EXPECT_FLOAT_EQ(c.left, 44.5f);
  EXPECT_FLOAT_EQ(c.right, 155.5f);
  // On the map pages the disk-space block (lines 10 units high) starts below both map buttons
  // in every language: in French they reach far enough left to cover the block's usual place.
  for (int l = 0; l < 6; ++l) {
    picture_box none = interface_rect_box(770, 122, pic_select_none, -1, l);
    picture_box all = interface_rect_box(765.0f - none.bg_width, 122, pic_select_all, -1, l);
    EXPECT_LE(kMapPageDiskSpaceY + 10, std::min(none.bottom, all.bottom)) << "language " << l;
  }
  // Every language's pictures follow each other without gaps or overlaps.
  for (int l = 0; l < 6; ++l)
    for (int p = 0; p < 7; ++p) EXPECT_LT(btn_cuts[p][l], btn_cuts[p + 1][l]);
}

// ---- Welcome step ------------------------------------------------------------------------------

struct WelcomeCase {
  const char* what;
  const char* dvd;
  const char* name;
  int dir_state, has_sim, has_global, copies;
  const char* body_start;
  wizard_step next;
  std::vector<std::string> choices;
};

TEST(WelcomeStep, PageByDiscDirectoryCopiesAndKinds) {
  const char* kInsert = "Please insert Vantrel 9 DVD number one to begin.";
  const char* kNotOurs = "This DVD does not appear to be an Vantrel 9 DVD.";
  const char* kMenu = "You already have Vantrel 9 installed on this computer.";
  const std::string run = "Run Vantrel Now", scenery = "Add Or Remove Scenery",
                    repair = "Repair Vantrel", second = "Install A Second Copy of Vantrel";
  std::string nn = no_install_name;
  WelcomeCase cases[] = {
      {"no disc", "", "Vantrel 10", 3, 1, 1, 0, kInsert, nullptr, {}},
      {"no version record", "/m/", nn.c_str(), 0, 0, 0, 0, kNotOurs, nullptr, {}},
      {"directory refused", "/m/", "Vantrel 10", 2, 0, 0, 0, kNotOurs, nullptr, {}},
      {"first install", "/m/", "Vantrel 10", 3, 1, 1, 0,
       "Welcome to the Vantrel 9 Installer.  I will guide you through the process of installing "
       "Vantrel 10.",
       dvd_pick_install, {}},
      {"scenery disc, no copy", "/m/", "Scenery 1", 3, 0, 1, 0,
       "This DVD (Scenery 1) contains global scenery.  You must install the sim", nullptr, {}},
      {"copies, scenery only", "/m/", "Vantrel 10", 3, 0, 1, 1, kMenu, nullptr, {run, scenery}},
      {"copies, neither kind", "/m/", "Vantrel 10", 3, 0, 0, 2, kMenu, nullptr, {run}},
      {"copies, both kinds", "/m/", "Vantrel 10", 3, 1, 1, 1, kMenu, nullptr,
       {run, scenery, repair, second}},
      {"directory not read yet", "/m/", "Vantrel 10", 0, 1, 1, 0, "", nullptr, {}},
  };
  for (auto& c : cases) {
    dvd_path = c.dvd;
    install_name = c.name;
    stg.dir_state = c.dir_state;
    stg.has_sim = c.has_sim;
    stg.has_global = c.has_global;
    all_kestrows.assign(c.copies, "/somewhere/");
    wizard_screen s;
    dvd_start_page(s);
    EXPECT_EQ(s.body.compare(0, strlen(c.body_start), c.body_start), 0)
        << c.what << ": " << s.body;
    if (!*c.body_start) {
      EXPECT_EQ(s.body, "") << c.what;
    }
    EXPECT_EQ(s.next, c.next) << c.what;
    EXPECT_EQ(s.choice_labels, c.choices) << c.what;
    ASSERT_EQ(s.choice_targets.size(), s.choice_labels.size()) << c.what;
    for (size_t i = 0; i < c.choices.size(); ++i) {
      wizard_step want = c.choices[i] == run       ? dvd_pick_run_sim
                         : c.choices[i] == scenery ? dvd_pick_scenery
                         : c.choices[i] == repair  ? dvd_pick_repair
                                                   : dvd_pick_install;
      EXPECT_EQ(s.choice_targets[i], want) << c.what << " choice " << i;
    }
  }
  dvd_path.clear();
  all_kestrows.clear();
}

TEST(WelcomeStep, InstallFlowStepList) {
  declare_install_flow();
  EXPECT_EQ(step_names, (std::vector<std::string>{"Welcome", "Pick Destination", "License",
                                                   "Select Scenery", "Install", "Finish"}));
  EXPECT_EQ(step_funcs, (std::vector<wizard_step>{dvd_start, dvd_pick_install, see_eula,
                                                   dvd_scenery_install, dvd_run_install,
                                                   dvd_done_install}));
}

// ---- Page layout -------------------------------------------------------------------------------

// A folder path of `bytes` bytes (with its trailing "/") below `under` (ending in "/"), through
// folders whose names hold accented and Cyrillic letters.
std::string long_folder(const std::string& under, size_t bytes, const std::string& last) {
  std::string p = under + "pilot with a rather long name/Flugsimulation";
  for (int i = 0; p.size() + last.size() + 2 < bytes; ++i)
    p += "/Ordner " + std::to_string(i) + (i % 3 == 0 ? " Überflüge" : i % 3 == 1 ? " Папка" : " dossier");
  p = p.substr(0, bytes - last.size() - 2);
  while (!p.empty() && ((unsigned char)p.back() & 0xC0) == 0x80) p.pop_back();  // whole characters
  if (!p.empty() && (unsigned char)p.back() >= 0xC0) p.pop_back();
  return p + "/" + last + "/";
}

std::string without_blanks(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ' && c != '\n') out += c;
  return out;
}

// Every word of the body outside its paths shows, in order, and each path in it ends in its
// own last component (the tail a shortened path keeps), whatever rows it was wrapped over.
void expect_every_word_shown(const wizard_screen& s, const wizard_layout& lay) {
  std::string shown, packed;
  for (const std::string& r : lay.rows) shown += r + " ";
  packed = without_blanks(shown);
  std::string rest = s.body;
  for (const std::string& p : s.body_paths) {
    if (p.empty() || rest.find(p) == std::string::npos) continue;
    for (size_t at = rest.find(p); at != std::string::npos; at = rest.find(p, at + 1))
      rest.replace(at, p.size(), " ");
    const size_t slash = p.size() > 1 ? p.find_last_of('/', p.size() - 2) : std::string::npos;
    const std::string tail = without_blanks(slash == std::string::npos ? p : p.substr(slash));
    EXPECT_NE(packed.find(tail), std::string::npos) << "the path's tail " << tail << "\n" << shown;
  }
  size_t from = 0;
  for (size_t b = 0, e; b < rest.size(); b = e + 1) {
    e = rest.find_first_of(" \n", b);
    if (e == std::string::npos) e = rest.size();
    const std::string word = rest.substr(b, e - b);
    if (word.empty()) continue;
    size_t at = shown.find(word, from);
    ASSERT_NE(at, std::string::npos) << "the word \"" << word << "\" is not shown:\n" << shown;
    from = at + word.size();
  }
}

struct language_scope {
  explicit language_scope(int lang) {
    mnw.lang = lang;
    if (lang) UTL_translate_load(lang);
    else UTL_translate_clear();
  }
  ~language_scope() {
    mnw.lang = 0;
    UTL_translate_clear();
  }
};

// Each page with choices, with a 1,000-byte path where it shows one, in every language: the
// body ends above the first choice, every choice stands inside the panel, and every word of the
// body shows (a path may be shortened in its middle, never a sentence). The destination page's
// text under a home of 4,045 bytes stays above "Change Destination" and the name field.
TEST(PageLayout, BodiesEndAboveTheirFirstChoiceInEveryLanguage) {
  vt_temp_dir base("layout");
  const std::string home = long_folder(base.path, 1000, "Heim");
  const std::string copy = long_folder(base.path, 1000, "Vantrel 10");
  ASSERT_TRUE(vt_mkdirs(home));
  vt_home_guard guard(home);
  const char* const codes[] = {"en", "fr", "de", "ru", "it", "es"};
  struct page {
    const char* what;
    void (*make)(wizard_screen& s);
  } pages[] = {
      {"main menu",
       [](wizard_screen& s) {
         dvd_path = "/m/";
         install_name = "Vantrel 10";
         stg.dir_state = dir_read;
         stg.has_sim = stg.has_global = 1;
         all_kestrows = {"/somewhere/"};
         dvd_start_page(s);
       }},
      {"install finish, not recorded",
       [](wizard_screen& s) {
         dvd_state.unrecorded = EACCES;
         dvd_done_install(0, s);
       }},
      {"repair finish", [](wizard_screen& s) { dvd_done_repair(0, s); }},
      {"scenery finish", [](wizard_screen& s) { dvd_done_scenery(0, s); }},
      {"web update finish", [](wizard_screen& s) { net_done(0, s); }},
      {"demo finish, not recorded",
       [](wizard_screen& s) {
         dvd_state.unrecorded = EACCES;
         demo_done(0, s);
       }},
  };
  for (int lang = 0; lang < 6; ++lang) {
    language_scope l(lang);
    for (const page& p : pages) {
      SCOPED_TRACE(std::string(codes[lang]) + " " + p.what);
      num_install_errors = 0;
      dvd_state.unrecorded = 0;
      stg.extract_failed = 0;
      dest_dir_path = copy;
      wizard_screen s;
      p.make(s);
      ASSERT_FALSE(s.choice_labels.empty());
      if (std::string(p.what).find("not recorded") != std::string::npos) {
        EXPECT_NE(s.body.find(home), std::string::npos) << "the note names the long home";
      }
      const wizard_layout lay = wizard_page_layout(s);
      ASSERT_FALSE(lay.rows.empty());
      EXPECT_EQ(lay.last_row_y, wizard_body_top - wizard_body_pitch * (float)(lay.rows.size() - 1));
      EXPECT_GT(lay.last_row_y - wizard_row_descent, lay.first_choice_y + wizard_choice_half)
          << "the body runs into the first choice";
      EXPECT_LE(lay.first_choice_y, wizard_choice_y);
      const float lowest = lay.first_choice_y - wizard_choice_pitch * (float)(s.choice_labels.size() - 1);
      EXPECT_GT(lowest - wizard_choice_half, wizard_panel_bottom) << "a choice leaves the panel";
      expect_every_word_shown(s, lay);
    }
    // The destination page under a very long home.
    SCOPED_TRACE(std::string(codes[lang]) + " destination");
    const std::string parent = long_folder(base.path, 4045, "Heim");
    wizard_screen s;
    std::string dest;
    ASSERT_EQ(pick_install_page(parent, "Vantrel 10", "", dest, s.body), pick_ok);
    destination_body_room(parent, "Vantrel 10", s);
    const wizard_layout lay = wizard_page_layout(s);
    EXPECT_GT(lay.last_row_y - wizard_row_descent, destination_fields_top);
    expect_every_word_shown(s, lay);
  }
  dvd_path.clear();
  dest_dir_path.clear();
  all_kestrows.clear();
  dvd_state.unrecorded = 0;
}

// ---- Destination step --------------------------------------------------------------------------

TEST(DestinationStep, PageByParentAndName) {
  vt_temp_dir home("home");
  vt_mkdirs(home / "Taken");
  vt_write_file(home / "AFile", "x");
  vt_temp_dir other("other");
  struct {
    const char* what;
    std::string parent, name;
    pick_state_t state;
    std::string dest;
    const char* body_part;
  } cases[] = {
      {"default", home.path, "Vantrel 10", pick_ok, home.path + "Vantrel 10/",
       "I will create the folder 'Vantrel 10' inside the folder '"},
      {"desktop note on the home folder", home.path, "Vantrel 10", pick_ok, "",
       "\n\n(The folder Vantrel 10 will appear on your desktop.)"},
      {"other parent: no note", other.path, "V", pick_ok, other.path + "V/", "I will create"},
      {"existing folder", home.path, "Taken", pick_exists, home.path + "Taken/",
       "The folder 'Taken' already exists inside the folder '"},
      {"existing file", home.path, "AFile", pick_exists, home.path + "AFile/", "already exists"},
      {"empty name", home.path, "", pick_empty_name, home.path,
       "Please pick a name for your Vantrel 9 installation..."},
      // Names that would leave the parent folder or hide in it.
      {"dot", home.path, ".", pick_bad_name, home.path, "This name cannot be used for a folder."},
      {"dot dot", home.path, "..", pick_bad_name, home.path, "cannot be used"},
      {"slash", home.path, "a/../../b", pick_bad_name, home.path, "cannot be used"},
      {"absolute", home.path, "/etc", pick_bad_name, home.path, "cannot be used"},
      {"control character", home.path, std::string("a\tb"), pick_bad_name, home.path,
       "cannot be used"},
      {"delete character", home.path, std::string("a\x7f"), pick_bad_name, home.path,
       "cannot be used"},
      {"dots inside are fine", home.path, "v..1", pick_ok, home.path + "v..1/", "I will create"},
      // The file system's limit for one name is 255 bytes (the field allows 256).
      // A name refused for its length alone is told so, not what a folder's name may not hold.
      {"256 bytes", home.path, std::string(256, 'n'), pick_bad_name, home.path,
       "This name is too long for a folder.  Please pick a shorter name."},
      {"256 bytes with a slash", home.path, std::string(255, 'n') + "/", pick_bad_name, home.path,
       "cannot be used"},
      {"255 bytes", home.path, std::string(255, 'n'), pick_ok, home.path + std::string(255, 'n') + "/",
       "I will create"},
      {"no parent known", "", "Vantrel 10", pick_no_parent, "", "Change Destination"},
  };
  for (auto& c : cases) {
    std::string dest = "unchanged", body;
    EXPECT_EQ(pick_install_page(c.parent, c.name, home.path, dest, body), c.state) << c.what;
    if (!c.dest.empty() || c.state == pick_no_parent) {
      EXPECT_EQ(dest, c.dest) << c.what;
    }
    EXPECT_NE(body.find(c.body_part), std::string::npos) << c.what << ": " << body;
    if (c.state == pick_exists || c.state == pick_ok) {
      EXPECT_NE(body.find(c.parent), std::string::npos) << c.what;
    }
  }
  std::string dest, body;
  pick_install_page(other.path, "V", home.path, dest, body);
  EXPECT_EQ(body.find("desktop"), std::string::npos);
}

// Without HOME the account's home folder from the passwd database is the default parent.
TEST(DestinationStep, DefaultParentFolder) {
  const char* h = getenv("HOME");
  std::string saved = h ? h : "";
  setenv("HOME", "/srv/someone", 1);
  EXPECT_EQ(default_parent_folder(), "/srv/someone/");
  unsetenv("HOME");
  const passwd* pw = getpwuid(getuid());
  ASSERT_NE(pw, nullptr);
  std::string want = pw->pw_dir;
  if (want.back() != '/') want += '/';
  EXPECT_EQ(default_parent_folder(), want);
  if (h) setenv("HOME", saved.c_str(), 1);
}

// ---- Sizes and disk space ----------------------------------------------------------------------

TEST(DiskSpace, SizeRule) {
  struct {
    float kb;
    const char* text;
  } cases[] = {{0, "0 KB"},           {1000, "1000 KB"},         {1024, "1024 KB"},
               {1025, "1 MB"},        {1536, "2 MB"},            {1024000, "1000 MB"},
               {1024001, "1.0 GB"},   {2048000, "2.0 GB"},       {1000000, "977 MB"}};
  for (auto& c : cases) EXPECT_EQ(size_string(c.kb), c.text) << c.kb;
  EXPECT_EQ(int_str(-12), "-12");
  EXPECT_EQ(flt_str("%.2f", 1.5f), "1.50");
}

// One comparison decides both the text and the result: a need equal to the free space is short.
TEST(DiskSpace, TextAndResult) {
  struct {
    unsigned long long total, free_bytes;
    float need;
    int fits;
    const char* status;
    const char* sizes;
  } cases[] = {
      {2000000000ull, 1000000000ull, 0, 1, "ENOUGH",
       "Disk size: 1.9 GB\nFree disk space: 977 MB\nDisk space needed to install: 0 KB\n\n"},
      {2000000000ull, 1000000000ull, 1000000, 0, "SHORT", "Disk space needed to install: 977 MB"},
      {2000000000ull, 1000000999ull, 999999, 1, "ENOUGH", "Free disk space: 977 MB"},
      {2000000000ull, 1000000000ull, 2048000, 0, "SHORT", "needed to install: 2.0 GB"},
  };
  for (auto& c : cases) {
    int fits = -1;
    std::string t = disk_space_text(c.total, c.free_bytes, c.need, "ENOUGH", "SHORT", &fits);
    EXPECT_EQ(fits, c.fits) << t;
    EXPECT_EQ(t.substr(t.size() - strlen(c.status)), c.status) << t;
    EXPECT_NE(t.find(c.sizes), std::string::npos) << t;
  }
}

// The block is drawn every frame, but logged only when the page, the destination, the need or
// the verdict changes: free space that moves while a page stands still writes no line.
struct DiskSpaceLog : vt_log_test {
  int lines() {
    std::string l = log();
    int n = 0;
    for (size_t p = 0; (p = l.find("Disk space: ", p)) != std::string::npos; ++p) ++n;
    return n;
  }
};

TEST_F(DiskSpaceLog, LinesOnlyForWhatTheUserChanges) {
  const unsigned long long total = 20000000000ull, free_bytes = 5000000000ull;
  wizard_step page = step_a;
  wizard_screen screen;
  g_wizard = page;
  wizard_call_step(screen);
  dest_dir_path = "/home/user/Vantrel 10/";
  struct {
    const char* what;
    unsigned long long free_bytes;
    float need;
    std::string dest;
    wizard_step page;
    int lines;
  } cases[] = {
      {"the first frame", free_bytes, 1000, "/home/user/Vantrel 10/", step_a, 1},
      {"the same frame again", free_bytes, 1000, "/home/user/Vantrel 10/", step_a, 1},
      {"free space moves by megabytes", free_bytes - 7000000, 1000, "/home/user/Vantrel 10/",
       step_a, 1},
      {"and by gigabytes", free_bytes - 3000000000ull, 1000, "/home/user/Vantrel 10/", step_a, 1},
      {"another need (a tile picked)", free_bytes, 2000, "/home/user/Vantrel 10/", step_a, 2},
      {"another destination", free_bytes, 2000, "/home/user/Other/", step_a, 3},
      {"another page", free_bytes, 2000, "/home/user/Other/", step_b, 4},
      {"the verdict turns: the need no longer fits", 1000000, 2000, "/home/user/Other/", step_b, 5},
      {"the same page shown anew", 1000000, 2000, "/home/user/Other/", step_a, 6},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    dest_dir_path = c.dest;
    if (c.page != g_wizard) {
      g_wizard = c.page;
      wizard_call_step(screen);
    }
    disk_space_shown(total, c.free_bytes, c.need, "ENOUGH", "SHORT", nullptr);
    EXPECT_EQ(lines(), c.lines) << log();
  }
  // Each line holds the figures of its moment.
  EXPECT_NE(log().find("\\nFree disk space: 1000 KB\\n"), std::string::npos)
      << log();
  dest_dir_path.clear();
  g_wizard = nullptr;
}

// ---- World map ---------------------------------------------------------------------------------

struct MapTest : ::testing::Test {
  int want[36][18];
  float ax = -1, ay = -1;
  int use = 7;
  static constexpr float X0 = kMapLeft, Y0 = kMapBottom, C = kMapCell;
  void SetUp() override { memset(want, 0, sizeof want); }
  // One frame with a press at (x, y) that is released at once.
  int click(float x, float y) {
    return world_map_mouse(want, X0, Y0, x, y, 1, 1, ax, ay, use);
  }
  int count() {
    int n = 0;
    for (auto& col : want)
      for (int v : col) n += v;
    return n;
  }
  // Centre of cell (c, r).
  static float cx(int c) { return X0 + C * c + C / 2; }
  static float cy(int r) { return Y0 + C * r + C / 2; }
};

TEST_F(MapTest, PressTogglesOnlyThePressedCell) {
  want[10][5] = 1;
  EXPECT_EQ(click(cx(10), cy(5)), 1);
  EXPECT_EQ(want[10][5], 0) << "a press on a wanted cell clears it";
  EXPECT_EQ(use, 0);
  EXPECT_EQ(count(), 0);
  click(cx(3), cy(17));
  EXPECT_EQ(want[3][17], 1) << "a press on a not-wanted cell sets it";
  EXPECT_EQ(count(), 1);
  // A press released within the same frame (a quick click on a slow frame) still toggles its
  // cell; without a press, an unheld pointer paints nothing.
  EXPECT_EQ(world_map_mouse(want, X0, Y0, cx(20), cy(2), 1, 0, ax, ay, use), 1);
  EXPECT_EQ(want[20][2], 1);
  EXPECT_EQ(world_map_mouse(want, X0, Y0, cx(21), cy(2), 0, 0, ax, ay, use), 0);
  EXPECT_EQ(want[21][2], 0);
}

// A pointer on the edge shared by two cells takes its paint value from the cell to the right
// (or above); a press exactly on an edge paints nothing, as no cell holds it strictly.
TEST_F(MapTest, EdgePresses) {
  want[4][6] = 1;  // left of the edge x = X0 + 5 C
  want[5][6] = 0;  // right of it
  EXPECT_EQ(click(X0 + 5 * C, cy(6)), 0);
  EXPECT_EQ(use, 1) << "the cell to the right decides";
  EXPECT_EQ(want[4][6], 1);
  EXPECT_EQ(want[5][6], 0);
  want[5][7] = 1;  // above the edge y = Y0 + 7 C
  click(cx(5), Y0 + 7 * C);
  EXPECT_EQ(use, 0) << "the cell above decides";
  // The outer edges of the map still belong to the map.
  click(X0, Y0);
  EXPECT_EQ(use, 1);
  click(X0 + 36 * C, Y0 + 18 * C);
  EXPECT_EQ(use, 1);
}

TEST_F(MapTest, PressOutsideKeepsThePaintValueAndDragsPaintRectangles) {
  want[0][0] = 1;
  click(cx(0), cy(0));  // use = 0
  ASSERT_EQ(use, 0);
  world_map_select(want, 1);
  // A press outside the map moves the anchor but keeps the value from the previous press.
  EXPECT_EQ(world_map_mouse(want, X0, Y0, 100, 100, 1, 1, ax, ay, use), 0);
  EXPECT_EQ(use, 0);
  EXPECT_EQ(ax, 100);
  // Dragging into the map: every cell the rectangle from (100, 100) covers gets 0.
  EXPECT_EQ(world_map_mouse(want, X0, Y0, cx(2), cy(1), 0, 1, ax, ay, use), 1);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 3; ++r) EXPECT_EQ(want[c][r], c <= 2 && r <= 1 ? 0 : 1) << c << "," << r;
  // Shrinking the rectangle does not give cells back.
  world_map_mouse(want, X0, Y0, cx(0), cy(0), 0, 1, ax, ay, use);
  EXPECT_EQ(want[2][1], 0);
  // Released: nothing more is painted.
  EXPECT_EQ(world_map_mouse(want, X0, Y0, cx(30), cy(10), 0, 0, ax, ay, use), 0);
  EXPECT_EQ(want[30][10], 1);
}

TEST_F(MapTest, DragFromATileSetsEveryCoveredTileAvailableOrNot) {
  click(cx(10), cy(10));  // not wanted: use = 1
  world_map_mouse(want, X0, Y0, cx(12), cy(8), 0, 1, ax, ay, use);
  EXPECT_EQ(count(), 9);
  for (int c = 10; c <= 12; ++c)
    for (int r = 8; r <= 10; ++r) EXPECT_EQ(want[c][r], 1);
}

// SELECT ALL marks all 648 cells, SELECT NONE clears them; the needed size follows only the
// cells that hold scenery of the directory.
TEST_F(MapTest, SelectAllAndNoneDriveTheNeededSize) {
  sim_info.clear();
  memset(&stg, 0, sizeof stg);
  stg.target_os = 3;
  set_install_filter(1, 1);
  auto add = [](const char* path, float kb, int lon, int lat) {
    file_history_struct h;
    file_version_struct v;
    v.path = path;
    v.installed_size = kb;
    v.wanted_md5 = "0123456789abcdef0123456789abcdef";
    v.is_global = lon >= 0;
    v.lon_index = lon < 0 ? 0 : lon;
    v.lat_index = lat < 0 ? 0 : lat;
    h.versions.push_back(v);
    sim_info.push_back(h);
  };
  add("V/Resources/a.txt", 10, -1, -1);
  add("V/Global Scenery/x/+40-080.dsf", 100, 10, 13);
  add("V/Global Scenery/x/-34+150.dsf", 1000, 33, 5);
  world_map_select(stg.want_tile, 1);
  int n = 0;
  for (auto& col : stg.want_tile)
    for (int v : col) n += v;
  EXPECT_EQ(n, 648);
  recalc_disk_sizes();
  EXPECT_FLOAT_EQ(stg.size_sum_2, 1110);
  world_map_select(stg.want_tile, 0);
  recalc_disk_sizes();
  EXPECT_FLOAT_EQ(stg.size_sum_2, 10);
  sim_info.clear();
}

}  // namespace

// Every page's body drawn whole in every language, on the real window under Xvfb (the window of
// flow_links_test.cpp, in the same program): each step with a body runs one frame, in a state
// where it shows it, with long paths where it shows one, and the page's layout must keep every
// word of the body (a path may be shortened in its middle, never a sentence cut to "...") with
// its lowest row above the step's own widgets, the world map and the first choice. Steps that
// start a scan, a run or a download are left to the program tests.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "copy_flows.h"
#include "dvd_flows.h"
#include "dvd_steps.h"
#include "harness/language_scope.h"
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

// A folder path of about `bytes` bytes below `under`, through folders whose names hold accented
// and Cyrillic letters.
std::string long_folder(const std::string& under, size_t bytes, const std::string& last) {
  std::string p = under;
  for (int i = 0; p.size() + last.size() < bytes; ++i)
    p += "Ordner " + std::to_string(i) + (i % 2 ? " Überflüge/" : " Папка/");
  return p + last + "/";
}

// The first word of the body (outside its paths) that the rows do not show, in order; "" when
// every word shows. A path counts as shown when its last folder's name does.
std::string missing_word(const wizard_screen& s, const wizard_layout& lay) {
  std::string shown;
  for (const std::string& r : lay.rows) shown += r + " ";
  std::string rest = s.body;
  for (const std::string& p : s.body_paths) {
    if (p.size() < 2) continue;
    for (size_t at = rest.find(p); at != std::string::npos; at = rest.find(p, at + 1))
      rest.replace(at, p.size(), " ");
    const std::string tail = p.substr(p.find_last_of('/', p.size() - 2) + 1);
    if (s.body.find(p) != std::string::npos && shown.find(tail) == std::string::npos) return tail;
  }
  size_t from = 0;
  for (size_t b = 0, e; b < rest.size(); b = e + 1) {
    e = rest.find_first_of(" \n", b);
    if (e == std::string::npos) e = rest.size();
    const std::string word = rest.substr(b, e - b);
    if (word.empty()) continue;
    const size_t at = shown.find(word, from);
    if (at == std::string::npos) return word;
    from = at + word.size();
  }
  return "";
}

struct page {
  const char* what;
  bool map;  // the page shows the world map under its body
  void (*make)(wizard_screen& s);
};

}  // namespace

TEST(PageBodies, EveryPageBodyIsDrawnWholeInEveryLanguage) {
  vt_temp_dir base("bodies");
  const std::string copy = long_folder(base.path, 1000, "Vantrel 10");
  ASSERT_TRUE(vt_mkdirs(copy));
  const std::string other = long_folder(base.path, 700, "Vantrel Copy B");
  ASSERT_TRUE(vt_mkdirs(other));
  install_name = "Vantrel 10";
  sim_info.clear();
  recalc_disk_sizes();
  want_file_disk = -1;

  const page pages[] = {
      {"welcome", false,
       [](wizard_screen& s) {
         all_kestrows.clear();
         dvd_start_page(s);
       }},
      {"scenery disc without a copy", false,
       [](wizard_screen& s) {
         stg.has_sim = 0;
         all_kestrows.clear();
         dvd_start_page(s);
       }},
      {"main menu", false, [](wizard_screen& s) { dvd_start_page(s); }},
      {"destination", false, [](wizard_screen& s) { dvd_pick_install(0, s); }},
      {"licence", false, [](wizard_screen& s) { see_eula(0, s); }},
      {"install map", true, [](wizard_screen& s) { dvd_scenery_install(0, s); }},
      {"install disc change", false, [](wizard_screen& s) { dvd_switch_disk_install(0, s); }},
      {"install finish", false, [](wizard_screen& s) { dvd_done_install(0, s); }},
      {"install finish, not recorded", false,
       [](wizard_screen& s) {
         dvd_state.unrecorded = EACCES;
         dvd_done_install(0, s);
       }},
      {"install finish with errors", false,
       [](wizard_screen& s) {
         num_install_errors = 2;
         dvd_done_install(0, s);
       }},
      {"repair pick", false, [](wizard_screen& s) { dvd_pick_repair(0, s); }},
      {"repair confirm", false, [](wizard_screen& s) { dvd_confirm_repair(0, s); }},
      {"repair disc change", false, [](wizard_screen& s) { dvd_switch_disk_repair(0, s); }},
      {"repair finish", false, [](wizard_screen& s) { dvd_done_repair(0, s); }},
      {"repair finish with errors", false,
       [](wizard_screen& s) {
         num_install_errors = 2;
         dvd_done_repair(0, s);
       }},
      {"scenery pick", false, [](wizard_screen& s) { dvd_pick_scenery(0, s); }},
      {"scenery map", true, [](wizard_screen& s) { dvd_edit_scenery(0, s); }},
      {"scenery disc change", false, [](wizard_screen& s) { dvd_switch_disk_scenery(0, s); }},
      {"scenery finish", false, [](wizard_screen& s) { dvd_done_scenery(0, s); }},
      {"scenery finish with errors", false,
       [](wizard_screen& s) {
         num_install_errors = 2;
         dvd_done_scenery(0, s);
       }},
      {"run pick", false, [](wizard_screen& s) { dvd_pick_run_sim(0, s); }},
      {"run failed", false, [](wizard_screen& s) { dvd_do_run_sim(0, s); }},
      {"web update start", false, [](wizard_screen& s) { net_start(0, s); }},
      {"web update pick", false, [](wizard_screen& s) { net_pick_dest(0, s); }},
      {"web update disk space", false,
       [](wizard_screen& s) {
         stg.num_to_install = 1;
         net_check_disk(0, s);
       }},
      {"web update finish", false,
       [](wizard_screen& s) {
         stg.num_to_install = 1;
         net_done(0, s);
       }},
      {"web update already up to date", false, [](wizard_screen& s) { net_done(0, s); }},
      {"web update failed", false,
       [](wizard_screen& s) {
         stg.num_to_install = 1;
         stg.extract_failed = 1;
         net_done(0, s);
       }},
      {"web demo start, a copy installed", false, [](wizard_screen& s) { demo_start(0, s); }},
      {"web demo licence", false, [](wizard_screen& s) { demo_see_eula(0, s); }},
      {"web demo destination", false, [](wizard_screen& s) { demo_pick_dest(0, s); }},
      {"web demo finish, not recorded", false,
       [](wizard_screen& s) {
         dvd_state.unrecorded = EACCES;
         demo_done(0, s);
       }},
      {"web demo failed", false,
       [](wizard_screen& s) {
         stg.extract_failed = 1;
         demo_done(0, s);
       }},
  };
  const char* const codes[] = {"en", "fr", "de", "ru", "it", "es"};
  for (int lang = 0; lang < 6; ++lang) {
    language in(lang);
    for (const page& p : pages) {
      SCOPED_TRACE(std::string(codes[lang]) + " " + p.what);
      dest_dir_path = copy;
      all_kestrows = {copy, other};
      num_install_errors = 0;
      dvd_state.unrecorded = 0;
      stg.extract_failed = 0;
      stg.num_to_install = stg.num_to_delete = 0;
      dvd_path = "/m/";
      stg.dir_state = dir_read;
      stg.has_sim = stg.has_global = 1;
      wizard_screen s;
      p.make(s);
      ASSERT_FALSE(s.body.empty());
      const wizard_layout lay = wizard_page_layout(s);
      ASSERT_FALSE(lay.rows.empty());
      EXPECT_EQ(missing_word(s, lay), "") << "a word of the body is not drawn:\n" << s.body;
      const float row_bottom = lay.last_row_y - wizard_row_descent;
      if (p.map) {
        EXPECT_GT(row_bottom, kMapBottom + kMapHeight) << "a row runs into the map";
      }
      if (s.body_lowest >= 0) {
        EXPECT_GE(lay.last_row_y, s.body_lowest) << "a row runs into the page's widgets";
      }
      if (!s.choice_labels.empty()) {
        EXPECT_GT(row_bottom, lay.first_choice_y + wizard_choice_half) << "a row runs into a choice";
      }
    }
  }
  dvd_path.clear();
  dest_dir_path.clear();
  all_kestrows.clear();
  dvd_state.unrecorded = 0;
  stg.extract_failed = 0;
  stg.num_to_install = 0;
  num_install_errors = 0;
}

// Text that must stay inside the wizard's panels, in every shipped language: every text of the
// translation tables and the destination page, with long paths, wrapped to the page's widths
// draws no row wider than its wrap width; every flow's step names fit the sidebar on one row.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "harness/language_scope.h"
#include "OGL_font.h"
#include "UTL_translate.h"
#include "copy_flows.h"
#include "harness/test_env.h"
#include "hl_types.h"
#include "web_flows.h"
#include "wizard.h"
#include "wizard_steps.h"

namespace {

struct shipped_language {
  int lang;
  const char* name;
  const char* table;  // the table file whose texts the language shows
};
// English shows the tables' English sides.
const shipped_language kShipped[] = {{0, "English", "German.txt"},
                                     {1, "French", "French.txt"},
                                     {2, "German", "German.txt"},
                                     {3, "Russian", "Russian.txt"}};

// A path of `bytes` bytes or a little more below a home folder, through folders whose names
// hold blanks, accents and Cyrillic letters.
std::string long_path(size_t bytes) {
  std::string p = "/home/pilot with a rather long name/Flugsimulation";
  for (int i = 0; p.size() < bytes; ++i)
    p += "/Ordner " + std::to_string(i) + (i % 3 == 0 ? " Überflüge" : i % 3 == 1 ? " Папка сценариев" : " dossier");
  return p + "/";
}

// Every text a table gives its language (the English side for English), line breaks unescaped
// and each placeholder filled with a long path.
std::vector<std::string> table_texts(const shipped_language& l, const std::string& path) {
  std::ifstream in(vt_source_dir() + "/resources/translations/" + l.table);
  std::vector<std::string> texts;
  std::string line;
  const std::regex placeholder("%[0-9]+:[^%]*%");
  while (std::getline(in, line)) {
    size_t kind = line.find(' '), sep = line.find("====");
    if (kind == std::string::npos || sep == std::string::npos) continue;
    std::string text = l.lang == 0 ? line.substr(kind + 1, sep - kind - 1) : line.substr(sep + 4);
    str_unescape(text);
    texts.push_back(std::regex_replace(text, placeholder, path));
  }
  return texts;
}

// The width a row is drawn with: the advances OGL_string moves the pen by.
float drawn_width(TT_font_info* f, const unsigned char* p, const unsigned char* end) {
  float pen = 0;
  unsigned code;
  while (p < end) {
    p = OGL_utf8_next(p, end, &code);
    pen += f->require_char(code);
  }
  return pen;
}

// The rows OGL_string draws the text in, wrapped to `wrap` in style (0 regular, 1 bold): each is
// at most the wrap width wide as drawn, but for a row of one character wider than it. Returns
// the number of rows too wide (each reported).
int rows_too_wide(const std::string& text, float wrap, int style, const char* what) {
  TT_font_info* f = OGL_font(style);
  const unsigned char *p = reinterpret_cast<const unsigned char*>(text.data()), *end = p + text.size();
  int bad = 0;
  unsigned code;
  while (p < end) {
    OGL_line_t l = OGL_walk_line(f, p, end, wrap, 0);
    float w = drawn_width(f, p, l.end);
    if (w > wrap && OGL_utf8_next(p, end, &code) != l.end) {
      ADD_FAILURE() << what << ": a row " << w << " units wide for a wrap of " << wrap << ": "
                    << std::string(reinterpret_cast<const char*>(p), l.end - p);
      ++bad;
    }
    p = l.next;
  }
  return bad;
}

}  // namespace

// The page's title (bold, 540), its body (540) and the progress text (520) wrap every text the
// language can show, with paths of 600 and 1,000 bytes in its placeholders, and the destination
// page's body for a long parent folder.
TEST(WizardText, WrappedRowsStayWithinTheirWrapWidthInEveryLanguage) {
  vt_temp_dir home("home");
  for (const shipped_language& l : kShipped) {
    language in(l.lang);
    for (size_t bytes : {600u, 1000u}) {
      const std::string path = long_path(bytes);
      std::vector<std::string> texts = table_texts(l, path);
      ASSERT_GT(texts.size(), 200u) << l.table;
      std::string dest, body;
      pick_install_page(path, "Vantrel 10", home.path, dest, body);
      texts.push_back(body);
      int bad = 0;
      for (const std::string& t : texts) {
        bad += rows_too_wide(t, 540, 1, l.name);
        bad += rows_too_wide(t, 540, 0, l.name);
        bad += rows_too_wide(t, 520, 0, l.name);
        if (bad > 5) FAIL() << l.name << ": more rows too wide";
      }
    }
  }
}

// Each flow's step names, as the sidebar draws them for a step that is current (bold where that
// fits) and for one that is not: one row inside the sidebar, the name whole or its head with
// "...". The shipped languages' names all fit whole.
TEST(WizardText, SidebarStepNamesFitOneRowInEveryLanguage) {
  const std::vector<void (*)()> flows = {
      declare_install_flow, declare_repair_flow, declare_scenery_flow,
      [] { declare_update_flow(true); }, [] { declare_update_flow(false); }, declare_demo_flow};
  for (int lang = 0; lang < 6; ++lang) {
    language in(lang);
    for (auto declare : flows) {
      declare();
      for (const std::string& name : step_names)
        for (bool current : {false, true}) {
          sidebar_row row = wizard_sidebar_row(name, current);
          SCOPED_TRACE("language " + std::to_string(lang) + (current ? ", current: " : ": ") + name);
          EXPECT_LE(OGL_measure_style(row.text, row.style), kSidebarTextWidth) << row.text;
          EXPECT_EQ(row.style, current && OGL_measure_style(name, 1) <= kSidebarTextWidth ? 1 : 0);
          if (lang <= 3) {
            EXPECT_EQ(row.text, name);
          } else if (row.text != name) {
            ASSERT_GT(row.text.size(), 3u);
            EXPECT_EQ(row.text.substr(row.text.size() - 3), "...");
            EXPECT_EQ(name.compare(0, row.text.size() - 3, row.text, 0, row.text.size() - 3), 0);
          }
        }
    }
  }
  step_names.clear();
  step_funcs.clear();
}

// A name too wide for the sidebar even in the regular face keeps the head that fits, with "...",
// never cut inside a UTF-8 character.
TEST(WizardText, SidebarCutsANameTooWideForIt) {
  language in(3);
  const std::string name = "Проверка всех установленных сценариев и их файлов";
  for (bool current : {false, true}) {
    sidebar_row row = wizard_sidebar_row(name, current);
    EXPECT_EQ(row.style, 0);
    EXPECT_LE(OGL_measure_style(row.text, 0), kSidebarTextWidth) << row.text;
    EXPECT_GT(OGL_measure_style(row.text, 0), kSidebarTextWidth - 20) << row.text;
    ASSERT_GT(row.text.size(), 3u);
    EXPECT_EQ(row.text.substr(row.text.size() - 3), "...");
    std::string head = row.text.substr(0, row.text.size() - 3);
    EXPECT_EQ(name.compare(0, head.size(), head), 0) << row.text;
    EXPECT_NE(head.back(), ' ');
    EXPECT_NE((unsigned char)name[head.size()] & 0xC0, 0x80) << "cut inside a character";
  }
}

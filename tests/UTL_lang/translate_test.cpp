// Translation tables: language choice, the loader's diagnostics, lookups, plural forms and the
// "--missing_strings" log.
#include <gtest/gtest.h>

#include <cstdlib>

#include "UTL_cmdline.h"
#include "UTL_translate.h"
#include "harness/test_env.h"
#include "hl_types.h"

namespace {
// Sends the log to a private file for the test's lifetime and reads it back.
struct log_capture {
  vt_temp_dir dir{"lang"};
  std::string file = dir / "log.txt";
  // Opening xer on a fresh file per capture lets each test compare the whole log text exactly, and
  // closing it in the destructor returns the log when the test's scope ends.
  log_capture() { xer.open(file); }
  ~log_capture() { xer.close(); }
  std::string text() {
    // Flushing first makes lines still held in the writer's buffer part of the text read back.
    xer.flush();
    return vt_read_file(file);
  }
};

// The default head is the one the loader accepts; each call rewrites the same table.txt, so a
// later call replaces the earlier table's text.
std::string table_file(const vt_temp_dir& dir, const std::string& body, const char* head = "A\n900\nTRANSLATION\n") {
  std::string path = dir / "table.txt";
  vt_write_file(path, head + body);
  return path;
}

void set_options(std::initializer_list<const char*> items) {
  // Clearing first means an empty list leaves no options at all, so a --lang or --missing_strings
  // from an earlier call cannot leak in.
  cmdline.clear();
  for (const char* i : items) cmdline.add_item(i);
}

// Unsetting all three locale variables on entry and exit keeps the caller's environment out of the
// rows and the rows' values out of later tests.
struct env_guard {
  env_guard() { clear(); }
  ~env_guard() { clear(); }
  static void clear() {
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("LANG");
  }
};
}  // namespace

TEST(Languages, TableRowsAndList) {
  std::vector<int> v = {42};
  // The 42 is gone afterwards: the call replaces the vector's contents rather than appending.
  UTL_lang_get_languages(v);
  EXPECT_EQ(v, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(UTL_lang_get_button(1), "|Fran\xC3\xA7" "ais");
  EXPECT_EQ(UTL_lang_get_button(3), "|Русский");
  EXPECT_EQ(UTL_lang_get_folder(5), "Spanish/");
}

TEST(Languages, DefaultFromOptionThenEnvironment) {
  log_capture log;
  env_guard env;
  struct row {
    const char* lang_opt;  // null: no --lang
    const char* lc_all;    // null: unset
    const char* lc_messages;
    const char* lang;
    // A want of -1 is the no-default result: an unknown --lang falls through to the environment,
    // but a --lang that is upper case or a full locale, "C", "POSIX", an empty LC_ALL and no
    // variables at all each give -1.
    int want;
  } rows[] = {
      {"ru", nullptr, nullptr, "de_DE.UTF-8", 3},
      {"xx", nullptr, nullptr, "de_DE.UTF-8", 2},
      {"de", nullptr, nullptr, nullptr, 2},
      {"DE", nullptr, nullptr, nullptr, -1},
      {"de_DE", nullptr, nullptr, nullptr, -1},
      {nullptr, "", nullptr, "fr_FR", -1},  // LC_ALL is set (empty) and decides alone
      {nullptr, "es_ES.UTF-8", "de_DE", "fr_FR", 5},
      {nullptr, nullptr, "it_IT", "fr_FR", 4},
      {nullptr, nullptr, nullptr, "fr_CA.UTF-8", 1},
      {nullptr, nullptr, nullptr, "C", -1},
      {nullptr, nullptr, nullptr, "POSIX", -1},
      {nullptr, nullptr, nullptr, "en_US.UTF-8", 0},
      {nullptr, nullptr, nullptr, nullptr, -1},
  };
  for (const row& r : rows) {
    // Each row starts from an unset environment, so a variable set by the previous row cannot take
    // part.
    env_guard::clear();
    if (r.lang_opt) set_options({(std::string("--lang=") + r.lang_opt).c_str()});
    else set_options({});
    if (r.lc_all) setenv("LC_ALL", r.lc_all, 1);
    if (r.lc_messages) setenv("LC_MESSAGES", r.lc_messages, 1);
    if (r.lang) setenv("LANG", r.lang, 1);
    EXPECT_EQ(UTL_get_default_language(), r.want)
        << (r.lang_opt ? r.lang_opt : "-") << " " << (r.lc_all ? r.lc_all : "-") << " "
        << (r.lc_messages ? r.lc_messages : "-") << " " << (r.lang ? r.lang : "-");
  }
  set_options({});
}

// Every built-in table loads without a single diagnostic and translates.
TEST(Tables, BuiltInTablesLoadCleanly) {
  // No --missing_strings, so the exact log check below sees only the language change line and any
  // loader diagnostics.
  set_options({});
  const struct {
    int lang;
    const char* name;
    const char* cancel;
  } rows[] = {{1, "Fran\xC3\xA7" "ais", "Annuler"}, {2, "Deutsch", "Abbrechen"}, {3, "Русский", "Отменить"}};
  for (const auto& r : rows) {
    log_capture log;
    UTL_translate_load(r.lang);
    EXPECT_EQ(log.text(), std::string(" ==== CHANGING LANGUAGE TO: ") + r.name + ". ====\n");
    EXPECT_EQ(UTL_translate_string("Cancel", 0), r.cancel);
    // Line breaks in a table entry arrive as real line ends.
    std::string t = UTL_translate_string("\n\n%1:server% is finished.", 0);
    EXPECT_EQ(t.substr(0, 2), "\n\n");
    EXPECT_NE(t, "\n\n%1:server% is finished.");
  }
  // Later tests then start with no table loaded.
  UTL_translate_clear();
}

TEST(Tables, ItalianAndSpanishFallBackToEnglish) {
  // Italian (4) and Spanish (5) have no built-in table, so English texts come back unchanged and
  // the plural follows the singular-only-for-1 rule: 0 picks the plural key.
  for (int lang : {4, 5}) {
    log_capture log;
    UTL_translate_load(lang);
    std::string want = std::string(" ==== CHANGING LANGUAGE TO: ") + (lang == 4 ? "Italiano" : "Español") +
                       ". ====\nCould not find translation file: RESOURCE:" +
                       (lang == 4 ? "Italian" : "Spanish") + ".txt; using English.\n";
    EXPECT_EQ(log.text(), want);
    EXPECT_EQ(UTL_translate_string("Cancel", 0), "Cancel");
    EXPECT_EQ(UTL_translate_plural(0, "%1:n% file", "%1:n% files"), "%1:n% files");
  }
  UTL_translate_clear();
}

TEST(Tables, BadHeaderIsRefused) {
  vt_temp_dir dir("lang");
  // Each head breaks one of the three header lines in turn: the version, the TRANSLATION word, the
  // first line.
  const char* heads[] = {"A\n800\nTRANSLATION\n", "A\n900\nSERVERS\n", "X\n900\nTRANSLATION\n"};
  for (const char* head : heads) {
    log_capture log;
    std::string path = table_file(dir, "STRING Cancel====Abbrechen\n", head);
    UTL_translate_load_table(path, 2);
    EXPECT_EQ(log.text(), " ==== CHANGING LANGUAGE TO: Deutsch. ====\nTranslation file " + path +
                              " is not version 900 or has a bad header.\n");
    EXPECT_EQ(UTL_translate_string("Cancel", 0), "Cancel");
  }
  UTL_translate_clear();
}

// Each faulty line gets its message; lines without separator or right side and second
// translations are dropped, the rest is stored as written.
TEST(Tables, DiagnosticsOnFixtureTable) {
  vt_temp_dir dir("lang");
  log_capture log;
  // Lines that do not start with STRING or GENITIVE after leading blanks are skipped without a
  // message, as the comment, the blank and CR lines, STRINGX and a bare STRING show; the key's
  // spacing is taken as written after "STRING ", so the second line gives the key " Spaced".
  const std::string body =
      "# comment line\n"
      "\n\r\n"
      "  \tSTRING Hello====Hallo\n"
      "STRING Hello====Servus\n"
      "STRING  Spaced====Eng\n"
      "STRING Hi====H\n"
      "STRING Empty====\n"
      "STRING NoSplit\n"
      "STRING a====b====c\n"
      "STRING Files: %1:n%====Dateien: %2:n%\n"
      "STRING Bad \xE2\x82====Schlecht\n"
      "STRING |-I agree!====Ich stimme zu\n"
      "STRING Tail  ====Ende \n"
      "STRING Two\\nLines====Zwei\\nZeilen\n"
      "STRINGX Glued====x\n"
      "STRING\n"
      "GENITIVE Hello====Genitiv\n";
  UTL_translate_load_table(table_file(dir, body), 2);
  const std::string e = "ERROR: language file line '";
  const std::string want =
      " ==== CHANGING LANGUAGE TO: Deutsch. ====\n" +
      e + "Hello====Servus' is a second translation of Hello====Hallo\n" +
      e + " Spaced====Eng' does not have the same leading spaces.\n" +
      e + "Empty====' missing right side translation.\n" +
      e + "NoSplit' missing ==== splitter.\n" +
      e + "Files: %1:n%====Dateien: %2:n%' has incorrect translated parameters.\n" +
      e + "Bad \xE2\x82====Schlecht' contains invalid UTF8 characters.\n" +
      e + "|-I agree!====Ich stimme zu' does not have its help tips correctly formatted.\n" +
      e + "Tail  ====Ende ' does not have the same trailing spaces.\n";
  EXPECT_EQ(log.text(), want);
  EXPECT_EQ(UTL_translate_string("Hello", 0), "Hallo");
  EXPECT_EQ(UTL_translate_string(" Spaced", 0), "Eng");
  EXPECT_EQ(UTL_translate_string("Hi", 0), "H");
  EXPECT_EQ(UTL_translate_string("Empty", 0), "Empty");
  // Only the first ==== splits, so the rest of the line, second splitter included, is the
  // translation.
  EXPECT_EQ(UTL_translate_string("a", 0), "b====c");
  EXPECT_EQ(UTL_translate_string("Files: %1:n%", 0), "Dateien: %2:n%");
  EXPECT_EQ(UTL_translate_string("Two\nLines", 0), "Zwei\nZeilen");
  EXPECT_EQ(UTL_translate_string("Glued", 0), "Glued");
  // The second argument 1 looks in the GENITIVE table, so the same key there did not count as a
  // second translation.
  EXPECT_EQ(UTL_translate_string("Hello", 1), "Genitiv");  // one entry per table
  UTL_translate_clear();
}

TEST(Tables, GenitiveWithoutPluralWarnsUnderRussianRule) {
  vt_temp_dir dir("lang");
  log_capture log;
  // A GENITIVE entry under the Russian rule (3) with no STRING entry for the same key is stored
  // with a warning rather than an error.
  UTL_translate_load_table(table_file(dir, "GENITIVE %1:n% things====%1:n% вещи\n"), 3);
  EXPECT_EQ(log.text(),
            " ==== CHANGING LANGUAGE TO: Русский. ====\nWARNING: language file line %1:n% things===="
            "%1:n% вещи is provided in genitive but not plural case.\n");
  UTL_translate_clear();
}

TEST(Plurals, RulePerLanguage) {
  vt_temp_dir dir("lang");
  log_capture log;
  const std::string body =
      "STRING %1:n% file====ONE\n"
      "STRING %1:n% files====MANY\n"
      "GENITIVE %1:n% files====FEW\n";
  const std::string path = table_file(dir, body);
  struct row {
    int lang;
    int n;
    const char* want;
  } rows[] = {
      // French: singular below 2.
      {1, 0, "ONE"}, {1, 1, "ONE"}, {1, -5, "ONE"}, {1, 2, "MANY"},
      // German (and English, Italian, Spanish): singular for exactly 1.
      {2, 0, "MANY"}, {2, 1, "ONE"}, {2, 2, "MANY"}, {2, -1, "MANY"},
      // Russian: the genitive table after 2, 3, 4 except 12 to 14.
      {3, 1, "ONE"}, {3, 2, "FEW"}, {3, 22, "FEW"}, {3, 104, "FEW"}, {3, 12, "MANY"},
      {3, 13, "MANY"}, {3, 25, "MANY"}, {3, 21, "MANY"}, {3, 0, "MANY"}, {3, -2, "MANY"},
  };
  for (const row& r : rows) {
    // Loading the same file again under another language swaps the rule while the entries stay the
    // same.
    UTL_translate_load_table(path, r.lang);
    EXPECT_EQ(UTL_translate_plural(r.n, "%1:n% file", "%1:n% files"), r.want)
        << "lang " << r.lang << " n " << r.n;
  }
  // Without the genitive entry, Russian falls back to the ordinary plural.
  UTL_translate_load_table(table_file(dir, "STRING %1:n% files====MANY\n"), 3);
  EXPECT_EQ(UTL_translate_plural(22, "%1:n% file", "%1:n% files"), "MANY");
  // With no table the English rule applies and the chosen key itself comes back: 0 gives the
  // plural key, 1 the singular.
  UTL_translate_clear();
  EXPECT_EQ(UTL_translate_plural(0, "%1:n% file", "%1:n% files"), "%1:n% files");
  EXPECT_EQ(UTL_translate_plural(1, "%1:n% file", "%1:n% files"), "%1:n% file");
}

TEST(Plurals, RussianTableFormsForNumbers) {
  UTL_translate_load(3);
  auto secs = [](int n) {
    // UTL_string_sub puts the number into the placeholder, so each result is the form the built-in
    // Russian or French table gives for that count.
    return UTL_string_sub(UTL_translate_plural(n, "%1:seconds% second", "%1:seconds% seconds"),
                          std::to_string(n));
  };
  EXPECT_EQ(secs(1), "1 секунда");
  EXPECT_EQ(secs(3), "3 секунды");
  EXPECT_EQ(secs(5), "5 секунд");
  EXPECT_EQ(secs(12), "12 секунд");
  UTL_translate_load(1);
  // Under the French rule 0 is singular, so the form is heure, not heures.
  EXPECT_EQ(UTL_string_sub(UTL_translate_plural(0, "%1:hours% hour", "%1:hours% hours"), "0"), "0 heure");
  UTL_translate_clear();
}

TEST(MissingStrings, LoggedOnceAsTableLine) {
  // With no table loaded nothing is logged, even when asked.
  set_options({"--missing_strings"});
  {
    log_capture log;
    UTL_translate_clear();
    EXPECT_EQ(UTL_translate_string("Quit", 0), "Quit");
    EXPECT_EQ(log.text(), "");
  }
  log_capture log;
  UTL_translate_load(2);
  // Three misses of one text give one log line; the line shows the key on both sides with line
  // ends escaped, ready to be pasted into a table.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(UTL_translate_string("Not\nthere\r", 0), "Not\nthere\r");
  EXPECT_EQ(UTL_translate_string("Cancel", 0), "Abbrechen");
  EXPECT_EQ(log.text(), " ==== CHANGING LANGUAGE TO: Deutsch. ====\nSTRING Not\\nthere\\r====Not\\nthere\\r\n");
  // Without the option a miss is silent.
  set_options({});
  // The log file keeps the earlier lines, so the check looks for the new text instead of comparing
  // the whole log.
  UTL_translate_load(2);
  UTL_translate_string("Also not there", 0);
  EXPECT_EQ(log.text().find("Also not there"), std::string::npos);
  UTL_translate_clear();
}

TEST(Unescape, CrThenLf) {
  // In c\\n the first backslash is kept as it is and the following \n still becomes a line end; \x
  // is not an escape and stays as written.
  std::string s = "a\\nb\\rc\\\\n\\x";
  str_unescape(s);
  EXPECT_EQ(s, "a\nb\rc\\\n\\x");
}

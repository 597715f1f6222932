/*
 * Loads one language's translation table from a versioned file into two hash maps, and answers
 * lookups of English texts from them, falling back to the English text itself.
 * UTL_translate_load_table resets all state, reads each STRING or GENITIVE line and passes its
 * entry to load_entry, which checks placeholders, UTF-8, help tips and spaces before storing it.
 * has_translation is set only after a complete read, so an unreadable table leaves every lookup
 * returning English. UTL_translate_plural chooses the form by plural_mode, and for rule 2 it may
 * use the genitive table. The placeholder scanner serves both the load-time check and the
 * substitution.
 */
#include "UTL_translate.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>

#include "UTL_cmdline.h"
#include "butn.h"
#include "hl_types.h"
#include "xmap.h"

// The row index is the language index, and the last field is the plural rule that a load copies
// into plural_mode; English has no resource name.
const lang_info_t kLangInfo[6] = {
    {"|English", "English/", nullptr, nullptr, "en", 9, 1},
    {"|Fran\xC3\xA7" "ais", "French/", "RESOURCE:French.txt", "Resources/text/French.txt", "fr", 12, 0},
    {"|Deutsch", "German/", "RESOURCE:German.txt", "Resources/text/German.txt", "de", 7, 1},
    {"|\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9", "Russian/", "RESOURCE:Russian.txt",
     "Resources/text/Russian.txt", "ru", 32, 2},
    {"|Italiano", "Italian/", "RESOURCE:Italian.txt", "Resources/text/Italian.txt", "it", 16, 1},
    {"|Espa\xC3\xB1ol", "Spanish/", "RESOURCE:Spanish.txt", "Resources/text/Spanish.txt", "es", 10, 1},
};

namespace {
// Table 0: ordinary texts and singular/plural forms; table 1: Russian genitive plurals.
std::unordered_map<std::string, std::string> dictionary[2];
std::vector<std::string> genitive_order;  // table 1's keys as read, for the load-time warning
// 0 until a table has been read to the end; while it is 0, every lookup returns its English text
// unchanged.
int has_translation = 0;
int plural_mode = 1;
int log_missing = 0;
// English texts already logged as missing, so that each one is reported once per load, whichever
// table was asked.
std::set<std::string> logged;

void reset_tables() {
  dictionary[0].clear();
  dictionary[1].clear();
  genitive_order.clear();
  logged.clear();
}

// A byte-wise check that every multi-byte sequence is complete inside the text.
bool valid_utf8(const std::string& s) {
  // Checks only the shape of each lead byte and how many continuation bytes follow; a lead byte
  // 0xE2, for example, needs two bytes of the form 10xxxxxx.
  size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char c = s[i];
    size_t more;
    if (c < 0x80) more = 0;
    else if ((c & 0xE0) == 0xC0) more = 1;
    else if ((c & 0xF0) == 0xE0) more = 2;
    else if ((c & 0xF8) == 0xF0) more = 3;
    else return false;
    ++i;
    for (size_t k = 0; k < more; ++k, ++i)
      if (i >= n || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return false;
  }
  return true;
}

// Counts ASCII spaces only, not tabs; for an all-space text, both counts equal its size.
size_t leading_spaces(const std::string& s) {
  size_t k = 0;
  while (k < s.size() && s[k] == ' ') ++k;
  return k;
}

size_t trailing_spaces(const std::string& s) {
  size_t k = 0;
  while (k < s.size() && s[s.size() - 1 - k] == ' ') ++k;
  return k;
}

// One entry text ("english====translation") of table `table`; every problem is logged.
void load_entry(const std::string& entry, int table) {
  const std::string err = "ERROR: language file line '" + entry;
  size_t sep = entry.find("====");
  if (sep == std::string::npos) {
    xer << err << "' missing ==== splitter." << "\n";
    return;
  }
  // "a====" has sep 1 and size 5, so its right side is empty and it is rejected; an empty left
  // side is accepted.
  if (sep + 4 == entry.size()) {
    xer << err << "' missing right side translation." << "\n";
    return;
  }
  std::string en = entry.substr(0, sep), tr = entry.substr(sep + 4);
  // Unescaping comes first, so the checks below compare the texts as they will be shown.
  str_unescape(en);
  str_unescape(tr);

  std::vector<int> pe, pt;
  UTL_string_check(en, pe);
  UTL_string_check(tr, pt);
  // Multisets ignore order but count repeats: "%1:a% %2:b%" against "%2:b% %1:a%" passes, while
  // "%1:a%" against "%1:a% %1:a%" fails. Like the checks below, a mismatch is only logged and the
  // entry is still stored.
  std::multiset<int> me(pe.begin(), pe.end()), mt(pt.begin(), pt.end());
  if (me != mt) xer << err << "' has incorrect translated parameters." << "\n";

  if (!valid_utf8(entry)) xer << err << "' contains invalid UTF8 characters." << "\n";

  std::string e1, e2, e3, t1, t2, t3;
  BTN_expand_label(en, e1, e2, e3);
  BTN_expand_label(tr, t1, t2, t3);
  // A help tip that is present in the English text must also be present in the translation; an
  // extra tip in the translation is not reported.
  if ((!e1.empty() && t1.empty()) || (!e2.empty() && t2.empty()) || (!e3.empty() && t3.empty()))
    xer << err << "' does not have its help tips correctly formatted." << "\n";

  if (leading_spaces(en) != leading_spaces(tr))
    xer << err << "' does not have the same leading spaces." << "\n";
  if (trailing_spaces(en) != trailing_spaces(tr))
    xer << err << "' does not have the same trailing spaces." << "\n";

  // The first translation of a text is kept; a later one is logged and dropped.
  auto it = dictionary[table].find(en);
  if (it != dictionary[table].end()) {
    xer << err << "' is a second translation of " << en << "====" << it->second << "\n";
    return;
  }
  dictionary[table].emplace(en, tr);
  if (table == 1) genitive_order.push_back(en);
}

// NUL also ends a line, so a stray zero byte splits it.
bool line_end(char c) { return c == '\r' || c == '\n' || c == 0; }
}  // namespace

void UTL_lang_get_languages(std::vector<int>& v) {
  static const std::vector<int> langs = {0, 1, 2, 3, 4, 5};
  v = langs;
}

std::string UTL_lang_get_button(int lang) { return kLangInfo[lang].button; }
std::string UTL_lang_get_folder(int lang) { return kLangInfo[lang].folder; }

int UTL_get_default_language() {
  std::vector<int> langs;
  UTL_lang_get_languages(langs);
  if (langs.empty()) return -1;
  // With a single language there is nothing to choose.
  if (langs.size() == 1) return langs[0];
  if (cmdline.has_option("--lang")) {
    std::string want = cmdline.get_option("--lang");
    for (int l : langs)
      if (want == kLangInfo[l].code) return l;
  }
  // The first variable that is set decides, even when it is empty.
  const char* value = nullptr;
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if ((value = getenv(var)) != nullptr) break;
  if (!value) return -1;
  for (int l : langs)
    if (strncmp(value, kLangInfo[l].code, 2) == 0) return l;
  return -1;
}

void UTL_translate_clear() {
  reset_tables();
  has_translation = 0;
  log_missing = 0;
  plural_mode = 1;
}

void UTL_translate_load(int lang) {
  // English's null resource is passed on as an empty path.
  UTL_translate_load_table(kLangInfo[lang].resource ? kLangInfo[lang].resource : "", lang);
}

void UTL_translate_load_table(const std::string& path, int lang) {
  const lang_info_t& row = kLangInfo[lang];
  // + 1 skips the leading '|' of the button label.
  xer << " ==== CHANGING LANGUAGE TO: " << (row.button + 1) << ". ====" << "\n";
  // State is cleared before reading, so a failed read keeps no old table, yet plural_mode is
  // already the new language's.
  reset_tables();
  has_translation = 0;
  plural_mode = row.plural_rule;
  log_missing = 0;

  xmap_class view(path, 0, 0);
  if (!view.begin || view.begin == view.end) {
    xer << "Could not find translation file: " << path << "; using English." << "\n";
    return;
  }
  static const int versions[] = {900, 0};
  if (view.check_file(10001, versions, "TRANSLATION", nullptr) != 900) {
    xer << "Translation file " << path << " is not version 900 or has a bad header." << "\n";
    return;
  }

  // Reading starts at the view's cursor, not at its beginning.
  const char* p = view.cursor;
  const char* end = view.end;
  while (p < end) {
    while (p < end && (line_end(*p) || *p == ' ' || *p == '\t')) ++p;
    if (p >= end) break;
    const char* line = p;
    while (p < end && !line_end(*p)) ++p;
    std::string text(line, p);
    int table = -1;
    size_t kw = 0;
    if (text.compare(0, 6, "STRING") == 0) table = 0, kw = 6;
    else if (text.compare(0, 8, "GENITIVE") == 0) table = 1, kw = 8;
    // The keyword must be followed by one space or tab, which is dropped; "STRINGS x" and unknown
    // keywords are ignored, and a second space stays part of the English text.
    if (table < 0 || text.size() <= kw || (text[kw] != ' ' && text[kw] != '\t')) continue;
    load_entry(text.substr(kw + 1), table);
  }

  // Every key in genitive_order was stored in table 1, so the operator[] here only reads an
  // existing value.
  if (plural_mode == 2)
    for (const std::string& en : genitive_order)
      if (!dictionary[0].count(en))
        xer << "WARNING: language file line " << en << "====" << dictionary[1][en]
            << " is provided in genitive but not plural case." << "\n";

  has_translation = 1;
  // Missing texts are logged only after a successful load, and only when "--missing_strings" is
  // given.
  log_missing = cmdline.has_option("--missing_strings") ? 1 : 0;
}

std::string UTL_translate_string(const std::string& english, int table) {
  if (!has_translation) return english;
  const auto& dict = dictionary[table == 1 ? 1 : 0];
  auto it = dict.find(english);
  if (it != dict.end()) return it->second;
  // The log line uses the table's own format, with CR and LF escaped again, so that it can be
  // pasted into a table.
  if (log_missing && !logged.count(english)) {
    std::string esc;
    for (char c : english) {
      if (c == '\r') esc += "\\r";
      else if (c == '\n') esc += "\\n";
      else esc += c;
    }
    xer << "STRING " << esc << "====" << esc << "\n";
    logged.insert(english);
  }
  return english;
}

std::string UTL_translate_plural(int n, const std::string& singular, const std::string& plural) {
  switch (plural_mode) {
    case 0:
      // Rule 0: n of 0 and 1 take the singular, and 2 or more the plural.
      return UTL_translate_string(n < 2 ? singular : plural, 0);
    case 2: {
      if (n == 1) return UTL_translate_string(singular, 0);
      int r10 = n % 10, r100 = n % 100;
      // n=22 gives r10 2 and r100 22, so it counts as few; n=12 falls in 10..20 and n=21 has r10
      // 1, so neither does.
      bool few = r10 >= 2 && r10 <= 4 && !(r100 >= 10 && r100 <= 20);
      // Without a genitive entry, the table-0 plural translation is used instead of falling back
      // to English.
      if (few && has_translation && dictionary[1].count(plural))
        return UTL_translate_string(plural, 1);
      return UTL_translate_string(plural, 0);
    }
    default:
      // Rule 1: only n==1 takes the singular, so 0 takes the plural.
      return UTL_translate_string(n == 1 ? singular : plural, 0);
  }
}

static void replace_all(std::string& s, const char* from, char to) {
  size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    // `from` must be two characters long; skipping one past the inserted character stops it from
    // being matched again.
    s.replace(pos, 2, 1, to);
    pos += 1;
  }
}

void str_unescape(std::string& s) {
  replace_all(s, "\\r", '\r');
  replace_all(s, "\\n", '\n');
}

// ---- placeholders -------------------------------------------------------------------------

namespace {
// Finds the placeholder at or after p: [open, close] and its number; false when none is left.
// A '%' that does not start a placeholder only advances the scan by one byte.
bool next_placeholder(const std::string& t, size_t& p, size_t& open, size_t& close, int& num) {
  while (true) {
    // "%1:file%" gives open 0, colon 2, close 7 and atoi("1:file%") 1; in "50% off" no colon
    // follows, so the scan moves on.
    open = t.find('%', p);
    if (open == std::string::npos) return false;
    size_t colon = t.find(':', open);
    if (colon == std::string::npos) { p = open + 1; continue; }
    close = t.find('%', colon);
    if (close == std::string::npos) { p = open + 1; continue; }
    num = atoi(t.c_str() + open + 1);
    if (num <= 0) { p = open + 1; continue; }
    return true;
  }
}
}  // namespace

void UTL_string_check(const std::string& text, std::vector<int>& nums) {
  size_t p = 0, open, close;
  int num;
  while (next_placeholder(text, p, open, close, num)) {
    nums.push_back(num);
    // The scan resumes after the closing '%', so one '%' never serves as the end of one
    // placeholder and the start of the next.
    p = close + 1;
  }
}

std::string UTL_string_sub_x(const std::string& text, int count, const std::string** args) {
  std::string out = text;
  size_t p = 0, open, close;
  int num;
  while (next_placeholder(out, p, open, close, num)) {
    // A placeholder numbered above count stays as it is, and the scan moves one byte past its '%'.
    if (num > count) {
      p = open + 1;
      continue;
    }
    // args must hold at least count pointers.
    const std::string& a = *args[num - 1];
    out.replace(open, close - open + 1, a);
    // Scanning resumes after the inserted text, so an argument such as "%1:a%" stays literal.
    p = open + a.size();
  }
  return out;
}

// Each overload wraps its arguments in an array of pointers with count equal to their number; any
// higher-numbered placeholder stays in the text.
std::string UTL_string_sub(const std::string& t, const std::string& a1) {
  const std::string* a[] = {&a1};
  return UTL_string_sub_x(t, 1, a);
}
std::string UTL_string_sub(const std::string& t, const std::string& a1, const std::string& a2) {
  const std::string* a[] = {&a1, &a2};
  return UTL_string_sub_x(t, 2, a);
}
std::string UTL_string_sub(const std::string& t, const std::string& a1, const std::string& a2,
                           const std::string& a3) {
  const std::string* a[] = {&a1, &a2, &a3};
  return UTL_string_sub_x(t, 3, a);
}
std::string UTL_string_sub(const std::string& t, const std::string& a1, const std::string& a2,
                           const std::string& a3, const std::string& a4) {
  const std::string* a[] = {&a1, &a2, &a3, &a4};
  return UTL_string_sub_x(t, 4, a);
}
std::string UTL_string_sub(const std::string& t, const std::string& a1, const std::string& a2,
                           const std::string& a3, const std::string& a4, const std::string& a5) {
  const std::string* a[] = {&a1, &a2, &a3, &a4, &a5};
  return UTL_string_sub_x(t, 5, a);
}
std::string UTL_string_sub(const std::string& t, const std::string& a1, const std::string& a2,
                           const std::string& a3, const std::string& a4, const std::string& a5,
                           const std::string& a6) {
  const std::string* a[] = {&a1, &a2, &a3, &a4, &a5, &a6};
  return UTL_string_sub_x(t, 6, a);
}

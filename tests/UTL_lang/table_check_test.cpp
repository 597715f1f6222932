// Every translatable literal in the program's sources has an entry in each built-in table, and
// every entry keeps its English key's placeholders. The failure message lists what is missing,
// ready to be pasted into a table.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <map>
#include <regex>
#include <set>

#include "UTL_translate.h"
#include "art_layout.h"
#include "harness/test_env.h"

namespace {
using table_t = std::map<std::string, std::string>;

table_t read_table(const std::string& path) {
  table_t t;
  std::string text = vt_read_file(path);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(pos, nl - pos);
    pos = nl + 1;
    if (line.compare(0, 7, "STRING ") != 0) continue;
    size_t sep = line.find("====");
    if (sep == std::string::npos) continue;
    std::string en = line.substr(7, sep - 7), tr = line.substr(sep + 4);
    str_unescape(en);
    str_unescape(tr);
    t.emplace(en, tr);
  }
  return t;
}

// Reads one or more adjacent C string literals at p; false when p is not at a literal.
bool read_literal(const std::string& s, size_t& p, std::string& out) {
  auto skip = [&] {
    while (p < s.size() && isspace((unsigned char)s[p])) ++p;
  };
  skip();
  if (p >= s.size() || s[p] != '"') return false;
  out.clear();
  while (p < s.size() && s[p] == '"') {
    for (++p; p < s.size() && s[p] != '"'; ++p) {
      if (s[p] != '\\') {
        out += s[p];
        continue;
      }
      char c = s[++p];
      switch (c) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        default: out += c; break;
      }
    }
    ++p;
    skip();
  }
  return true;
}

// The English literals passed to the translation calls in one source text. Calls whose English
// text is not a literal, which the check cannot see, go to `unseen` by their offsets.
void scan_source(const std::string& s, std::set<std::string>& found,
                 std::vector<size_t>* unseen = nullptr) {
  for (size_t p = 0; (p = s.find("UTL_translate_string(", p)) != std::string::npos;) {
    size_t at = p;
    p += 21;
    std::string lit;
    if (read_literal(s, p, lit)) found.insert(lit);
    else if (unseen) unseen->push_back(at);
  }
  for (size_t p = 0; (p = s.find("UTL_translate_plural(", p)) != std::string::npos;) {
    size_t at = p;
    p += 21;
    int depth = 0;
    while (p < s.size() && !(depth == 0 && s[p] == ',') && s[p] != ';') {
      if (s[p] == '(') ++depth;
      if (s[p] == ')') --depth;
      ++p;
    }
    std::string one, many;
    bool literals = p < s.size() && s[p] == ',' && read_literal(s, ++p, one) && s[p] == ',' &&
                    read_literal(s, ++p, many);
    if (!one.empty()) found.insert(one);
    if (!many.empty()) found.insert(many);
    if (!literals && unseen) unseen->push_back(at);
  }
}

void scan_tree(const std::string& dir,
               const std::function<void(const std::string&, const std::string&)>& each) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string path = dir + "/" + name;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      scan_tree(path, each);
    } else if (name.size() > 4 && (name.rfind(".cpp") == name.size() - 4 ||
                                   name.rfind(".h") == name.size() - 2)) {
      each(path, vt_read_file(path));
    }
  }
  closedir(d);
}

void scan_tree(const std::string& dir, std::set<std::string>& found) {
  scan_tree(dir, [&](const std::string&, const std::string& text) { scan_source(text, found); });
}

// "file:line: call" for every translation call in the tree whose English text is not a literal.
std::string unseen_calls(const std::string& dir) {
  std::string out;
  scan_tree(dir, [&](const std::string& path, const std::string& text) {
    std::set<std::string> found;
    std::vector<size_t> unseen;
    scan_source(text, found, &unseen);
    for (size_t at : unseen)
      out += path + ":" + std::to_string(1 + std::count(text.begin(), text.begin() + at, '\n')) +
             ": " + text.substr(at, text.find('\n', at) - at) + "\n";
  });
  return out;
}


std::string escaped(const std::string& s) {
  std::string o;
  for (char c : s) {
    if (c == '\n') o += "\\n";
    else if (c == '\r') o += "\\r";
    else o += c;
  }
  return o;
}

// "STRING key====key" lines for every literal a table lacks, and the entries whose
// placeholders differ from their key's.
std::string problems(const std::set<std::string>& literals, const table_t& table) {
  std::string out;
  for (const std::string& en : literals)
    if (!table.count(en)) out += "STRING " + escaped(en) + "====" + escaped(en) + "\n";
  for (const auto& kv : table) {
    std::vector<int> a, b;
    UTL_string_check(kv.first, a);
    UTL_string_check(kv.second, b);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a != b) out += "placeholders differ: " + escaped(kv.first) + "\n";
  }
  return out;
}

const char* kTables[] = {"German", "French", "Russian"};
std::string table_path(const char* lang) {
  return vt_source_dir() + "/resources/translations/" + lang + ".txt";
}
}  // namespace

TEST(TableCheck, EveryTranslatableLiteralHasAnEntry) {
  std::set<std::string> literals;
  scan_tree(vt_source_dir() + "/ZArovav", literals);
  scan_tree(vt_source_dir() + "/installer", literals);
  for (const char* lang : kTables) {
    table_t t = read_table(table_path(lang));
    ASSERT_GT(t.size(), 200u) << lang;
    EXPECT_EQ(problems(literals, t), "") << lang << ".txt lacks or mistranslates the lines above";
  }
}

// A translation call given a variable hides its text from the check above: the text is
// translated only when some other call happens to spell it as a literal.
TEST(TableCheck, EveryInstallerTranslationCallTakesALiteral) {
  EXPECT_EQ(unseen_calls(vt_source_dir() + "/installer"), "")
      << "pass the English text to the translation call where it is written";
}

TEST(TableCheck, TablesShareOneSetOfKeys) {
  table_t de = read_table(table_path("German"));
  for (const char* lang : {"French", "Russian"}) {
    table_t t = read_table(table_path(lang));
    std::string diff;
    for (const auto& kv : de)
      if (!t.count(kv.first)) diff += "missing: " + escaped(kv.first) + "\n";
    for (const auto& kv : t)
      if (!de.count(kv.first)) diff += "extra: " + escaped(kv.first) + "\n";
    EXPECT_EQ(diff, "") << lang;
  }
}

// The scanner finds literals in both calls, joins adjacent literals and reports the lack.
TEST(TableCheck, ScannerListsWhatIsMissing) {
  const std::string src =
      "s = UTL_translate_string(\"Cancel\", 0);\n"
      "t = UTL_translate_string( \"Brand new \"\n   \"text\\n\");\n"
      "u = UTL_translate_plural(f(a, b), \"%1:n% apple\", \"%1:n% apples\");\n"
      "v = UTL_translate_string(variable, 0);\n";
  std::set<std::string> found;
  std::vector<size_t> unseen;
  scan_source(src + "w = UTL_translate_plural(n, one, \"%1:n% pears\");\n", found, &unseen);
  EXPECT_EQ(found, (std::set<std::string>{"Cancel", "Brand new text\n", "%1:n% apple", "%1:n% apples"}));
  EXPECT_EQ(unseen, (std::vector<size_t>{src.find("UTL_translate_string(variable"), src.size() + 4}));
  table_t t = {{"Cancel", "Abbrechen"}, {"%1:n% apple", "%2:n% Apfel"}};
  EXPECT_EQ(problems(found, t),
            "STRING %1:n% apples====%1:n% apples\n"
            "STRING Brand new text\\n====Brand new text\\n\n"
            "placeholders differ: %1:n% apple\n");
}

namespace {

// A text with its letters in lower case: ASCII, Latin-1 and Cyrillic, the letters of the tables.
std::string lower(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = (unsigned char)s[i];
    unsigned code = c;
    size_t n = 1;
    if (c >= 0xC0 && c < 0xE0 && i + 1 < s.size()) {
      code = ((c & 0x1Fu) << 6) | ((unsigned char)s[i + 1] & 0x3Fu);
      n = 2;
    }
    if (n == 1) {
      out += (char)(c >= 'A' && c <= 'Z' ? c + 32 : c);
    } else {
      if ((code >= 0xC0 && code <= 0xDE && code != 0xD7) || (code >= 0x410 && code <= 0x42F)) code += 32;
      else if (code >= 0x400 && code <= 0x40F) code += 80;
      out += (char)(0xC0 | (code >> 6));
      out += (char)(0x80 | (code & 0x3F));
    }
    i += n;
  }
  return out;
}

// The spans a text puts in quotation marks, in any of the tables' styles.
std::vector<std::string> quoted(const std::string& text) {
  static const std::regex q("\"([^\"]+)\"|«\\s?(.+?)\\s?»|„(.+?)“");
  std::vector<std::string> out;
  for (std::sregex_iterator m(text.begin(), text.end(), q), end; m != end; ++m)
    for (int g = 1; g <= 3; ++g)
      if ((*m)[g].matched) out.push_back((*m)[g].str());
  return out;
}

// What an English text tells the user to click: a picture button by its word, unquoted
// ("click continue", "click Go Back"), or a text button by its label in quotes.
struct named_button {
  int picture;        // index of the picture's word, or -1 for a text button
  std::string label;  // the text button's English label
};
std::vector<named_button> buttons_named(const std::string& english) {
  static const std::regex click("(?:click|press)(?: on)? (\"[^\"]+\"|[a-z]+(?: [a-z]+)?)",
                                std::regex::icase);
  std::vector<named_button> out;
  for (std::sregex_iterator m(english.begin(), english.end(), click), end; m != end; ++m) {
    const std::string what = (*m)[1].str();
    if (what[0] == '"') {
      out.push_back({-1, what.substr(1, what.size() - 2)});
      continue;
    }
    for (int p = 0; p < 5; ++p) {
      const std::string word = lower(art::languages[0].words[p]);
      if (lower(what) == word || lower(what).compare(0, word.size() + 1, word + " ") == 0)
        out.push_back({p, ""});
    }
  }
  return out;
}

}  // namespace

// Every text that tells the user to click a button names that button as it is drawn in the
// text's language: the picture button by the word on its picture, a text button by its label's
// translation; any button name the translation quotes is that label.
TEST(TableCheck, TextsNameTheirButtonsAsDrawn) {
  const struct {
    const char* table;
    int lang;  // the sheet whose words the table's texts stand beside
  } tables[] = {{"German", 2}, {"French", 1}, {"Russian", 3}};
  int named = 0;
  for (const auto& t : tables) {
    const table_t table = read_table(table_path(t.table));
    // English sides first, with English buttons: the keys are shown as they are.
    for (int side = 0; side < 2; ++side) {
      const int lang = side == 0 ? 0 : t.lang;
      for (const auto& kv : table) {
        const std::string& text = side == 0 ? kv.first : kv.second;
        const std::vector<named_button> buttons = buttons_named(kv.first);
        if (buttons.empty()) continue;
        ++named;
        std::set<std::string> labels;
        for (const named_button& b : buttons) {
          std::string label = b.picture >= 0 ? art::languages[lang].words[b.picture]
                              : side == 0    ? b.label
                                             : table.count(b.label) ? table.at(b.label) : "";
          ASSERT_FALSE(label.empty()) << t.table << " has no label for " << b.label;
          labels.insert(lower(label));
          EXPECT_NE(lower(text).find(lower(label)), std::string::npos)
              << t.table << (side ? "" : " (English side)") << ": the button drawn as \"" << label
              << "\" is not named in: " << escaped(text);
        }
        for (const std::string& q : quoted(text))
          if (!labels.count(lower(q)) && q.find('%') == std::string::npos)
            ADD_FAILURE() << t.table << ": \"" << q << "\" names no button drawn here: " << escaped(text);
      }
    }
  }
  EXPECT_GE(named, 3 * 2 * 7) << "the texts that name buttons were not all found";
}

// Every translatable literal in the program's sources has an entry in each built-in table, and
// every entry keeps its English key's placeholders. The failure message lists what is missing,
// ready to be pasted into a table.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "UTL_translate.h"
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

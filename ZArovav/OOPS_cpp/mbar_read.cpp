// Menu definition files: a framework text file of version 1 holding blocks of a menu line
// ("<link> <title>"), item lines ("<value> <text>", a separator as "0 -") and a closing "-" line.
// Block b fills slot b. A malformed block is logged and skipped whole; nothing is read outside
// the file's view.
#include <cstdint>
#include <string>
#include <vector>

#include "UTL_log.h"
#include "UTL_translate.h"
#include "hl_alert.h"
#include "hl_types.h"
#include "mbar.h"
#include "xmap.h"

namespace {

// Numbers longer than this are refused (a line's number word is never copied past it).
const size_t number_limit = 499;

bool utf8_valid(const std::string& s) {
  size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char c = (unsigned char)s[i];
    size_t follow = 0;
    if (c < 0x80)
      follow = 0;
    else if ((c & 0xE0) == 0xC0)
      follow = 1;
    else if ((c & 0xF0) == 0xE0)
      follow = 2;
    else if ((c & 0xF8) == 0xF0)
      follow = 3;
    else
      return false;
    if (follow && i + follow >= n) return false;
    for (size_t k = 1; k <= follow; ++k)
      if (((unsigned char)s[i + k] & 0xC0) != 0x80) return false;
    i += follow + 1;
  }
  return true;
}

// A signed decimal number of at most number_limit bytes that fits an int.
bool parse_number(const std::string& w, int* out) {
  if (w.empty() || w.size() > number_limit) return false;
  size_t i = 0;
  bool neg = false;
  if (w[0] == '+' || w[0] == '-') {
    neg = w[0] == '-';
    i = 1;
  }
  if (i == w.size()) return false;
  int64_t v = 0;
  for (; i < w.size(); ++i) {
    if (w[i] < '0' || w[i] > '9') return false;
    v = v * 10 + (w[i] - '0');
    if (v > INT32_MAX) return false;
  }
  *out = (int)(neg ? -v : v);
  return true;
}

// Splits "<number><blanks><rest>"; false when the line has no blank or the number is bad.
bool split_line(const std::string& line, int* number, std::string* rest, std::string* why) {
  size_t blank = line.find(' ');
  if (blank == std::string::npos) {
    *why = "no blank after the number";
    return false;
  }
  if (blank > number_limit) {
    *why = "number too long";
    return false;
  }
  if (!parse_number(line.substr(0, blank), number)) {
    *why = "bad number";
    return false;
  }
  size_t r = blank;
  while (r < line.size() && line[r] == ' ') ++r;
  *rest = line.substr(r);
  return true;
}

bool is_line_end(char c) { return c == '\r' || c == '\n' || c == '\0'; }
bool is_gap(char c) { return is_line_end(c) || c == '\t' || c == ' '; }

}  // namespace

void mbar_class::mbar_read_menus(std::string folder, std::string file) {
  mbar_nuke_menus(2);
  std::string path = folder + "menus/" + UTL_lang_get_folder(mnw.lang) + file;
  xmap_class view(path);
  const int versions[] = {1, 0};
  if (!view.begin || view.check_file(10001, versions, nullptr, nullptr) != 1) {
    MACIBM_alert(0, "Cannot open file!", path, "Trash this copy and re-install Vantrel.", "",
                 t_quit);
    return;
  }
  ensure_table();

  // The lines, each without its leading tabs and blanks; empty lines never appear.
  std::vector<std::string> lines;
  const char* p = view.cursor;
  const char* end = view.end;
  while (p < end && is_gap(*p)) ++p;
  while (p < end) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    const char* s = p;
    while (p < end && !is_line_end(*p)) ++p;
    if (p > s) lines.emplace_back(s, (size_t)(p - s));
    while (p < end && is_gap(*p)) ++p;
  }

  size_t i = 0;
  for (int b = 0; i < lines.size(); ++b) {
    // The block: a menu line, item lines, and the closing "-".
    size_t first = i;
    size_t close = i;
    while (close < lines.size() && lines[close] != "-") ++close;
    i = close + 1;
    if (b >= popup_slot) {
      xer << "ERROR: menu file " << path << " has more menus than the menu table holds.\n";
      break;
    }
    std::string why;
    int link = 0;
    std::string title;
    if (close == lines.size()) {
      why = "the file ends inside the block";
    } else if (close == first) {
      why = "the block has no menu line";
    } else if (!split_line(lines[first], &link, &title, &why)) {
      why = "menu line: " + why;
    } else if (close - first - 1 > (size_t)item_limit) {
      why = "too many items";
    } else if (link != 0) {
      int parent = link / item_limit, item = link % item_limit;
      if (link < 0 || parent >= popup_slot || parent == b ||
          item >= (int)menus[(size_t)parent].items.size())
        why = "the menu line names no existing item";
    }
    std::vector<int> values;
    std::vector<std::string> texts;
    for (size_t k = first + 1; why.empty() && k < close; ++k) {
      int value = 0;
      std::string text;
      if (!split_line(lines[k], &value, &text, &why)) {
        why = "item line: " + why;
        break;
      }
      values.push_back(value);
      texts.push_back(text);
    }
    if (!why.empty()) {
      xer << "ERROR: menu file " << path << ", block " << b << " skipped: " << why << ".\n";
      continue;
    }
    if (!utf8_valid(title))
      xer << "ERROR: menu string " << title << " has invalid UTF8 characters.\n";
    mbar_create_menu(b, link, title);
    for (size_t k = 0; k < values.size(); ++k)
      mbar_append_menu_item(b, (int)k, values[k], texts[k]);
  }
}

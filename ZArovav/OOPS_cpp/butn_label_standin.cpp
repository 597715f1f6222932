// STAND-IN: the widget-label splitter; replaced by the widget toolkit issue (butn).
#include "butn_label_standin.h"

// Removes at most one blank on each side of every sep, so "a | b" becomes "a|b" but "a  |b" only
// becomes "a |b".
static void drop_blanks_around(std::string& s, char sep) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != sep) continue;
    if (i + 1 < s.size() && s[i + 1] == ' ') s.erase(i + 1, 1);
    if (i > 0 && s[i - 1] == ' ') {
      s.erase(i - 1, 1);
      // Erasing the blank before sep shifts sep down to i - 1; stepping i back keeps the loop on
      // sep, so the next ++i moves past it.
      --i;
    }
  }
}

// Example: "Speed | kt {Air speed" becomes "Speed|kt{Air speed" after the blanks go, giving text
// "Speed", right "kt" and tip "Air speed".
void BTN_expand_label(std::string label, std::string* text, std::string* right, std::string* tip) {
  drop_blanks_around(label, '|');
  drop_blanks_around(label, '{');
  size_t bar = label.rfind('|');
  size_t brace = label.rfind('{');
  std::string t, r, h;
  if (brace != std::string::npos) {
    h = label.substr(brace + 1);
    label.erase(brace);
    // A "|" after the last "{" belongs to the tip, so it must not split the text.
    if (bar != std::string::npos && bar > brace) bar = std::string::npos;
  }
  if (bar != std::string::npos) {
    t = label.substr(0, bar);
    r = label.substr(bar + 1);
  } else {
    t = label;
  }
  if (text) *text = t;
  if (right) *right = r;
  if (tip) *tip = h;
}

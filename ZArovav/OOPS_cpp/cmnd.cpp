/*
 * Holds the registry of named commands: at static initialisation the constructor copies the
 * built-in table into four parallel lists, so a command's number is its index in them. Later
 * commands are appended with add_cmd, which grows all four lists together so that each index stays
 * aligned. Lookups check the alias map first and then search the paths. The completion,
 * tree-listing and filter queries all scan the path list in order and only read the registry.
 */
#include "cmnd.h"

#include <cctype>
#include <sstream>

#include "hl_string.h"
#include "ZORB_VK.h"

// Row 0 must stay the do-nothing command, because every failed lookup returns 0. A key can appear
// twice, once plain and once with flag 1, e.g. ZORB_VK_LEFT for both left and left_fast.
const default_command_t default_commands[default_command_count] = {
    {"cmnd_nothing", "sim/none/none", "Do nothing at all!", 3, 0, 0},
    {"cmnd_scrshot", "sim/operation/screenshot", "Take a screenshot.", 2, ZORB_VK_PERIOD, 4},
    {"cmnd_qtim", "sim/operation/quicktime_record_toggle", "Toggle recording of QuickTime movie.",
     2, ZORB_VK_SPACE, 4},
    {"cmnd_quit", "sim/operation/quit", "Quit the simulation.", 2, 0, 0},
    {"cmnd_gen_lft", "sim/general/left", "General command: left.", 3, ZORB_VK_LEFT, 0},
    {"cmnd_gen_rgt", "sim/general/right", "General command: right.", 3, ZORB_VK_RIGHT, 0},
    {"cmnd_gen_up", "sim/general/up", "General command: up.", 3, ZORB_VK_UP, 0},
    {"cmnd_gen_dn", "sim/general/down", "General command: down.", 3, ZORB_VK_DOWN, 0},
    {"cmnd_gen_for", "sim/general/forward", "General command: forward.", 3, ZORB_VK_PERIOD, 0},
    {"cmnd_gen_aft", "sim/general/backward", "General command: backward.", 3, ZORB_VK_COMMA, 0},
    {"cmnd_gen_zoom_in", "sim/general/zoom_in", "General command: zoom in.", 3, ZORB_VK_EQUAL, 0},
    {"cmnd_gen_zoom_out", "sim/general/zoom_out", "General command: zoom out.", 3, ZORB_VK_MINUS,
     0},
    {"cmnd_gen_LFT", "sim/general/left_fast", "General command: left fast.", 3, ZORB_VK_LEFT, 1},
    {"cmnd_gen_RGT", "sim/general/right_fast", "General command: right fast.", 3, ZORB_VK_RIGHT,
     1},
    {"cmnd_gen_UP", "sim/general/up_fast", "General command: up fast.", 3, ZORB_VK_UP, 1},
    {"cmnd_gen_DN", "sim/general/down_fast", "General command: down fast.", 3, ZORB_VK_DOWN, 1},
    {"cmnd_gen_FOR", "sim/general/forward_fast", "General command: forward fast.", 3,
     ZORB_VK_PERIOD, 1},
    {"cmnd_gen_AFT", "sim/general/backward_fast", "General command: backward fast.", 3,
     ZORB_VK_COMMA, 1},
    {"cmnd_gen_ZOOM_IN", "sim/general/zoom_in_fast", "General command: zoom in fast.", 3,
     ZORB_VK_EQUAL, 1},
    {"cmnd_gen_ZOOM_OUT", "sim/general/zoom_out_fast", "General command: zoom out fast.", 3,
     ZORB_VK_MINUS, 1},
    {"cmnd_v_rot_up", "sim/general/rot_up", "General command: tilt up.", 3, ZORB_VK_R, 0},
    {"cmnd_v_rot_dn", "sim/general/rot_down", "General command: tilt down.", 3, ZORB_VK_F, 0},
    {"cmnd_v_rot_lft", "sim/general/rot_left", "General command: pan left.", 3, ZORB_VK_Q, 0},
    {"cmnd_v_rot_rgt", "sim/general/rot_right", "General command: pan right.", 3, ZORB_VK_E, 0},
    {"cmnd_v_rot_UP", "sim/general/rot_up_fast", "General command: tilt up fast.", 3, ZORB_VK_R,
     1},
    {"cmnd_v_rot_DN", "sim/general/rot_down_fast", "General command: tilt down fast.", 3,
     ZORB_VK_F, 1},
    {"cmnd_v_rot_LFT", "sim/general/rot_left_fast", "General command: pan left fast.", 3,
     ZORB_VK_Q, 1},
    {"cmnd_v_rot_RGT", "sim/general/rot_right_fast", "General command: pan right fast.", 3,
     ZORB_VK_E, 1},
};

// Defined after the table in the same file, so the rows are ready when its constructor copies
// them.
cmnd_class cmnd;

// Copies rows in table order, so command n is row n; the default key and flags are not kept.
cmnd_class::cmnd_class() {
  for (const default_command_t& c : default_commands) {
    enum_names.push_back(c.enum_name);
    paths.push_back(c.path);
    descriptions.push_back(c.description);
    kinds.push_back(c.kind);
  }
}

// A failed lookup and a lookup of "sim/none/none" both give 0, so callers cannot tell them apart.
int cmnd_class::get_cmnd_by_name(const std::string& name) const {
  auto a = aliases.find(name);
  if (a != aliases.end()) return a->second;
  for (size_t i = 0; i < paths.size(); ++i)
    if (paths[i] == name) return (int)i;
  return 0;
}

void cmnd_class::alias_cmd(const std::string& name, int number) {
  // A number outside the registry would send every lookup of the name (the key-binding editor's
  // list among them) to a command that does not exist: it is not stored.
  if (number < 0 || number >= count()) return;
  aliases[name] = number;
}

int cmnd_class::add_cmd(const std::string& path, const std::string& description) {
  // Taken before the pushes, so it is the index the new entry gets in each of the four lists.
  int n = count();
  enum_names.push_back("DYNAMIC");
  paths.push_back(path);
  descriptions.push_back(description);
  kinds.push_back(2);
  return n;
}

static bool starts_with(const std::string& s, const std::string& prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// Example: "sim/general/l" matches "sim/general/left" and then "sim/general/left_fast"; the common
// prefix stays "sim/general/left". The empty text matches every path and shrinks to "sim/". The
// result is never shorter than text, because each path starts with it.
int cmnd_class::tab_complete_cmnd(std::string& text) const {
  bool found = false;
  std::string completion;
  for (const std::string& p : paths) {
    if (!starts_with(p, text)) continue;
    if (!found) {
      completion = p;
      found = true;
      continue;
    }
    size_t n = 0;
    while (n < completion.size() && n < p.size() && completion[n] == p[n]) ++n;
    completion.resize(n);
  }
  if (!found) return 0;
  text = completion;
  return 1;
}

// Example: with prefix "sim/" and path "sim/general/left", the slash is found at 11, giving entry
// substr(4, 8) = "general/". The duplicate check scans out linearly.
void cmnd_class::get_cmds_in_path(const std::string& prefix, std::vector<std::string>& out) const {
  out.clear();
  for (const std::string& p : paths) {
    if (p.size() <= prefix.size() || !starts_with(p, prefix)) continue;
    size_t slash = p.find('/', prefix.size());
    std::string entry = slash == std::string::npos ? p.substr(prefix.size())
                                                   : p.substr(prefix.size(), slash + 1 - prefix.size());
    bool held = false;
    for (const std::string& e : out)
      if (e == entry) held = true;
    if (!held) out.push_back(entry);
  }
}

static std::string lower(const std::string& s) { return ascii_lower(s); }

// Words are split on isspace and matched as substrings after ascii_lower. For example, "ROT fast"
// keeps "sim/general/rot_up_fast" but drops "sim/general/rot_up".
void cmnd_class::get_cmnds_by_filter(const std::string& filter, std::vector<std::string>& out) const {
  std::vector<std::string> words;
  std::string w;
  for (char c : filter) {
    if (std::isspace((unsigned char)c)) {
      if (!w.empty()) words.push_back(lower(w));
      w.clear();
    } else {
      w += c;
    }
  }
  if (!w.empty()) words.push_back(lower(w));
  out.clear();
  for (const std::string& p : paths) {
    std::string lp = lower(p);
    bool all = true;
    for (const std::string& word : words)
      if (lp.find(word) == std::string::npos) all = false;
    if (all) out.push_back(p);
  }
}

// The open and save dialog and the path fields: see butn_file.h.
// Sections: rules | flight-plan comment | dialog | path fields
#include "butn_file.h"

#include <strings.h>

#include <cstring>

#include "FILE_ops.h"
#include "hl_string.h"
#include "OGL_draw.h"
#include "UTL_translate.h"
#include "butn.h"
#include "butn_emit.h"
#include "butn_list.h"
#include "butn_text.h"
#include "butn_utf8.h"
#include "help.h"
#include "hl_alert.h"
#include "hl_consts.h"
#include "hl_event.h"
#include "hl_types.h"
#include "wins.h"
#include "xmap.h"

void (*opensave_pass_hook)(const opensave_pass_t& pass) = nullptr;

// ---------------------------------------------------------------------------------------------
// Rules

namespace {

struct file_type_row {
  const char* folder;     // start folder below out_path for an empty path; null: see below
  const char* extension;  // appended on save
};
// Indexed by file type 0..23. Folder "" is the program's folder; null marks the two types that
// start in a path constant of their own (spaceships, regions) or in the command tree.
const file_type_row kFileTypes[24] = {
    {"", ""},          {"", ""},         {"", ".BMP"},     {"", ".ACF"},     {"", ".AFL"},
    {"", ".WPN"},      {"", ".WAV"},     {"", ".OBJ"},     {"", ""},         {"situations/", ".SIT"},
    {"replays/", ".REP"}, {"FMS plans/", ".FMS"}, {"", ""}, {"tracks/", ".TRA"}, {"cars/", ".CAR"},
    {nullptr, ".SPA"}, {nullptr, ".REG"}, {"", ""},     {"", ".HGT"},     {"", ".OZ"},
    {"", ".TXT"},      {"", ".PRO"},     {nullptr, ""},    {nullptr, ""},
};

bool bad_kind(int open_save) { return open_save != 998 && open_save != 999; }
bool bad_type(int file_type) { return file_type < 0 || file_type > 23; }

// Names and paths handed on are held to the dialogs' fixed limit: a longer one is refused with
// a notice (the caller keeps what it had), never treated as a programming error.
bool refuse_long(const std::string& text) {
  if (text.size() <= opensave_text_limit) return false;
  MACIBM_alert(wins.cur_win, UTL_translate_string("This name is too long to be used here."),
               text.substr(0, 60) + "...", "", "", t_notice);
  return true;
}

}  // namespace

size_t opensave_last_component_at(const std::string& path) {
  size_t n = path.size();
  if (n == 0) return 0;
  size_t from = n - 1;
  if (path[n - 1] == '/' && n >= 3) from = n - 2;
  size_t slash = path.rfind('/', from);
  return slash == std::string::npos ? 0 : slash + 1;
}

std::string opensave_folder_of(const std::string& path) {
  return path.substr(0, opensave_last_component_at(path));
}

std::string opensave_last_component(const std::string& path) {
  return path.substr(opensave_last_component_at(path));
}

std::string opensave_type_folder(int file_type) {
  if (bad_type(file_type)) return "";
  if (file_type == 15) return spa_path;
  if (file_type == 16) return reg_path;
  if (file_type == 22 || file_type == 23) return "sim/";
  const char* f = kFileTypes[file_type].folder;
  return *f ? out_path + f : "";
}

std::string opensave_extension(int file_type) {
  return bad_type(file_type) ? "" : kFileTypes[file_type].extension;
}

std::string opensave_start_folder(const std::string& path, int file_type) {
  if (path.empty()) return opensave_type_folder(file_type);
  return opensave_folder_of(path);  // no "/": the program's folder
}

std::string opensave_save_name(const std::string& typed, int file_type) {
  std::string name = typed;
  if (name.size() > 4 && name[name.size() - 4] == '.') name.resize(name.size() - 4);
  return name + opensave_extension(file_type);
}

opensave_levels_t opensave_levels(const std::string& work) {
  opensave_levels_t lv;
  lv.prefixes.push_back("");
  lv.popup = "Kestrow folder";
  size_t start = 0;
  for (;;) {
    size_t slash = work.find('/', start);
    if (slash == std::string::npos) break;
    std::string name = work.substr(start, slash - start);
    for (char& c : name)
      if (c == '-') c = ' ';  // "-" separates the pop-up's items
    lv.names.push_back(name);
    // The pop-up holds at most 300 items; deeper levels are reached by walking.
    if (lv.prefixes.size() < 300) {
      lv.prefixes.push_back(work.substr(0, slash + 1));
      lv.popup += "-" + name;
    }
    start = slash + 1;
  }
  return lv;
}

int opensave_level(const opensave_levels_t& levels, const std::string& work, int old_level) {
  for (size_t k = 0; k < levels.prefixes.size(); ++k)
    if (levels.prefixes[k] == work) return (int)k;
  return old_level;
}

// ---------------------------------------------------------------------------------------------
// Flight-plan comment

std::string fdr_comment(const std::string& path) {
  xmap_class view(path);
  if (!view.is_open()) return "";
  static const int versions[] = {1, 0};
  if (view.check_file(xmap_form_text, versions, nullptr, nullptr) == 0) return "";
  const char* p = view.cursor;
  const char* end = view.end;
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  auto line_end = [](char c) { return c == 0 || c == '\n' || c == '\r'; };
  while (p < end) {
    while (p < end && blank(*p)) ++p;
    const char* word = p;
    while (p < end && !line_end(*p) && *p != ',') ++p;
    size_t len = (size_t)(p - word);
    if (p < end && *p == ',') ++p;
    if (len == 4 && ascii_compare_nocase(word, "COMM", 4) == 0) {
      while (p < end && blank(*p)) ++p;
      const char* text = p;
      while (p < end && !line_end(*p)) ++p;
      return std::string(text, p);
    }
    while (p < end && !line_end(*p)) ++p;
    while (p < end && (blank(*p) || line_end(*p))) ++p;
  }
  return "";
}

// ---------------------------------------------------------------------------------------------
// Dialog

namespace {
// The pop-up's level, kept from call to call and recomputed every frame from the work folder.
int level = 0;
// The highlighted path of the previous frame and the comment read for it.
std::string old_path, comment;
}  // namespace

void stand_io_dialog(int open_save, int file_type, std::string preview) {
  OGL_plot_back_col();
  BTN_fillwin(1, 24);
  BTN_frame2(18, 10, 300, 290, 120, "", 1);
  if (open_save != 998) return;
  if (file_type == 3 || file_type == 8 || file_type == 22) {
    BTN_frame2(18, 331, 70, 220, 220, "", 1);
    BTN_frame2(18, 331, 300, 220, 120, "", 1);
  }
  bool fdr = file_type == 8 && preview.find(".fdr") != std::string::npos;
  if (fdr && preview != old_path) comment = fdr_comment(preview);
  if (fdr && !comment.empty()) btn_text(52, 341, 270, comment, 200, 0, 0);
  old_path = preview;
}

int BTN_opensave(int open_save, int file_type, std::string* path) {
  if (bad_kind(open_save)) MACIBM_alert(0, "Bad open_save arg to BTN_opensave!", "", "", "", t_crash);
  if (bad_type(file_type))
    MACIBM_alert(0, "Bad file_type arg to BTN_opensave!", "", "", "", t_crash);
  const int previous = wins.cur_win;
  const bool save = open_save == 999;
  std::string work = opensave_start_folder(*path, file_type);
  std::vector<std::string> names;
  std::vector<int> flags;
  int count = opensave_getitems(work, file_type, names, flags);
  int selected = count / 2, scroll = count / 2;
  std::string file_name;
  wins.start_win(open_save);

  for (;;) {
    if (wins.cur_win != open_save) return 0;
    // Closing the window ends the dialog as a cancel, so the program can end cleanly.
    if (app_done) {
      wins.start_win(previous);
      return 0;
    }
    std::string preview =
        selected >= 0 && selected < count ? work + names[selected] : std::string("-");
    stand_io_dialog(open_save, file_type, preview);
    count = opensave_getitems(work, file_type, names, flags);

    // The save dialog's search field is its file name; the open dialog's list searches by
    // type-ahead alone, so Backspace stays free to climb a level.
    int activated = BTN_list_and_search(0, 10, 180, 0, 0, &scroll, &selected, 0, count - 1,
                                        save ? &file_name : nullptr, "File:", BTN_name_from_vector,
                                        &names, nullptr, nullptr, BTN_type_from_vector, &flags);

    opensave_levels_t lv = opensave_levels(work);
    for (size_t k = 1; k <= lv.names.size() && k < 300; ++k)
      btn_text(52, 20 + 10.0f * k, 415 - 10.0f * k, lv.names[k - 1], 9999, 0, 0);
    level = opensave_level(lv, work, level);

    int pressed = save ? BTN_action(282, 18, 0, 0, 1, UTL_translate_string("Save"), "-")
                       : BTN_action(280, 18, 0, 0, 1, UTL_translate_string("Open"), "-");
    if (BTN_action(33, 18, 0, 0, 1, UTL_translate_string("Cancel"), "-") || escape_hit) {
      wins.start_win(previous);
      return 0;
    }

    if (BTN_textlist(150, 434, &level, lv.popup, "", '-')) {
      if (level >= 0 && level < (int)lv.prefixes.size()) work = lv.prefixes[level];
    } else {
      bool done = false;
      if (save && (pressed || return_hit) && !file_name.empty() && !refuse_long(file_name)) {
        *path = work + opensave_save_name(file_name, file_type);
        done = true;
      } else if ((activated || (!save && return_hit) || (!save && pressed)) && selected >= 0 &&
                 selected < count) {
        if (flags[selected] == 1) {
          work += names[selected] + "/";
          count = opensave_getitems(work, file_type, names, flags);
          selected = count / 2;
        } else if (!save) {
          *path = work + names[selected];
          done = true;
        }
      } else if (delete_hit && !work.empty()) {
        work = opensave_folder_of(work);
        count = opensave_getitems(work, file_type, names, flags);
        selected = count / 2;
      }
      if (done) {
        wins.start_win(previous);
        return 1;
      }
    }
    if (opensave_pass_hook)
      opensave_pass_hook({open_save, work, names, selected, scroll, file_name, level, comment});
    MACIBM_event_proc();
  }
}

// ---------------------------------------------------------------------------------------------
// Path fields

namespace {

void check_args(int open_save, int file_type, const char* who) {
  if (bad_kind(open_save))
    MACIBM_alert(0, std::string("Bad open_save arg to ") + who + "!", "", "", "", t_crash);
  if (bad_type(file_type))
    MACIBM_alert(0, std::string("Bad file_type arg to ") + who + "!", "", "", "", t_crash);
}

// Copies text into a buffer of size bytes (its zero included), cut at a character boundary.
// A text over the dialogs' limit is refused with a notice and the buffer keeps its text.
void to_buffer(std::string text, char* buffer, int size) {
  if (size <= 0) return;
  BTN_utf8_cut(text, (size_t)size - 1);
  if (refuse_long(text)) return;
  memcpy(buffer, text.c_str(), text.size() + 1);
}

}  // namespace

int BTN_select_path_stl(float x, float y, int open_save, int file_type, std::string* path,
                        int limit, std::string label, float width, int autofocus) {
  check_args(open_save, file_type, "BTN_select_file_stl");
  std::string text, extra, tip;
  BTN_expand_label(label, text, extra, tip);
  BTN_util_draw_label(x - 32, y, 0, text, 0);
  BTN_util_draw_label(x + width + 6, y, 2, extra, 0);
  btn_sprite(359, 57, 1.0f, {x - 30, y - 10, x - 4, y + 16, 208, 133, 234, 159});

  std::string shown =
      file_type == 22 || file_type == 23 ? *path : opensave_last_component(*path);
  if (BTN_enterstring(x, y, &shown, limit, "", width, autofocus)) *path = shown;

  float mx = mnw.mouse_x, my = mnw.mouse_y;
  if (mx < x - 28 || mx > x - 6 || my < y - 8 || my > y + 12) return 0;
  help.tip_text = tip;
  if (!mnw.mouse_down_now) return 0;
  BTN_opensave(open_save, file_type, path);
  return 1;
}

int BTN_select_file_chr(float x, float y, int open_save, int file_type, char* name,
                        std::string* folder, int size, std::string label, float width) {
  check_args(open_save, file_type, "BTN_select_file_chr");
  const std::string built = opensave_folder_of(*folder) + name;
  std::string path = built;
  int r = BTN_select_path_stl(x, y, open_save, file_type, &path, size, label, width, 1);
  if (r == 1) {
    *folder = path;
    to_buffer(opensave_last_component(path), name, size);
  } else if (path != built) {
    // An edit in the field is the user's typing: it reaches the name buffer.
    to_buffer(opensave_last_component(path), name, size);
  }
  return r;
}

int BTN_select_path_chr(float x, float y, int open_save, int file_type, char* path, int size,
                        std::string label, float width, int autofocus) {
  check_args(open_save, file_type, "BTN_select_file_chr");
  std::string s = path;
  int r = BTN_select_path_stl(x, y, open_save, file_type, &s, size, label, width, autofocus);
  if (s != path) to_buffer(s, path, size);
  return r;
}

// The folder chooser: see PlatformUtils.h.
#include "PlatformUtils.h"

#include <algorithm>

#include "FILE_errors.h"
#include "FILE_ops.h"
#include "UTL_translate.h"
#include "OGL_draw.h"
#include "OGL_font.h"
#include "butn.h"
#include "butn_list.h"
#include "butn_utf8.h"
#include "hl_alert.h"
#include "hl_event.h"
#include "hl_types.h"
#include "wins.h"

chooser_levels_t chooser_levels(const std::string& folder) {
  chooser_levels_t lv;
  // One pop-up item per slot: the pop-up list holds at most as many items as there are slots,
  // and the last item names the level its slot holds (the deepest, in a deeper folder).
  std::vector<std::string> items;
  size_t start = 0;
  while (start < folder.size()) {
    size_t slash = folder.find('/', start);
    if (slash == std::string::npos) break;  // a last level without its "/" is no level
    std::string name = folder.substr(start, slash - start);
    for (char& c : name)
      if (c == '-') c = ' ';  // "-" separates the pop-up's items
    lv.names.push_back(name);
    std::string slot = folder.substr(0, slash + 1);
    if ((int)lv.slots.size() < chooser_level_slots) {
      lv.slots.push_back(slot);
      items.push_back(name);
    } else {
      lv.slots.back() = slot;
      items.back() = name;
    }
    start = slash + 1;
  }
  lv.popup = "/";
  for (const std::string& item : items) lv.popup += item + "-";
  lv.popup.pop_back();
  return lv;
}

int chooser_current_level(const chooser_levels_t& levels, const std::string& folder) {
  for (int i = (int)levels.slots.size() - 1; i >= 0; --i)
    if (levels.slots[i] == folder) return i;
  return 0;
}

std::string chooser_result(const std::string& folder, const std::vector<std::string>& names,
                           const std::vector<int>& types, int selected) {
  size_t lead = folder.find_first_not_of('/');
  std::string r = lead == std::string::npos ? (folder.empty() ? "" : "/")
                  : lead > 1                ? folder.substr(lead - 1)
                                            : folder;
  if (selected >= 0 && selected < (int)names.size()) {
    r += names[selected];
    if (selected < (int)types.size() && types[selected] == 1) r += "/";
  }
  return r;
}

std::string chooser_new_folder_path(const std::string& folder, const std::string& name) {
  if (!FILE_name_ok(name)) return "";
  return folder + name;
}

std::vector<chooser_level_row_t> chooser_level_rows(const chooser_levels_t& levels) {
  const int n = (int)levels.names.size();
  std::vector<int> shown;
  if (n <= chooser_pane_rows) {
    for (int i = 0; i < n; ++i) shown.push_back(i);
  } else {
    // The root and the first level say where the path starts, the deepest where it ends.
    shown = {0, 1, -1};
    for (int i = n - (chooser_pane_rows - 3); i < n; ++i) shown.push_back(i);
  }
  const float right = chooser_pane_left + chooser_pane_width - 8;
  const float top = chooser_pane_bottom + chooser_pane_height - 15;
  std::vector<chooser_level_row_t> rows;
  for (size_t r = 0; r < shown.size(); ++r) {
    chooser_level_row_t row;
    row.level = shown[r];
    row.x = chooser_pane_left + 20 + 10.0f * (float)r;
    row.y = top - 10.0f * (float)r;
    row.text = row.level < 0 ? "..." : OGL_fit_middle(levels.names[(size_t)row.level], right - row.x);
    rows.push_back(row);
  }
  return rows;
}

std::string chooser_popup_fitted(const std::string& popup, float width) {
  std::string out;
  for (const std::string& item : BTN_split_texts(popup, '-')) out += OGL_fit_middle(item, width) + "-";
  out.pop_back();
  return out;
}

chooser_buttons_t chooser_buttons() {
  const float W = 561, margin = 6, gap = 8;
  auto button = [](const std::string& label) {
    return chooser_button_t{label, 0, OGL_measure_string(label) + 21};
  };
  chooser_buttons_t b{button(UTL_translate_string("Cancel")),
                      button(UTL_translate_string("New Folder")),
                      button(UTL_translate_string("Select"))};
  b.cancel.x = std::max(35.0f, margin + b.cancel.width / 2);
  b.select.x = std::min(510.0f, W - margin - b.select.width / 2);
  b.new_folder.x = std::min(430.0f, b.select.x - b.select.width / 2 - gap - b.new_folder.width / 2);
  return b;
}

// The level shown in the level pop-up; kept from call to call.
static int plevel = 0;

void (*chooser_pass_hook)(const chooser_pass_t& pass) = nullptr;

int GetFilePathFromUser(int kind, const std::string& prompt, const std::string& label, int flag,
                        const std::string& start_folder, std::string& result) {
  app_path = "";
  std::string folder = start_folder.empty() ? "/" : start_folder;  // a copy: result may alias it
  int return_win = wins.cur_win;
  std::vector<std::string> names;
  std::vector<int> types;
  int count = opensave_getitems(folder, 1, names, types);
  int centre = count / 2, selected = count / 2;
  std::string name_text;
  wins.start_win(998);
  const float W = 561;

  for (;;) {
    if (wins.cur_win != 998) return 0;
    // Closing the window ends the dialog as a cancel, so the program can end cleanly.
    if (app_done) {
      wins.start_win(return_win);
      return 0;
    }
    OGL_plot_back_col();
    BTN_fillwin(1, 24);
    // Listed at every pass: folders made here or by other programs show up at once.
    count = opensave_getitems(folder, 1, names, types);
    int dbl = BTN_list_and_search(0, 10, 180, 520, 0, &centre, &selected, 0, count - 1,
                                  &name_text, "File:", BTN_name_from_vector, &names, nullptr,
                                  nullptr, BTN_type_from_vector, &types);
    BTN_frame2(18, 10, 300, 520, 120, "", 1);

    // The bar covers the list's own search field; the dialog shows the name itself.
    BTN_frame1(9, 270, 52, 520, 0);
    BTN_utf8_cut(name_text, chooser_name_bytes);
    OGL_string(50, 25, 49, name_text, 0, 0, 0);
    float w = OGL_measure_string(name_text);
    OGL_line(50, 1, w + 26, 48, w + 26, 55);

    const chooser_buttons_t buttons = chooser_buttons();
    if (BTN_action(buttons.new_folder.x, 28, buttons.new_folder.width, 0, 1,
                   buttons.new_folder.label, "-")) {
      std::string path = chooser_new_folder_path(folder, name_text);
      // A folder that is there already is simply listed; any other failure (no permission, no
      // space) is told, and the chooser shows again when the notice is dismissed.
      int code = path.empty() ? 0 : make_folder(path);
      if (show_make_dir_err(code))
        MACIBM_alert(998, UTL_string_sub(UTL_translate_string("I could not create the folder %1:folder%."), path),
                     UTL_translate_string("Error: ") + error_str(code), "", "", t_notice);
    }

    chooser_levels_t lv = chooser_levels(folder);
    for (const chooser_level_row_t& row : chooser_level_rows(lv))
      OGL_string(52, row.x, row.y, row.text, 0, 0, 0);
    plevel = chooser_current_level(lv, folder);
    bool walked = false;
    if (BTN_textlist(W / 2, 438, &plevel, chooser_popup_fitted(lv.popup, chooser_popup_item_width),
                     "", '-')) {
      if (plevel >= 0 && plevel < (int)lv.slots.size()) {
        folder = lv.slots[plevel];
        walked = true;
      }
    } else if ((dbl || return_hit) && selected >= 0 && selected < count && types[selected] == 1) {
      folder += names[selected] + "/";
      count = opensave_getitems(folder, 1, names, types);
      centre = selected = count / 2;
      walked = true;
    }
    if (walked) count = opensave_getitems(folder, 1, names, types);

    if (BTN_action(buttons.cancel.x, 28, buttons.cancel.width, 0, 1, buttons.cancel.label, "-") ||
        escape_hit) {
      wins.start_win(return_win);
      return 0;
    }
    if (BTN_action(buttons.select.x, 28, buttons.select.width, 0, 1, buttons.select.label, "-")) {
      result = chooser_result(folder, names, types, selected);
      wins.start_win(return_win);
      return 1;
    }
    if (chooser_pass_hook) chooser_pass_hook({folder, names, centre, selected, name_text});
    MACIBM_event_proc();
  }
}

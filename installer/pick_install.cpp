// The copy chooser of the repair, scenery and run steps, and the destination rule they share.
#include "pick_install.h"

#include <algorithm>

#include "OGL_font.h"
#include "PlatformUtils.h"
#include "UTL_translate.h"
#include "butn.h"
#include "butn_list.h"
#include "hl_types.h"
#include "hl_alert.h"
#include "ins_globals.h"
#include "utils.h"

static bool is_registered(const std::string& folder) {
  return std::find(all_kestrows.begin(), all_kestrows.end(), folder) != all_kestrows.end();
}

void pick_copy_rule() {
  if (all_kestrows.size() == 1) {
    dest_dir_path = all_kestrows[0];
    return;
  }
  // A folder chosen for a new install, or one a finished flow left behind, is not a copy the
  // user picked here: repairing or starting it would work on the wrong folder.
  if (!dest_dir_path.empty() && !is_registered(dest_dir_path)) dest_dir_path.clear();
}

std::string pick_copy_body(const std::string& second) {
  std::string body;
  if (all_kestrows.size() >= 2)
    body = UTL_translate_string(
        "You have more than one copy of Vantrel 9 installed on this computer.  ");
  return body + second;
}

int UTIL_find_it(const std::string& chosen, const std::string& kept) {
  dest_dir_path = chosen;
  for (;;) {
    if (path_is_to_a_sim()) {
      register_new_vantrel();
      locate_all_vantrels();
      // The copy as the list of copies spells it: the chooser may have reached it through a
      // link, and the pick must be one of the rows.
      dest_dir_path = listed_copy_folder(dest_dir_path);
      return 1;
    }
    std::string parent;
    get_path_with_path(parent, dest_dir_path);
    if (parent.empty() || parent == dest_dir_path) break;
    dest_dir_path = parent;
  }
  // The notice names the folder the user chose, not the root the walk ended on.
  MACIBM_alert(0, UTL_translate_string("You selected the folder path:"), chosen,
               UTL_translate_string("But it does not appear to be an installed copy of Vantrel 9."),
               UTL_translate_string(
                   "Please be sure to select the folder that contains the Vantrel application."),
               1);
  dest_dir_path = kept;
  return 0;
}

pick_layout_t pick_install_layout(const std::vector<std::string>& copies, int first) {
  pick_layout_t lay;
  const int n = (int)copies.size();
  lay.scroll_max = std::max(0, n - pick_rows_max);
  lay.first = std::max(0, std::min(first, lay.scroll_max));
  const int shown = std::min(n, pick_rows_max);
  float right = pick_pane_right;
  if (lay.scroll_max > 0) {
    lay.bar_x = 765;
    lay.bar_top = pick_rows_top - 2;
    lay.bar_bottom = pick_rows_top - pick_row_pitch * (float)(shown - 1) - 2;
    right = lay.bar_x - 15;
  }
  for (int i = 0; i < shown; ++i) {
    const std::string& folder = copies[(size_t)(lay.first + i)];
    lay.rows.push_back({folder, pick_rows_top - pick_row_pitch * (float)i,
                        OGL_fit_middle(folder, right - pick_text_left)});
  }
  lay.missing_y = pick_rows_top - pick_row_pitch * (float)shown;
  return lay;
}

int pick_scroll_to(int first, int picked, int count) {
  if (picked < 0 || picked >= count) return first;
  if (picked < first) return picked;
  if (picked >= first + pick_rows_max) return picked - pick_rows_max + 1;
  return first;
}

void UTIL_pick_install() {
  const size_t n = all_kestrows.size();
  if (n == 1 && dest_dir_path.empty()) dest_dir_path = all_kestrows[0];

  // The scroll position, and the pick it last brought into view: a new pick (the one the page
  // opens with, or a copy "Find It" added at the end) scrolls to show itself once.
  static int first = 0;
  static std::string in_view;
  if (dest_dir_path != in_view) {
    in_view = dest_dir_path;
    auto it = std::find(all_kestrows.begin(), all_kestrows.end(), dest_dir_path);
    first = pick_scroll_to(first, (int)(it - all_kestrows.begin()), (int)n);
  }
  // The wheel over the rows (and their scroll bar) scrolls them, as in the folder chooser's list.
  pick_layout_t lay = pick_install_layout(all_kestrows, first);
  if (lay.scroll_max > 0 && !lay.rows.empty()) {
    const float half_row = pick_row_pitch / 2;
    BTN_list_wheel(&first, pick_box_left, lay.rows.back().y - half_row + pick_row_middle,
                   pick_pane_right, lay.rows.front().y + half_row + pick_row_middle, mnw.mouse_x,
                   mnw.mouse_y, &mnw.wheel_steps);
  }
  // The rows hold copies of the paths: the list may be re-read below ("Find It").
  lay = pick_install_layout(all_kestrows, first);
  first = lay.first;
  for (const pick_row_t& row : lay.rows) {
    int ticked = dest_dir_path == row.folder ? 1 : 0;
    // The path is drawn as its own label part: a "|" or "{" in a folder name is no label syntax.
    if (BTN_bool(250, row.y, &ticked, "", 1)) dest_dir_path = row.folder;
    BTN_util_draw_label(pick_text_left, row.y, 2, "-" + row.text, 0);
  }
  if (lay.scroll_max > 0)
    BTN_vert_slider(1, lay.bar_x, lay.bar_bottom, lay.bar_top, 0, lay.scroll_max, &first);

  const float y = lay.missing_y;
  const std::string missing =
      UTL_translate_string("Is the copy of Vantrel 9 you're looking for missing from this list?");
  OGL_string(50, 230, y, missing, 400, 0, 0);
  const float w = OGL_measure_string(missing);
  const float x = w > 400 ? 685 : w + 285;
  if (!BTN_action(x, y + 3, 100, 0, 1, UTL_translate_string("Find It"), "-")) return;

  const std::string kept = dest_dir_path;
  std::string start = dest_dir_path;
  if (!start.empty() && start.back() != '/') start += '/';
  std::string chosen = start;
  if (!GetFilePathFromUser(2, UTL_translate_string("Please select your Vantrel 9 folder."),
                           UTL_translate_string("Select"), 1, start, chosen))
    return;
  UTIL_find_it(chosen, kept);
}

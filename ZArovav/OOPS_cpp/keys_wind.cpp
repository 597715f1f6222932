// The key-binding editor (keys_class::keys_wind) and the modal sub-window that hosts it.
#include <algorithm>

#include "OGL_draw.h"
#include "OGL_view.h"
#include "UTL_translate.h"
#include "butn.h"
#include "butn_emit.h"
#include "butn_file.h"
#include "butn_focus.h"
#include "butn_text.h"
#include "cmnd.h"
#include "hl_event.h"
#include "hl_types.h"
#include "keys.h"
#include "wins.h"

int key_edit = -1;
int k_cen = 0;
void (*keys_window_pass_hook)() = nullptr;

namespace {

// The rows the list shows at once.
const int kRows = 34;

// The folder part of a command path, a trailing "/" ignored ("sim/general/left" gives
// "sim/general/", "sim/general/" gives "sim/"); empty without a "/".
std::string folder_of(const std::string& path) {
  std::string p = path;
  if (!p.empty() && p.back() == '/') p.pop_back();
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? "" : p.substr(0, slash + 1);
}

std::string path_of(int command) {
  return command >= 0 && command < cmnd.count() ? cmnd.paths[command] : std::string();
}

}  // namespace

void keys_class::keys_wind(int hide_commands) {
  const float x0 = wx1;
  std::vector<key_binding>& b = bindings;
  // A key to assign: this frame saw a key press, and a key reached the bindings' side since the
  // last frame the editor drew (a lock key alone marks the press but brings no key).
  static unsigned seen_presses = 0;
  const bool new_press = mnw.key_hit_now && press_count != seen_presses;
  seen_presses = press_count;

  // Panels: the list on the left, a column of three in the middle, the command panel on the right.
  BTN_subwin(34, 19, -1, -1, hide_commands ? 365 : 345, -1, "", &wx1, &wy1);
  if (!hide_commands) wx1 += 20;
  float top = 0;
  BTN_subwin(34, 16, wx1, -1, 184, 125, "", &wx2, &top);
  BTN_subwin(34, 18, wx1, top, 184, 90, "", &wx2, &top);
  BTN_subwin(34, 16, wx1, top, 184, -1, "", &wx2, &top);
  BTN_subwin(34, 16, wx2, -1, -1, -1, "", &wx3, &top);

  btn_text(48, x0 + 92, 121,
           UTL_translate_string(
               "Select the key you'd like to program from the list on the left of this screen "
               "and hit any key you like! Then select the group above and the item at right to "
               "assign some funtion to that keypress!"),
           164, 0, 1);

  if (BTN_action(x0 + 92, 25, 0, 0, 1, UTL_translate_string("Add New Key Assignment"), "-")) {
    b.push_back({0, 0, cmnd.get_cmnd_by_name("sim/operation/none"), 0});
    if ((int)b.size() > kRows) k_cen = (int)b.size() - kRows;
  }
  if (key_edit >= 0 && key_edit < (int)b.size() &&
      BTN_action(x0 + 92, 45, 0, 0, 1, UTL_translate_string("Delete Selected Key Assignment"),
                 "-"))
    b.erase(b.begin() + key_edit);

  const int count = (int)b.size();
  BTN_vert_slider(0, wx1 - 15, 30, 686, 0, count - kRows, &k_cen);
  // The scroll position stays inside the list also when deletions leave nothing to scroll:
  // otherwise the first rows would stay out of sight with no slider to bring them back.
  k_cen = std::max(0, std::min(k_cen, count - kRows));

  for (int i = k_cen; i < count && i - k_cen < kRows; ++i) {
    float y = 689.0f - 20.0f * (i - k_cen);
    key_binding& k = b[i];
    std::string mods = flag_to_str(k.flags);
    mods = mods == "<none>" ? "" : mods + " ";
    if (BTN_action(78, y, 120, i == key_edit, 1, "-" + mods + vkey_to_str(k.vkey), "-"))
      key_edit = key_edit == i ? -1 : i;
    std::string path = path_of(k.cmnd);
    btn_text(50, 140, y - 4, path.size() > 4 ? path.substr(4) : "", 9999, 0, 0);
    // A key pressed in this frame is assigned when it reached the bindings' side (a key a text
    // field took, while the path field has the focus, is the field's typing). The press is
    // assigned, not the last event: a quick tap's release can come in the same frame, after
    // its modifier was let go.
    if (i == key_edit && new_press && focus_id == 0) {
      k.vkey = last_press_key;
      k.flags = last_press_flags;
      for (int j = 0; j < count; ++j)
        if (j != i && b[j].vkey == k.vkey && b[j].flags == k.flags) b[j].vkey = b[j].flags = 0;
    }
  }
  if (hide_commands) return;
  if (key_edit < 0 || key_edit >= count || b[key_edit].cmnd < 0) return;

  key_binding& k = b[key_edit];
  std::string path = path_of(k.cmnd);
  btn_text(52, x0 + 10, 215, path, 164, 0, 0);
  if (k.cmnd < cmnd.count()) btn_text(52, x0 + 10, 185, cmnd.descriptions[k.cmnd], 164, 0, 0);
  std::string group = folder_of(path), root = folder_of(group);

  std::vector<std::string> entries;
  cmnd.get_cmds_in_path(root, entries);
  bool group_changed = false;
  for (size_t j = 0; j < entries.size(); ++j) {
    int on = root + entries[j] == group;
    if (BTN_bool(wx1 + 18, 688 - 15.0f * j, &on, "|" + entries[j], 1)) {
      group = root + entries[j];
      group_changed = true;
    }
  }

  // The path field keeps what the user types while it has the keyboard (the binding's path
  // would otherwise replace it in the next frame); a typed path that names a command takes effect
  // at once, and the dialog's choice always does.
  static std::string typed;
  static int typed_for = -1;
  std::string field = focus_id == BTN_text_field_id(590, 730) && typed_for == key_edit ? typed : path;
  const std::string shown = field;
  if (BTN_select_path_stl(590, 730, 998, 23, &field, 40,
                          UTL_translate_string("|-custom cmnds from plugins"), 280, 0)) {
    k.cmnd = cmnd.get_cmnd_by_name(field);
    typed_for = -1;
  } else if (field != shown) {
    typed = field;
    typed_for = key_edit;
    if (int c = cmnd.get_cmnd_by_name(field)) k.cmnd = c;
  }
  path = path_of(k.cmnd);

  cmnd.get_cmds_in_path(group, entries);
  float x = wx2 + 18, y = 685;
  for (size_t j = 0; j < entries.size(); ++j) {
    int on = group + entries[j] == path;
    if (BTN_bool(x, y, &on, "|-" + entries[j], 1) || (j == 0 && group_changed)) {
      path = group + entries[j];
      k.cmnd = cmnd.get_cmnd_by_name(path);
    }
    y -= 15;
    if (y < 20) {
      x += 210;
      y = 685;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The editor's window

namespace {
// Shows the editor's 1024 x 768 area whole in the program's window; 1 when the scale changed.
bool fit_editor_area() {
  float scale = std::min(wins.pix_dx / (float)keys_window_dx, wins.pix_dy / (float)keys_window_dy);
  if (scale <= 0) scale = 1;
  if (wins.pix_scale == scale) return false;
  wins.pix_scale = scale;
  wins.view_dx = wins.pix_dx / scale;
  wins.view_dy = wins.pix_dy / scale;
  return true;
}
}  // namespace

int keys_edit_window(int hide_commands) {
  const int previous = wins.cur_win;
  fit_editor_area();
  // The first frame's help text and buttons stand in the middle column, as in every later one.
  wx1 = 385;
  wins.start_win(keys_window_id);
  while (wins.cur_win == keys_window_id && !app_done) {
    // A resized window resets the scale: lay the editor out again.
    if (fit_editor_area()) wins.start_win(keys_window_id);
    OGL_plot_back_col();
    BTN_fillwin(1, 24);
    keys.keys_wind(hide_commands);
    if (keys_window_pass_hook) keys_window_pass_hook();
    MACIBM_event_proc();
  }
  // Back to the window's own scale; Escape, Return and the close boxes have already switched to
  // the main screen, which is laid out again at that scale.
  OGL_pix_specs(0);
  wins.start_win(wins.cur_win == keys_window_id ? previous : wins.cur_win);
  return 0;
}

// The copy chooser of the repair, scenery and run steps, and the destination rule they share.
#include "pick_install.h"

#include <algorithm>

#include "OGL_font.h"
#include "PlatformUtils.h"
#include "UTL_translate.h"
#include "butn.h"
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

void UTIL_pick_install() {
  const size_t n = all_kestrows.size();
  if (n == 1 && dest_dir_path.empty()) dest_dir_path = all_kestrows[0];

  for (size_t i = 0; i < n; ++i) {
    // The list may be re-read below ("Find It"); draw from a copy of the entry.
    const std::string folder = all_kestrows[i];
    int ticked = dest_dir_path == folder ? 1 : 0;
    if (BTN_bool(250, 400 - 25.0f * i, &ticked, "|-" + folder, 1)) dest_dir_path = folder;
  }

  const float y = 400 - 25.0f * n;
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

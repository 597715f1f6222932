// The first steps of the install flow: welcome and main menu, destination, licence.
#include "wizard_steps.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FILE_ops.h"
#include "FILE_paths.h"
#include "OGL_font.h"
#include "UTL_translate.h"
#include "disk_space.h"
#include "hl_types.h"
#include "ins_tasks.h"
#include "install_state.h"
#include "scan_dvd.h"
#include "utils.h"
#include "wizard_widgets.h"

void declare_install_flow() {
  // The pairs' order is the order the flow walks its steps, and the titles are translated on each
  // call; dvd_start and dvd_pick_install both call this on their first frame, so entering either
  // afresh puts this step list back.
  declare_flow({{UTL_translate_string("Welcome"), dvd_start},
                {UTL_translate_string("Pick Destination"), dvd_pick_install},
                {UTL_translate_string("License"), see_eula},
                {UTL_translate_string("Select Scenery"), dvd_scenery_install},
                {UTL_translate_string("Install"), dvd_run_install},
                {UTL_translate_string("Finish"), dvd_done_install}});
}

// ============================================================================================
// Welcome step and main menu
// ============================================================================================

void dvd_start_page(wizard_screen& s) {
  // Next and both choice lists are cleared on every call, so a menu or Next from an earlier frame
  // or disc state never outlives the state that made it.
  s.next = nullptr;
  s.choice_labels.clear();
  s.choice_targets.clear();
  // An empty dvd_path means no disc was found; the page then offers nothing until a later frame's
  // scan finds one.
  if (dvd_path.empty()) {
    s.body = UTL_translate_string("Please insert Vantrel 9 DVD number one to begin.");
  } else if (install_name == no_install_name || stg.dir_state == dir_refused) {
    s.body = UTL_translate_string("This DVD does not appear to be an Vantrel 9 DVD.");
  } else if (stg.dir_state != dir_read) {
    // Any directory state other than read or refused leaves the page blank with no Next and no
    // choices; dvd_start rescans every frame, so the page fills once the state moves on.
    s.body.clear();
  } else if (all_kestrows.empty() && stg.has_sim) {
    s.body = UTL_string_sub(UTL_translate_string("Welcome to the Vantrel 9 Installer.  I will guide you through the "
                              "process of installing %1:install name%."),
                            install_name);
    s.next = dvd_pick_install;
  } else if (all_kestrows.empty()) {
    // No installed copy and no sim on the disc: the page explains and offers neither Next nor
    // choices.
    s.body = UTL_string_sub(UTL_translate_string("This DVD (%1:dvd name%) contains global scenery.  You must install "
                              "the sim before you install the global scenery."),
                            install_name);
  } else {
    // At least one installed copy was found, so the page becomes a menu. For example, a disc with
    // the sim but no global scenery gives three choices: Run, Repair and Install A Second Copy.
    s.body = UTL_translate_string("You already have Vantrel 9 installed on this computer.  What would you like to "
               "do?");
    s.choice_labels.push_back(UTL_translate_string("Run Vantrel Now"));
    s.choice_targets.push_back(dvd_pick_run_sim);
    if (stg.has_global) {
      s.choice_labels.push_back(UTL_translate_string("Add Or Remove Scenery"));
      s.choice_targets.push_back(dvd_pick_scenery);
    }
    if (stg.has_sim) {
      s.choice_labels.push_back(UTL_translate_string("Repair Vantrel"));
      s.choice_targets.push_back(dvd_pick_repair);
      s.choice_labels.push_back(UTL_translate_string("Install A Second Copy of Vantrel"));
      s.choice_targets.push_back(dvd_pick_install);
    }
  }
}

// Called once per frame; first is nonzero only on the frame the step is entered.
int dvd_start(int first, wizard_screen& s) {
  if (first) {
    // Installed copies are looked up once per entry, not every frame, while the disc is scanned
    // every frame below.
    locate_all_vantrels();
    declare_install_flow();
  }
  s.title = UTL_translate_string("Vantrel 9 Installer");
  // Both links are cleared before dvd_start_page runs, so Next exists only where that page sets
  // it.
  s.back = s.next = nullptr;
  UTIL_scan_dvd();
  dvd_start_page(s);
  return 0;
}

// ============================================================================================
// Destination step
// ============================================================================================

std::string default_parent_folder() {
  std::string home;
  get_OS_abs_path(os_dir_default_apps, home);
  if (!home.empty()) return home;
  // No HOME in the environment: the account's own home folder is where a user expects it.
  if (const passwd* pw = getpwuid(getuid()))
    if (pw->pw_dir && pw->pw_dir[0] == '/') {
      home = pw->pw_dir;
      // A trailing '/' is added so a name can be appended directly: "/home/u" becomes "/home/u/".
      if (home.back() != '/') home += '/';
    }
  return home;
}

int destination_fields(const std::string& prompt, std::string& parent_dir,
                       std::string& install_folder) {
  int changed = 0;
  std::string label = UTL_translate_string("Change Destination");
  // The button's width is the label's width plus 21 units of padding; the name field below is
  // placed from this width.
  int W = (int)(OGL_measure_string(label) + 21);
  if (BTN_action(290, destination_fields_top - wizard_choice_half, (float)W, 0, 1, label, "-")) {
    std::string chosen = parent_dir;
    // The chooser opens at the current parent, or at "/" when none is known; a cancelled or empty
    // choice leaves parent_dir unchanged and changed at 0.
    if (GetFilePathFromUser(2, prompt, UTL_translate_string("Select"), 1,
                            parent_dir.empty() ? "/" : parent_dir, chosen) &&
        !chosen.empty()) {
      // The parent always ends in '/', which pick_install_page relies on when it forms parent +
      // name + "/".
      if (chosen.back() != '/') chosen += '/';
      parent_dir = chosen;
      changed = 1;
    }
  }
  std::string name_label = UTL_translate_string("Install Name:");
  float Lw = OGL_measure_string(name_label);
  // The field starts right of the name label, which follows the button: with W = 141 and a label
  // 60.4 wide, 70.5 + 310 = 380.5 truncates to 380, and 380 + 60.4 = 440.4 truncates to 440.
  float x = (float)(int)((float)(int)(W * 0.5f + 300 + 10) + Lw);
  // The field's width of 760 - x makes it end at x = 760 whatever its start.
  if (BTN_enterstring(x, 200, &install_folder, 256, "-" + name_label, 760 - x, 0)) changed = 1;
  return changed;
}

void destination_body_room(const std::string& parent, const std::string& name, wizard_screen& s) {
  // The body's lowest baseline stays one unit above the descent of the row holding the two fields,
  // so the text never overlaps them.
  s.body_lowest = destination_fields_top + wizard_row_descent + 1;
  s.body_paths = {parent, name};
}

void destination_changed() {
  // The order matters: the new destination is scanned first, then the filter and scenery choice
  // are reset, and the sizes are worked out last from all three.
  checksum_directory_to_end(0);
  set_install_filter(1, 1);
  scenery_take_none();
  recalc_disk_sizes();
}

namespace {

// Whether anything at all stands at path, its name matched in any letter case as every name is;
// a link counts as itself, wherever it leads.
bool something_at(const std::string& path) {
  std::string p = path;
  // The path is copied because set_path_to_full rewrites its argument.
  set_path_to_full(p);
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

}  // namespace

pick_state_t pick_install_page(const std::string& parent, const std::string& name,
                               const std::string& desktop, std::string& dest, std::string& body) {
  if (parent.empty()) {
    dest.clear();
    body = UTL_translate_string("Please click \"Change Destination\" to pick the folder to install Vantrel 9 into.");
    return pick_no_parent;
  }
  if (name.empty()) {
    // For an empty or bad name dest still names the parent folder, while an unknown parent clears
    // it.
    dest = parent;
    body = UTL_translate_string("Please pick a name for your Vantrel 9 installation...");
    return pick_empty_name;
  }
  if (!folder_name_ok(name)) {
    dest = parent;
    // A name the file system would take but for its length is told so; any other is told what
    // a folder's name may not be.
    if (FILE_name_ok(name))
      body = UTL_translate_string("This name is too long for a folder.  Please pick a shorter name.");
    else
      body = UTL_translate_string("This name cannot be used for a folder.  Please pick a name that "
                                  "is not \".\" or \"..\" and has no \"/\" in it.");
    return pick_bad_name;
  }
  // With parent "/home/u/" and name "Vantrel 9", dest is "/home/u/Vantrel 9/".
  dest = parent + name + "/";
  // Anything of that name blocks the folder: a plain file as much as a folder, and a link even
  // where it leads nowhere (the install makes its folder only where nothing stands).
  if (dir_exists(dest) || something_at(parent + name)) {
    body = UTL_string_sub(UTL_translate_string("The folder '%1:install name%' already exists inside the folder "
                            "'%2:parent folder%'.\n\nPlease change the install name or "
                            "destination."),
                          name, parent);
    return pick_exists;
  }
  body = UTL_string_sub(
      UTL_translate_string("I will create the folder '%1:install name%' inside the folder '%2:parent folder%'."), name,
      parent);
  // The desktop note appears only when the parent equals the desktop folder string exactly.
  if (parent == desktop)
    body += UTL_string_sub(UTL_translate_string("\n\n(The folder %1:install name% will appear on your desktop.)"),
                           name);
  return pick_ok;
}

destination_verdict_t destination_page(int first, destination_choice& d,
                                       const std::string& default_name,
                                       const std::string& prompt, const std::string& enough_text,
                                       const std::string& short_text, wizard_screen& s) {
  s.title = UTL_string_sub(UTL_translate_string("Pick Install Destination for %1:install%."),
                           install_name);
  int changed = 0;
  // Only the first frame refetches the desktop folder and forces changed, so the chosen
  // destination is always scanned on entry.
  if (first) {
    d.desktop_f.clear();
    get_OS_abs_path(os_dir_desktop, d.desktop_f);
    if (d.desktop_f.empty()) d.desktop_f = default_parent_folder();
    changed = 1;
  }
  if (d.parent_dir.empty()) {
    d.parent_dir = default_parent_folder();
    // The name starts as the default once; what the user typed is kept after that.
    if (!d.named || !d.parent_dir.empty()) d.install_folder = default_name;
    d.named = true;
    changed = 1;
  }
  if (destination_fields(prompt, d.parent_dir, d.install_folder)) changed = 1;
  destination_body_room(d.parent_dir, d.install_folder, s);

  // A refused page returns before destination_changed and the disk-space block, so nothing is
  // scanned or sized for a folder that will not be created.
  if (pick_install_page(d.parent_dir, d.install_folder, d.desktop_f, dest_dir_path, s.body) !=
      pick_ok) {
    s.next = nullptr;
    return dest_refused;
  }
  if (changed) destination_changed();
  // UTIL_disk_space draws the block with one of the two texts; its result alone decides fits or
  // short.
  return UTIL_disk_space(enough_text, short_text) ? dest_fits : dest_short;
}

int dvd_pick_install(int first, wizard_screen& s) {
  // Static, so the parent and name survive between frames and when the user comes back to this
  // step.
  static destination_choice choice;
  if (first) {
    // Entering the step afresh clears the licence tick, so the licence must be agreed again after
    // any new destination.
    accept_eula = 0;
    declare_install_flow();
  }
  s.back = dvd_start;
  s.next = see_eula;
  // Short space does not stop here: the scenery step next chooses less, and it stops when short.
  destination_page(
      first, choice, install_name, UTL_translate_string("Pick a folder to install Vantrel 9 into."),
      UTL_translate_string("You have enough free disk space to install Vantrel 9 at this location."),
      UTL_translate_string("You do not have enough free disk space to install Vantrel 9 at this "
                           "location.  You can install to a different location, or save disk "
                           "space by installing only some of the global scenery."),
      s);
  return 0;
}

// ============================================================================================
// Licence step
// ============================================================================================

int see_eula(int, wizard_screen& s) {
  s.title = UTL_translate_string("End User License Agreement");
  s.body = UTL_translate_string("You may use Vantrel 9 for any non-commercial purpose.") + "\n\n" +
           UTL_translate_string("The terms for commercial use are found on the Corvell Research web site.") +
           "\n\n" + UTL_translate_string("You agree not to make copies of Vantrel 9.") + "\n\n" +
           UTL_translate_string("You agree not to distribute the artwork of Vantrel 9, or anything derived from it, "
             "without the permission of Corvell Research.");
  s.back = dvd_pick_install;
  // Next is chosen before BTN_bool may change accept_eula, so a tick made this frame enables Next
  // from the following frame.
  s.next = accept_eula ? dvd_scenery_install : nullptr;
  BTN_bool(250, 300, &accept_eula, UTL_translate_string("|-I agree!"), 0);
  // The body's lowest baseline is set above the checkbox row at y 300.
  s.body_lowest = 300 + wizard_box_top + wizard_row_descent + 2;
  return 0;
}

#pragma once
// STAND-IN: the well-known folders; replaced by the files issue (FILE_paths).
#include <string>

enum os_dir_type {
  os_dir_this_app = 0,
  os_dir_this_app_path = 1,
  os_dir_desktop = 2,
  os_dir_default_apps = 3,
  os_dir_temp = 4,
  os_dir_prefs = 5
};

// Assigns the folder's path to out; 5 is $HOME + "/.vantrel/", created when missing. Out is
// left unchanged when HOME is not set. Main thread.
void get_OS_abs_path(os_dir_type which, std::string& out);

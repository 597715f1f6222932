#pragma once
// STAND-IN: paths, file operations, error texts and folder listings, replaced by the files issue.
#include <string>
#include <vector>

enum os_dir_type {
  os_dir_this_app = 0, os_dir_this_app_path = 1, os_dir_desktop = 2,
  os_dir_default_apps = 3, os_dir_temp = 4, os_dir_prefs = 5
};
// Assigns the folder of the kind; out unchanged when HOME is unset (kinds 2, 3, 5).
void get_OS_abs_path(os_dir_type kind, std::string& out);
void set_path_to_full(std::string& path);

// Any thread. 0, 2 when either file cannot be opened, else errno.
int copy_file(const std::string& from, const std::string& to);
// Removes a file, or the empty folder when the path ends in '/'. 0 or errno (2 for "").
int delete_file(const std::string& path);
bool dir_exists(const std::string& path);
bool file_exists(const std::string& path);
// Makes one folder (mode 0755). 0 or errno (17 when it exists).
int make_folder(const std::string& path);
std::string error_str(int code);
bool show_make_dir_err(int code);
bool show_del_err(int code);
// Lists a folder ending in '/': kind 0 every entry not beginning with '.'; types 1 for folders.
int opensave_getitems(const std::string& folder, int kind, std::vector<std::string>& names,
                      std::vector<int>& types);

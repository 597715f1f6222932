#pragma once
// Installer globals shared by the install engine and the wizard. Main thread only.
#include <string>
#include <vector>

extern std::string install_name;   // version to install; its folder on the disc
extern std::string temp_path;      // the private temporary folder, ending in '/'
extern std::string dest_dir_path;  // the copy being installed, repaired or started, ending in '/'
extern int current_disk;           // number of the disc now in the drive; -1 while none is known
extern int want_file_disk;         // cursor of the install pass when another disc is needed
extern int num_install_errors;
extern std::vector<std::string> all_kestrows;  // registered copies that still exist

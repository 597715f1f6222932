#pragma once
// Installer globals shared by the install engine and the wizard; each is declared here only.
// Main thread only.
#include <string>
#include <vector>

extern std::string install_name;   // version to install; its folder on the disc
extern std::string temp_path;      // the private temporary folder, ending in '/'
extern std::string dest_dir_path;  // the copy being installed, repaired or started, ending in '/'
// The disc in the drive as the DVD runs know it, under its own names: members of dvd_state
// (dvd_flows.h), which owns them.
extern int& current_disk;          // number of the disc now in the drive; -1 while none is known
extern int& want_file_disk;        // the entry whose disc the install pass needs next
extern int num_install_errors;     // failed files of the current or last DVD run
extern std::vector<std::string> all_kestrows;  // registered copies that still exist

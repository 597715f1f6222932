// STAND-IN: the installer globals, defined here until the wizard issue defines them with main.
#include "ins_globals.h"

#include "hl_consts.h"

std::string install_name = no_install_name;
std::string temp_path = "/tmp/";
std::string dest_dir_path;
int current_disk = 0;
int want_file_disk = 0;
int num_install_errors = 0;
std::vector<std::string> all_kestrows;

#pragma once
// Shared path, text and number constants. Every source unit that includes this header holds its
// own copy (internal linkage), so no unit depends on another unit's static initialisation.
#include <cmath>
#include <string>

namespace {
const std::string app_name = "Vantrel ";
const std::string version_string = app_name + "10.00Beta1";
const std::string rsrc_path = "Resources/";
const std::string out_path = "Output/";
const std::string bmp_path = rsrc_path + "bitmaps/";
const std::string sound_path = rsrc_path + "sounds/";
const std::string prefs_path = out_path + "preferences/";
const std::string data_path = rsrc_path + "default data/";
const std::string reg_path = out_path + "regions/";
const std::string spa_path = out_path + "spaceships/";
const std::string stor_path = out_path + "Add-On Store/";
const std::string wpn_path = "Weapons/";
const std::string acf_path = "Aircraft/";
const std::string apt_path_def = "KJFK";
const std::string acf_path_def = acf_path + "General Aviation/Trainer/Trainer.acf";
// The exponents are the decimal constants as written: 0.3333 and 0.6667 (2155, not 2154).
const int ran_nums_05 = (int)std::pow(100000.0, 0.5);
const int ran_nums_03 = (int)std::pow(100000.0, 0.3333);
const int ran_nums_06 = (int)std::pow(100000.0, 0.6667);
const std::string no_install_name = "Not Yet Scanned";
}  // namespace

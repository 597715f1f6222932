/*
 * Defines the installer's shared globals and three start-up helpers: resetting the installer
 * fields of stg and applying the --os option, taking the raw -path argument, and choosing a
 * language's picture-button sheet.
 */
#include "install_state.h"

#include <cstring>

#include "UTL_cmdline.h"
#include "hl_types.h"

std::string install_name;
std::string temp_path;
std::string dest_dir_path;
std::string cmd_line_path;
std::string crnt_file_name;
std::string crnt_file_path;
std::vector<std::string> all_kestrows;
std::vector<server_t> servers;
int num_install_errors = 0;

void installer_reset_state() {
  stg.dir_state = dir_none;
  stg.exit_reason = 0;
  stg.extract_failed = 0;
  stg.server_index = 0;
  stg.file_action = 3;
  stg.file_progress = 0.0f;
  stg.stream_count = 0;
  stg.size_sum_1 = 0;
  stg.size_sum_2 = 0;
  stg.target_os = 3;
  // An --os value that matches none of the four names (compared case-sensitively) leaves target_os
  // at 3.
  if (cmdline.has_option("--os")) {
    static const char* const names[] = {"ALL", "APL", "IBM", "LIN"};
    std::string v = cmdline.get_option("--os");
    for (int i = 0; i < 4; ++i)
      if (v == names[i]) stg.target_os = i;
  }
}

std::string installer_raw_path_arg(int argc, const char* const* argv) {
  // Only the first argument counts: "-path" anywhere else on the line, or with no folder after it,
  // gives an empty string.
  if (argc > 2 && std::strcmp(argv[1], "-path") == 0) return argv[2];
  return std::string();
}

const char* installer_button_sheet(int lang) {
  static const char* const sheets[] = {
      "RESOURCE:elements_English.png", "RESOURCE:elements_French.png",
      "RESOURCE:elements_German.png",  "RESOURCE:elements_Russian.png",
      "RESOURCE:elements_Italian.png", "RESOURCE:elements_Spanish.png"};
  return lang >= 0 && lang < 6 ? sheets[lang] : sheets[0];
}

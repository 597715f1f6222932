#pragma once
// The installer's globals shared by the wizard and the install engine, and the start-up steps of
// the program that work on them.
#include <string>
#include <vector>

#include "ins_globals.h"

extern std::string cmd_line_path;   // the raw "-path" argument of the command line, or empty
extern std::string crnt_file_name;  // name of the file the web pass handed out last
extern std::string crnt_file_path;  // its path on the server

// One update server: host, path on the host (ending in the install name and "/"), display name.
struct server_t {
  std::string host;
  std::string path;
  std::string name;
};
// The update servers; emptied whenever a disc's version file with a valid header is read.
extern std::vector<server_t> servers;

// Resets the installer fields of stg, then applies "--os" (ALL 0, APL 1, IBM 2, LIN 3). Main thread.
void installer_reset_state();
// The raw "-path <folder>" argument pair right after the program name; empty when absent.
std::string installer_raw_path_arg(int argc, const char* const* argv);
// The built-in picture-button sheet of a language index (English for any other index).
const char* installer_button_sheet(int lang);

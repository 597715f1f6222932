// The disc scan and the reader of the disc's version file.
#include "scan_dvd.h"

#include <limits.h>

#include "FILE_compress.h"
#include "FILE_errors.h"
#include "FILE_paths.h"
#include "UTL_translate.h"
#include "demo.h"
#include "hl_alert.h"
#include "hl_types.h"
#include "install_state.h"
#include "utils.h"
#include "xmap.h"

int folder_name_ok(const std::string& name) {
  // Longer names cannot be made at all ("File name too long"); refusing them here keeps the
  // install from failing half-way.
  return FILE_name_ok(name) && name.size() <= NAME_MAX ? 1 : 0;
}

int read_dvd_version(const std::string& path, std::string& name) {
  xmap_class view(path, 0, 0);
  if (!view.begin) return -1;
  static const int versions[] = {900, 0};
  if (view.check_file(10001, versions, "DVD", nullptr) != 900) return -1;
  record_cursor r{view.cursor, view.end};
  bool found = false;
  std::string last;
  while (!r.at_end()) {
    if (r.word() == "VERSION") {
      last = r.rest_of_line();
      found = true;
    }
    r.next_record();
  }
  // The name becomes a folder name on the disc and in the user's home: a name that could step
  // out of its folder makes the disc read as having no name at all. An empty name is the
  // disc's own root folder and stays as written.
  if (!found || (!last.empty() && !folder_name_ok(last))) return 0;
  name = last;
  return 1;
}

void UTIL_scan_dvd() {
  if (dvd_path.empty()) demo.check_any(0, 1);

  if (!dvd_path.empty() && install_name == no_install_name) {
    std::string name;
    int r = read_dvd_version(dvd_path + "dvd_version.txt", name);
    if (r >= 0) servers.clear();
    if (r == 1) install_name = name;
  }

  if (install_name != no_install_name && stg.dir_state == dir_none) {
    std::string archive = dvd_path + install_name + "/directory.txt.zip";
    // Only the directory file is taken from the archive: nothing else it may hold reaches the
    // temporary folder.
    int code = unpack_directory_file(archive, temp_path);
    if (code != 0) {
      MACIBM_alert(0, UTL_translate_string("DVD scan: The installer cannot extract a file."),
                   UTL_string_sub(UTL_translate_string("Error: %1:message%."), error_str(code)),
                   UTL_string_sub(UTL_translate_string("Compressed File: %1:file%."), archive),
                   UTL_string_sub(UTL_translate_string("Destination Path: %1:file%."), temp_path),
                   t_quit);
      return;
    }
    stg.dir_state = read_directory(
        temp_path + "directory.txt",
        UTL_translate_string(
            "Scanning directory text file to see if you already have Vantrel installed..."));
  }
}

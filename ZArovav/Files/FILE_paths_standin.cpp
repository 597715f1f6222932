// STAND-IN: the well-known folders; replaced by the files issue (FILE_paths).
#include "FILE_paths_standin.h"

#include <sys/stat.h>

#include <cstdlib>

// Writes out as a folder path ending in "/"; when HOME is unset the home-based kinds leave out as
// it was, as do kinds not listed.
void get_OS_abs_path(os_dir_type which, std::string& out) {
  const char* home = getenv("HOME");
  switch (which) {
    case os_dir_desktop:
    case os_dir_default_apps:
      if (home) out = std::string(home) + "/";
      break;
    case os_dir_temp:
      out = "/tmp/";
      break;
    case os_dir_prefs:
      if (home) {
        out = std::string(home) + "/.vantrel/";
        // Makes the folder if it is not there yet.
        mkdir(out.c_str(), 0777);
      }
      break;
    default:
      break;
  }
}

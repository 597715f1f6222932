// Program entry of the Vantrel DVD installer: relaunch from the disc when started there, start
// the framework, load the picture buttons, log the well-known folders, reset the installer state,
// read the preferences and the installed copies, then run frames until the program is to end.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "FILE_ops.h"
#include "FILE_paths.h"
#include "UTL_cmdline.h"
#include "UTL_resources.h"
#include "copy_lock.h"
#include "hl_alert.h"
#include "hl_event.h"
#include "hl_init.h"
#include "hl_thread.h"
#include "hl_types.h"
#include "demo.h"
#include "dvd_flows.h"
#include "utils.h"
#include "web_flows.h"
#include "ins_tasks.h"
#include "web_grab.h"
#include "install_state.h"
#include "pref.h"
#include "tman.h"

// Writes the well-known folders to the log.
static void log_os_folders() {
  struct row_t { const char* label; int tabs; os_dir_type type; };
  static const row_t rows[] = {{"os_dir_this_app", 2, os_dir_this_app},
                               {"os_dir_desktop", 2, os_dir_desktop},
                               {"os_dir_default_apps", 1, os_dir_default_apps},
                               {"os_dir_temp", 3, os_dir_temp},
                               {"os_dir_prefs", 3, os_dir_prefs}};
  for (const row_t& r : rows) {
    std::string folder;
    get_OS_abs_path(r.type, folder);
    xer << r.label << std::string(r.tabs, '\t') << "=" << folder << "\n";
  }
  xer << "\n";
  xer.flush();
}

// When the program runs from the installation disc, it copies itself to the temporary folder and
// starts the copy; this process then ends with status 1. Returns only when it stays.
static void relaunch_from_disc(const std::string& temp, const std::string& self) {
  demo.check_any(0, 0);
  if (dvd_path.empty()) return;
  size_t n = std::min(self.size(), dvd_path.size());
  if (self.compare(0, n, dvd_path, 0, n) != 0) return;
  std::string p = self;
  if (!p.empty() && p.back() == '/') p.pop_back();
  size_t s = p.rfind('/');
  std::string name = s == std::string::npos ? p : p.substr(s + 1);
  copy_file_recursive(self, temp + name);
  FILE_temp_hand_over();
  launch_app(temp + name, "", 0);
}

// The copy started from the disc runs from the private folder its first run handed over: it
// takes that folder as its own, so it is removed when the copy ends and no second one is made.
// Only a real folder of this user directly under "/tmp/", mode 0700, is taken (FILE_temp_adopt).
static void adopt_handed_over_folder(const std::string& self) {
  static const char prefix[] = "/tmp/vantrel-";
  size_t slash = self.rfind('/');
  if (slash == std::string::npos || self.compare(0, sizeof prefix - 1, prefix) != 0) return;
  FILE_temp_adopt(self.substr(0, slash + 1));
}

int main(int argc, char** argv) {
  const char* const* args = argv;
  std::string temp, self, here;
  get_OS_abs_path(os_dir_this_app_path, self);
  adopt_handed_over_folder(self);
  get_OS_abs_path(os_dir_temp, temp);
  relaunch_from_disc(temp, self);

  get_OS_abs_path(os_dir_this_app, here);
  if (!here.empty() && chdir(here.c_str()) != 0) {
    // The working folder stays where it was; relative paths then resolve there.
  }

  // The resource self-check needs no display: it runs before the framework comes up.
  for (int i = 1; i < argc; ++i)
    if (std::string(args[i]).compare(0, 15, "--dump_resource") == 0) {
      cmdline.init_unix(argc, (const char**)args);
      int status = 1;
      UTL_resource_dump_option(&status);
      return status;
    }

  MACIBM_init(argc, args);
  // A run told its number of workers unpacks with that many too (0: one per processor), so the
  // install pass can be measured at one worker and at many.
  install_unpack_workers = THREAD_workers_option();

  tman.load_texture(tex_fail_quit, 362, 0x48242, tex_load_now, installer_button_sheet(mnw.lang));
  log_os_folders();
  // Runs killed on the way (a crash, SIGKILL, a power cut) left their private folders, with the
  // archives they had copied, in "/tmp/"; only folders whose run has ended are removed.
  for (const std::string& f : FILE_temp_remove_ended())
    xer << "Removed the temporary folder " << f << " of an ended run.\n";
  temp_path = temp;
  install_name = no_install_name;
  installer_reset_state();
  pref.IO_set(11, 0);
  cmd_line_path = installer_raw_path_arg(argc, args);
  locate_all_vantrels();
  wizard_test_entry();

  while (!app_done) MACIBM_event_proc();
  // No worker may write while the program ends: the files already queued are finished (never
  // left half-written) and the install, web unpack and checksum pools released before the
  // shutdown.
  install_files_kill();
  web_unpacks_kill();
  checksum_directory_kill();
  // A new install that ends here before it placed a file leaves no folder and no registration.
  dvd_end_unfinished_install();
  demo_end_unfinished_install();
  // Then the runs' locks on their copies, whatever way out the run took.
  copy_lock::release_all();
  MACIBM_finishup(1);
  return 0;
}

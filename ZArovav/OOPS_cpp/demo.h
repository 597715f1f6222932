#pragma once
// Install-disc discovery: finds the mounted installation disc and keeps its mount point in
// dvd_path. Main thread only.
#include <string>

class demo_class {
 public:
  demo_class();
  // 1 when a disc was found, now or at the slot's last check within its cache time (slot 0:
  // an hour, other slots: six minutes); force ignores the cache. Only slot 0 searches.
  int check_any(int slot, int force);
  // A file (relative to a mount point) whose presence identifies the wanted disc; "" restores
  // the test by "dvd_version.txt".
  void set_key_file(const std::string& name);

  // The mount table that is searched; a test may point it elsewhere.
  std::string mount_table = "/etc/mtab";

 private:
  int found_thing[2];
  float next_check_time[2];
  bool mtab_notice_shown = false;
};
extern demo_class demo;

// Tests one mount point (ending in '/'): 1 and dvd_path = mount point when it is the wanted
// disc, else 0 with dvd_path left alone.
int check_dvd(std::string mount_point);

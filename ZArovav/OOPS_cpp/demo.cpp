// Install-disc discovery.
#include "demo.h"

#include <mntent.h>

#include <cstdio>

#include "hl_alert.h"
#include "hl_types.h"
#include "xmap.h"
#include "xtim.h"

demo_class demo;

// Shared by every demo_class because it is file-static: set_key_file writes it and check_dvd reads
// it.
static std::string key_file;
// Not changed in this file; it is printed after each search.
static std::string last_error_string = "<not found>";

demo_class::demo_class() {
  found_thing[0] = found_thing[1] = 0;
  // Starts in the past, so the first check_any of each slot searches whenever run_time is at least
  // -1.
  next_check_time[0] = next_check_time[1] = -1.0f;
}

void demo_class::set_key_file(const std::string& name) { key_file = name; }

// With a key file, only its presence counts; otherwise dvd_version.txt must pass check_file with
// result 900.
int check_dvd(std::string mount_point) {
  if (!key_file.empty()) {
    xmap_class view(mount_point + key_file, 0, 0);
    if (view.begin) {
      dvd_path = mount_point;
      return 1;
    }
    return 0;
  }
  xmap_class view(mount_point + "dvd_version.txt", 0, 0);
  if (!view.begin) return 0;
  static const int versions[] = {900, 0};
  if (view.check_file(10001, versions, "DVD", nullptr) != 900) return 0;
  dvd_path = mount_point;
  return 1;
}

int demo_class::check_any(int slot, int force) {
  // Only slots 0 and 1 exist; anything else has nothing to answer with.
  if (slot < 0 || slot > 1) return 0;
  if (force) next_check_time[slot] = -1.0f;
  float t = xtim.run_time;
  if (next_check_time[slot] > t) return found_thing[slot];

  found_thing[slot] = 0;
  // Any slot other than 0 only resets its cache time, so it always answers 0.
  if (slot != 0) {
    next_check_time[slot] = t + 360.0f;
  } else {
    next_check_time[slot] = t + 3600.0f;
    if (FILE* mt = setmntent(mount_table.c_str(), "r")) {
      while (found_thing[0] == 0) {
        mntent* m = getmntent(mt);
        if (!m) break;
        found_thing[0] = check_dvd(std::string(m->mnt_dir) + "/");
        // A disc on a filesystem other than udf stays found: only a message is printed, and the
        // scan stops.
        if (found_thing[0] && std::string(m->mnt_type) != "udf") {
          fprintf(stderr, "LINUX: I saw filesystem type \"%s\", but I wanted \"udf\"\n",
                  m->mnt_type);
          break;
        }
      }
      endmntent(mt);
    } else {
      perror("fopen");
      // The welcome step searches every frame while no disc is known: one notice per run.
      if (!mtab_notice_shown) {
        mtab_notice_shown = true;
        MACIBM_alert(0, "I could not open /etc/mtab!",
                     "I cannot scan for CDs without knowing about /etc/mtab! I will try some "
                     "predefined places, but I will not guarantee that I can find your DVD!",
                     "Make sure I can read /etc/mtab next time!",
                     "If the DVD is still not found, please contact Vantrel technical support.",
                     t_notice);
      }
    }
    // Tried in order, only while nothing has been found, whether or not the mount table could be
    // read.
    static const char* fixed[] = {"/mnt/cdrom/", "/cdrom/",     "/media/cdrom/", "/mnt/dvd/",
                                  "/dvd/",       "/media/dvd/", "/mnt/vantrel/"};
    for (const char* p : fixed) {
      if (found_thing[0]) break;
      found_thing[0] = check_dvd(p);
    }
  }
  xer << last_error_string << "\n";
  return found_thing[slot];
}

#pragma once
// Helpers for the install-engine tests: directory files, the sample-disc generator, state reset.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <cstring>
#include <string>

#include "harness/test_env.h"
#include "hl_types.h"
#include "ins_globals.h"
#include "utils.h"

inline const char* kMd5A = "0123456789abcdef0123456789abcdef";
inline const char* kMd5B = "fedcba9876543210fedcba9876543210";

// A directory file with the framework header and the given records.
inline std::string directory_text(const std::string& records, int version = 900) {
  return "I\n" + std::to_string(version) + " version\nINSTALLER\n\n" + records;
}

// Writes and reads a directory file; returns read_directory's result.
inline int read_directory_text(const vt_temp_dir& dir, const std::string& records,
                               int version = 900) {
  std::string p = dir / "directory.txt";
  vt_write_file(p, directory_text(records, version));
  return read_directory(p, "");
}

// Runs the sample-disc generator into out (a folder path). Returns its exit status.
inline int make_sample_discs(const std::string& out, const std::string& extra = "") {
  return vt_sh("python3 '" + vt_source_dir() + "/tools/sample_discs/make_sample_discs.py' --out '" +
               out + "' " + extra + " >/dev/null");
}

// Settings that every engine test starts from.
inline void reset_engine_state() {
  // NOTE: glibc's tzset frees and copies its zone name on every call while TZ is unset (under a
  // lock ThreadSanitizer cannot see); the archive reader calls it from every unpack worker. With
  // TZ set the calls after the first change nothing.
  setenv("TZ", "UTC", 0);
  tzset();
  sim_info.clear();
  memset(&stg, 0, sizeof stg);
  stg.target_os = 3;
  set_install_filter(1, 1);
  dest_dir_path.clear();
  dvd_path.clear();
  install_name = "Vantrel 10";
}


#pragma once
// A copy of the simulator as a finished install from the sample discs leaves it: the current
// version of every file the directory has for Linux, unpacked from the discs' own archives, the
// standard folders, and the copy registered in the test HOME. Scenery only on the tiles asked for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FILE_compress.h"
#include "harness/test_env.h"
#include "hl_types.h"
#include "ins_globals.h"
#include "md5.h"
#include "utils.h"

namespace copy_flow_test {

const char* const kInstallName = "Vantrel 10";

// Reads the directory of the disc set into sim_info (Linux, both kinds of file wanted).
inline void read_disc_directory(const std::string& discs, const std::string& scratch) {
  std::string zip = discs + "disc1/" + kInstallName + "/directory.txt.zip";
  ASSERT_EQ(zip_to_file(zip, scratch, nullptr, 0), 0);
  stg.target_os = 3;
  ASSERT_EQ(read_directory(scratch + "directory.txt", ""), 3);
  set_install_filter(1, 1);
}

// The copy's path of an entry (its directory path without the root folder).
inline std::string copy_path(const std::string& copy, int entry) {
  std::string p = sim_info[entry].current().path;
  trim_dest_folder(p);
  return copy + p;
}

// 1 when the entry belongs in a copy with the given scenery folders (e.g. "+40-080/").
inline bool wanted_in_copy(int entry, const std::vector<std::string>& tiles) {
  const file_version_struct& v = sim_info[entry].current();
  if (v.wanted_md5 == "GONE" || !want_this_f(entry, (int)sim_info[entry].versions.size() - 1))
    return false;
  if (!v.is_global) return true;
  for (const std::string& t : tiles)
    if (v.path.find("/" + t) != std::string::npos) return true;
  return false;
}

// The entry whose path ends in rel, or -1.
inline int entry_ending(const std::string& rel) {
  for (size_t i = 0; i < sim_info.size(); ++i) {
    const std::string& p = sim_info[i].current().path;
    if (p.size() >= rel.size() && p.compare(p.size() - rel.size(), rel.size(), rel) == 0)
      return (int)i;
  }
  return -1;
}

// Unpacks the copy from the discs' archives and registers it in home's registration file.
inline void install_copy(const std::string& discs, const std::string& copy,
                         const std::vector<std::string>& tiles, const std::string& home,
                         bool do_register = true) {
  for (const char* d : {"Output/FMS plans", "Output/logbooks", "Output/replays",
                        "Output/situations", "Output/preferences", "Resources"})
    vt_mkdirs(copy + d);
  for (size_t i = 0; i < sim_info.size(); ++i) {
    if (!wanted_in_copy((int)i, tiles)) continue;
    const std::string& path = sim_info[i].current().path;
    std::string archive;
    for (int disc = 1; disc <= 2 && archive.empty(); ++disc) {
      std::string a = discs + "disc" + std::to_string(disc) + "/" + kInstallName + "/" + path +
                      suffix_for_file((int)i);
      if (vt_exists(a)) archive = a;
    }
    ASSERT_FALSE(archive.empty()) << path;
    std::string dest = copy_path(copy, (int)i);
    std::string folder = dest.substr(0, dest.rfind('/') + 1);
    vt_mkdirs(folder);
    int r = archive.size() > 3 && archive.compare(archive.size() - 3, 3, ".7z") == 0
                ? p7z_to_file(archive, folder, nullptr, 0)
                : zip_to_file(archive, folder, nullptr, 0);
    ASSERT_EQ(r, 0) << archive;
  }
  if (do_register) {
    vt_mkdirs(home + ".vantrel");
    std::string reg = home + ".vantrel/vantrel_install.txt";
    vt_write_file(reg, vt_read_file(reg) + copy + "\n");
  }
}

inline std::string file_md5(const std::string& path) {
  std::string out;
  if (calc_file_md5(path, out) != 0) return "missing";
  return out;
}

}  // namespace copy_flow_test

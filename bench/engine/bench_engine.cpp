// Throughput of the install engine's two passes, each beside a parallel command-line peer run
// on the same generated tree in the same run:
//   checksum pass  vs  find ... -print0 | xargs -0 -P<processors> -n 10 md5sum
//   install pass   vs  xargs -P<processors> unzip / 7z x   (the same archives, straight off the disc)
// Usage: bench_engine <disc folder> <work folder>   (the disc of a one-disc generated set)
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "hl_types.h"
#include "ins_globals.h"
#include "ins_tasks.h"
#include "utils.h"

static double now_s() { return (double)xtim_class::microsecs() / 1e6; }

static int shell(const std::string& script) {
  int rc = system(script.c_str());
  if (rc != 0) fprintf(stderr, "bench_engine: command failed (%d): %s\n", rc, script.c_str());
  return rc;
}

// Sum of the installed files' sizes, in bytes.
static double tree_bytes() {
  double total = 0;
  for (auto& h : sim_info) {
    const file_version_struct& v = h.current();
    if (!v.up_to_date || v.wanted_md5 == "GONE") continue;
    std::string rel = v.path;
    trim_dest_folder(rel);
    struct stat st;
    if (stat((dest_dir_path + rel).c_str(), &st) == 0) total += (double)st.st_size;
  }
  return total;
}

static void report(const char* what, double bytes, double ours, double peer, const char* peer_name) {
  double mb = bytes / 1048576.0;
  printf("%-14s %10.1f MB   engine %8.1f MB/s (%.2f s)   %-22s %8.1f MB/s (%.2f s)   engine/peer %.2f\n",
         what, mb, mb / ours, ours, peer_name, mb / peer, peer, peer / ours);
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: bench_engine <disc folder> <work folder>\n");
    return 2;
  }
  std::string disc = std::string(argv[1]) + "/", work = std::string(argv[2]) + "/";
  int cpus = UTL_count_processors();
  install_name = "Vantrel 10";
  dvd_path = disc;
  temp_path = work + "tmp/";
  std::string peer_dest = work + "peer/";
  shell("rm -rf '" + work + "tmp' '" + work + "engine' '" + peer_dest + "' && mkdir -p '" +
        temp_path + "' '" + peer_dest + "'");
  dest_dir_path = work + "engine/Vantrel/";

  if (zip_to_file(disc + install_name + "/directory.txt.zip", temp_path, nullptr, 0) != 0 ||
      read_directory(temp_path + "directory.txt", "") != 3) {
    fprintf(stderr, "bench_engine: cannot read the directory of %s\n", disc.c_str());
    return 1;
  }
  delete_file(temp_path + "directory.txt");
  stg.target_os = 0;  // every platform: every archive of the disc is unpacked
  set_install_filter(1, 1);
  scenery_take_all();
  checksum_directory_to_end(0);
  for (auto& h : sim_info) h.current().install = h.current().wanted_md5 != "GONE";
  if (make_dirs() != 0) return 1;
  printf("processors: %d, entries: %zu, disc: %s\n", cpus, sim_info.size(), disc.c_str());

  // Install pass: copy to the temporary folder and unpack, polled as the wizard polls it
  // (without the 16 ms frame wait, which is the window's cost, not the engine's).
  shell("sync");
  double t0 = now_s();
  int cursor = 0, r;
  while ((r = install_files(cursor, 1)) != 1) {
    if (r == 3) {
      std::string msg;
      install_files_get_error(msg);
      fprintf(stderr, "bench_engine: %s\n", msg.c_str());
    } else if (r == 2) {
      fprintf(stderr, "bench_engine: the set spans more than one disc; generate it with --discs 1\n");
      return 1;
    } else {
      usleep(200);
    }
  }
  double ours_install = now_s() - t0;
  double bytes = tree_bytes();

  std::string script =
      "cd \"$VT_SRC\" && find . -type f \\( -name '*.zip' -o -name '*.7z' \\) -print0 | "
      "xargs -0 -P" + std::to_string(cpus) + " -n 10 sh -c 'for a; do "
      "d=\"$VT_DST/${a%/*}\"; mkdir -p \"$d\"; case \"$a\" in "
      "*.7z) 7zz x -y -bso0 -bsp0 -o\"$d\" \"$a\" || 7z x -y -bso0 -bsp0 -o\"$d\" \"$a\";; "
      "*) unzip -q -o \"$a\" -d \"$d\";; esac; done' sh";
  setenv("VT_SRC", (disc + install_name).c_str(), 1);
  setenv("VT_DST", peer_dest.c_str(), 1);
  t0 = now_s();
  shell(script);
  double peer_install = now_s() - t0;
  report("install pass", bytes, ours_install, peer_install, "xargs unzip / 7z x");

  // Checksum pass on the installed tree, best of two runs each, alternating.
  setenv("VT_TREE", dest_dir_path.c_str(), 1);
  std::string md5_peer = "find \"$VT_TREE\" -type f -print0 | xargs -0 -P" + std::to_string(cpus) +
                         " -n 10 md5sum > /dev/null";
  double ours_md5 = 1e30, peer_md5 = 1e30;
  for (int round = 0; round < 2; ++round) {
    t0 = now_s();
    shell(md5_peer);
    peer_md5 = std::min(peer_md5, now_s() - t0);
    t0 = now_s();
    checksum_directory_to_end(0);
    ours_md5 = std::min(ours_md5, now_s() - t0);
  }
  int bad = 0;
  for (auto& h : sim_info) bad += h.current().wanted_md5 != "GONE" && !h.current().up_to_date;
  report("checksum pass", bytes, ours_md5, peer_md5, "xargs md5sum");
  if (bad) printf("WARNING: %d files not up to date after the install pass\n", bad);
  shell("rm -rf '" + work + "engine' '" + peer_dest + "' '" + temp_path + "'");
  return bad ? 1 : 0;
}

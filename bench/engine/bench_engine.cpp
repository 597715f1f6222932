// Throughput of the install engine's two passes, each beside a command-line peer doing the same
// work on the same generated disc in the same run:
//   install pass   vs  xargs -P<workers> running one `unzip` or `7z x` per archive, straight off
//                      the disc (one process per archive: xargs starts each through env, which
//                      execs the tool in place)
//   checksum pass  vs  find ... -print0 | xargs -0 -P<processors> -n 10 md5sum
//   durable writes     the install pass's syncfs at its end  vs  `sync -f` after the peer's unpack
// Fairness: the destination folders are made beforehand on both sides (not timed on either);
// both sides start from the same cache state (the disc's archives read into the page cache, the
// previous run's writes flushed with sync); both unpack every archive of the disc. The engine
// also copies each archive to its temporary folder first, as the program does.
// For each number of workers the figures print side by side with their ratio; then the peak
// memory of each side: the engine's process, and the largest peer process.
//
// Usage: bench_engine <disc folder> <work folder> [workers ...]   (default 1 2 4 ... processors)
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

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

static std::string file_text(const std::string& path) {
  std::ifstream f(path);
  std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return s;
}

static std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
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

static void report(const char* what, int workers, double bytes, double ours, double peer,
                   const char* peer_name) {
  double mb = bytes / 1048576.0;
  printf("%-14s %3d workers  %9.1f MB   engine %8.1f MB/s (%6.2f s)   %-20s %8.1f MB/s "
         "(%6.2f s)   engine/peer %.2f\n",
         what, workers, mb, mb / ours, ours, peer_name, mb / peer, peer, peer / ours);
  fflush(stdout);
}

// The cost of making the pass durable: the engine's one syncfs of the destination's file system
// right after its pass, beside `sync -f` (the same syncfs) on the peer's tree right after the
// peer's unpack.
static void report_sync(int workers, double pass, double ours_sync, double peer_pass,
                        const std::string& peer_dest) {
  double t0 = now_s();
  shell("sync -f " + quoted(peer_dest));
  double peer_sync = now_s() - t0;
  printf("%-14s %3d workers  engine syncfs %6.3f s (%5.1f %% of its pass)   peer sync -f %6.3f s "
         "(%5.1f %% of its unpack)\n",
         "durable writes", workers, ours_sync, 100.0 * ours_sync / pass, peer_sync,
         100.0 * peer_sync / peer_pass);
  fflush(stdout);
}

// The disc's archives, with the peer's destination folder of each (the folder its file goes to).
struct archive_job {
  std::string archive, dest;
  bool seven;
};

static std::vector<archive_job> disc_jobs(const std::string& disc_root, const std::string& peer) {
  std::vector<archive_job> jobs;
  for (size_t i = 0; i < sim_info.size(); ++i) {
    const file_version_struct& v = sim_info[i].current();
    if (!v.install) continue;
    std::string suffix = suffix_for_file((int)i);
    std::string rel = v.path;
    trim_dest_folder(rel);
    size_t slash = rel.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : rel.substr(0, slash + 1);
    jobs.push_back({disc_root + v.path + suffix, peer + folder, suffix == ".7z"});
  }
  return jobs;
}

// Writes the peer's argument list: six NUL-ended arguments per archive, the tool first, so that
// `xargs -0 -n 6 env` starts exactly one tool process per archive.
static void write_peer_list(const std::vector<archive_job>& jobs, const std::string& seven_zip,
                            const std::string& list) {
  std::ofstream f(list, std::ios::binary);
  for (const archive_job& j : jobs) {
    std::vector<std::string> args =
        j.seven ? std::vector<std::string>{seven_zip, "x", "-bd", "-bso0", "-o" + j.dest, j.archive}
                : std::vector<std::string>{"unzip", "-q", "-o", j.archive, "-d", j.dest};
    for (const std::string& a : args) f << a << '\0';
  }
}

// Makes every destination folder of the peer (one process for all of them, not timed).
static void make_peer_folders(const std::vector<archive_job>& jobs, const std::string& list) {
  std::set<std::string> folders;
  for (const archive_job& j : jobs) folders.insert(j.dest);
  std::ofstream f(list, std::ios::binary);
  for (const std::string& d : folders) f << d << '\0';
  f.close();
  shell("xargs -0 mkdir -p < " + quoted(list));
}

static long peak_rss_kb() {
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

// The peer's peak memory: the largest zip and the largest 7z archive unpacked once more (not
// timed) under GNU time, which reports the tool's own peak (its children's figures would hold
// this process's pages, copied at each fork). -1 when GNU time is not installed.
static long peer_peak_kb(const std::vector<archive_job>& jobs, const std::string& seven_zip,
                         const std::string& work) {
  if (access("/usr/bin/time", X_OK) != 0) return -1;
  const archive_job* largest[2] = {nullptr, nullptr};
  off_t size[2] = {-1, -1};
  for (const archive_job& j : jobs) {
    struct stat st;
    if (stat(j.archive.c_str(), &st) != 0) continue;
    if (st.st_size > size[j.seven]) size[j.seven] = st.st_size, largest[j.seven] = &j;
  }
  long peak = 0;
  for (const archive_job* j : largest) {
    if (!j) continue;
    std::string out = work + "peer_mem/", kb = work + "peer_mem.kb";
    std::string tool = j->seven ? quoted(seven_zip) + " x -bd -bso0 -o" + quoted(out) + " " +
                                      quoted(j->archive)
                                : "unzip -q -o " + quoted(j->archive) + " -d " + quoted(out);
    shell("rm -rf " + quoted(out) + " && mkdir -p " + quoted(out) +
          " && /usr/bin/time -f %M -o " + quoted(kb) + " " + tool);
    peak = std::max(peak, atol(file_text(kb).c_str()));
    shell("rm -rf " + quoted(out) + " " + quoted(kb));
  }
  return peak;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: bench_engine <disc folder> <work folder> [workers ...]\n");
    return 2;
  }
  std::string disc = std::string(argv[1]) + "/", work = std::string(argv[2]) + "/";
  int cpus = UTL_count_processors();
  std::vector<int> worker_counts;
  for (int i = 3; i < argc; ++i) worker_counts.push_back(atoi(argv[i]));
  if (worker_counts.empty()) {
    for (int w = 1; w < cpus; w *= 2) worker_counts.push_back(w);
    worker_counts.push_back(cpus);
  }
  const char* sz = getenv("SEVENZIP");
  std::string seven_zip = sz && *sz ? sz : "7zz";

  install_name = "Vantrel 10";
  dvd_path = disc;
  temp_path = work + "tmp/";
  std::string peer_dest = work + "peer/";
  shell("rm -rf " + quoted(work + "tmp") + " " + quoted(work + "engine") + " " +
        quoted(peer_dest) + " && mkdir -p " + quoted(temp_path) + " " + quoted(peer_dest));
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
  for (auto& h : sim_info) h.current().install = h.current().wanted_md5 != "GONE";
  std::vector<archive_job> jobs = disc_jobs(disc + install_name + "/", peer_dest);
  write_peer_list(jobs, seven_zip, work + "peer_jobs");
  printf("processors: %d, archives: %zu, disc: %s\n", cpus, jobs.size(), disc.c_str());

  // The same cache state for both sides: every archive of the disc in the page cache.
  std::string warm = "find " + quoted(disc) + " -type f -print0 | xargs -0 cat > /dev/null";
  int bad = 0;
  double bytes = 0;
  for (int workers : worker_counts) {
    // The engine: folders made beforehand (the wizard's make_dirs step), then the pass polled as
    // the wizard polls it (without the frame wait, which is the window's cost, not the engine's).
    shell("rm -rf " + quoted(work + "engine"));
    for (auto& h : sim_info) h.current().up_to_date = 0;
    if (make_dirs() != 0) return 1;
    shell(warm + " && sync");
    install_unpack_workers = workers;
    double t0 = now_s();
    int cursor = 0, r;
    while ((r = install_files(cursor, 0)) != 1) {
      if (r == 3) {
        std::string msg;
        install_files_get_error(msg);
        fprintf(stderr, "bench_engine: %s\n", msg.c_str());
      } else if (r == 2) {
        fprintf(stderr, "bench_engine: the set spans more than one disc; make it with --discs 1\n");
        return 1;
      } else {
        usleep(200);
      }
    }
    double ours = now_s() - t0;
    // The pass then makes its writes durable before the wizard reports it (not part of `ours`,
    // so the throughput stays comparable with earlier runs; its cost prints on its own line).
    double ours_sync = 0;
    sync_copy_writes(&ours_sync);
    bytes = tree_bytes();
    bad = 0;
    for (auto& h : sim_info) bad += h.current().install && !h.current().up_to_date;

    // The peer: the same folders made beforehand, one tool process per archive.
    shell("rm -rf " + quoted(peer_dest));
    make_peer_folders(jobs, work + "peer_folders");
    shell(warm + " && sync");
    t0 = now_s();
    shell("xargs -0 -n 6 -P" + std::to_string(workers) + " env < " + quoted(work + "peer_jobs"));
    double peer = now_s() - t0;
    report("install pass", workers, bytes, ours, peer, "xargs unzip / 7z x");
    report_sync(workers, ours, ours_sync, peer, peer_dest);
  }
  long peer_kb = peer_peak_kb(jobs, seven_zip, work);
  printf("peak memory: engine process %.1f MB (all its pools at once), largest peer process ",
         peak_rss_kb() / 1024.0);
  if (peer_kb < 0) printf("n/a (no GNU time)\n");
  else printf("%.1f MB (one archive)\n", peer_kb / 1024.0);

  // Checksum pass on the installed tree, best of two runs each, alternating.
  setenv("VT_TREE", dest_dir_path.c_str(), 1);
  std::string md5_peer = "find \"$VT_TREE\" -type f -print0 | xargs -0 -P" + std::to_string(cpus) +
                         " -n 10 md5sum > /dev/null";
  double ours_md5 = 1e30, peer_md5 = 1e30;
  for (int round = 0; round < 2; ++round) {
    double t0 = now_s();
    shell(md5_peer);
    peer_md5 = std::min(peer_md5, now_s() - t0);
    t0 = now_s();
    checksum_directory_to_end(0);
    ours_md5 = std::min(ours_md5, now_s() - t0);
  }
  for (auto& h : sim_info) bad += h.current().wanted_md5 != "GONE" && !h.current().up_to_date;
  report("checksum pass", cpus, bytes, ours_md5, peer_md5, "xargs md5sum");
  if (bad) printf("WARNING: %d files not up to date after the install pass\n", bad);
  shell("rm -rf " + quoted(work + "engine") + " " + quoted(peer_dest) + " " + quoted(temp_path));
  return bad ? 1 : 0;
}

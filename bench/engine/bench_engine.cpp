// Throughput of the install engine's two passes, each beside a command-line peer doing the same
// work on the same generated disc in the same run:
//   install pass   vs  xargs -P<workers> running one `unzip` or `7z x` per archive, straight off
//                      the disc, largest work first (one process per archive: xargs starts each
//                      through env, which execs the tool in place)
//   checksum pass  vs  find ... -print0 | xargs -0 -P<processors> -n <batch> md5sum, at each of
//                      the batch sizes 1, 8, 16 and 64; the fastest is the peer
//   durable writes     the install pass's syncfs at its end  vs  `sync -f` after the peer's unpack
// Fairness: both sides are timed the same way, over the whole pass, with their destination
// folders made beforehand (not timed on either); before each side the disc's archives are read
// into the page cache, its tree is removed and the writes are flushed with sync. Both unpack
// every archive of the disc; the engine also copies each archive to its temporary folder
// first, as the program does.
// Paired rounds: in each round both sides run once, and the side that goes first changes every
// round; each line prints the medians of both sides' times and the median of the per-round
// ratios (engine time / peer time: below 1 the engine is faster), with the number of rounds and
// the machine's load, which decides how far the figures can be trusted. Then the peak memory
// of each side: the engine's process, and the largest peer process.
//
// Usage: bench_engine <disc folder> <work folder> [workers ...]   (default 1 2 4 ... processors)
//   BENCH_ROUNDS=n   paired rounds per line (default 5)
//   BENCH_ENGINE_ONLY=1   only the engine's install pass, no peer, no checksum pass: for
//                         profiling the engine (perf record), prints no ratio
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

#include "../program_pass.h"
#include "hl_types.h"
#include "ins_globals.h"
#include "ins_tasks.h"
#include "utils.h"

static double now_s() { return (double)xtim_class::microsecs() / 1e6; }

static double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Median of the per-round ratios a[i] / b[i].
static double paired_ratio(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> r;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) r.push_back(a[i] / b[i]);
  return median(r);
}

// "load a b c": the machine's 1, 5 and 15 minute load averages.
static std::string load_text() {
  std::string s = "load ";
  std::ifstream f("/proc/loadavg");
  for (int i = 0; i < 3; ++i) {
    std::string w;
    f >> w;
    s += (i ? " " : "") + w;
  }
  return s;
}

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

// One line: both sides' median times over the rounds and the median of the paired ratios.
static void report(const char* what, int workers, double bytes, const std::vector<double>& ours,
                   const std::vector<double>& peer, const std::string& peer_name) {
  double mb = bytes / 1048576.0, o = median(ours), p = median(peer);
  printf("%-14s %3d workers  %9.1f MB   engine %8.1f MB/s (%6.2f s)   %-24s %8.1f MB/s "
         "(%6.2f s)   engine/peer time %.2f   (medians of %zu rounds, %s)\n",
         what, workers, mb, mb / o, o, peer_name.c_str(), mb / p, p, paired_ratio(ours, peer),
         ours.size(), load_text().c_str());
  fflush(stdout);
}

// The cost of making the pass durable: the engine's one syncfs of the destination's file system
// right after its pass, beside `sync -f` (the same syncfs) on the peer's tree right after the
// peer's unpack; medians over the rounds, each beside its share of the median pass.
static void report_sync(int workers, const std::vector<double>& pass,
                        const std::vector<double>& ours_sync, const std::vector<double>& peer_pass,
                        const std::vector<double>& peer_sync) {
  double o = median(ours_sync), p = median(peer_sync);
  printf("%-14s %3d workers  engine syncfs %6.3f s (%5.1f %% of its pass)   peer sync -f %6.3f s "
         "(%5.1f %% of its unpack)   (medians of %zu rounds)\n",
         "durable writes", workers, o, 100.0 * o / median(pass), p, 100.0 * p / median(peer_pass),
         ours_sync.size());
  fflush(stdout);
}

// The disc's archives, with the peer's destination folder of each (the folder its file goes to).
struct archive_job {
  std::string archive, dest;
  bool seven;
  double cost;  // the engine's estimate of the unpack's work, for the largest-first order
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
    jobs.push_back(
        {disc_root + v.path + suffix, peer + folder, suffix == ".7z", unpack_cost((int)i)});
  }
  // The peer runs the largest work first, as the engine does: a pass that ends on one large
  // archive would flatter the engine.
  std::stable_sort(jobs.begin(), jobs.end(),
                   [](const archive_job& a, const archive_job& b) { return a.cost > b.cost; });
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

// The largest install pass's process (each runs in a child of its own), and this one's.
static long engine_pass_peak_kb = 0;
static long peak_rss_kb() {
  struct rusage self;
  getrusage(RUSAGE_SELF, &self);
  return std::max(self.ru_maxrss, engine_pass_peak_kb);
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
  // The pass copies only from a mount point named by its full path.
  char* disc_full = realpath(argv[1], nullptr);
  if (!disc_full) {
    perror("bench_engine: the disc folder");
    return 1;
  }
  std::string disc = std::string(disc_full) + "/", work = std::string(argv[2]) + "/";
  free(disc_full);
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

  int rounds = getenv("BENCH_ROUNDS") ? std::max(1, atoi(getenv("BENCH_ROUNDS"))) : 5;
  printf("%d paired rounds per line; %s at the start\n", rounds, load_text().c_str());

  // The same cache state for both sides: every archive of the disc in the page cache.
  std::string warm = "find " + quoted(disc) + " -type f -print0 | xargs -0 cat > /dev/null";
  int bad = 0;
  double bytes = 0;
  // The engine's side of one round: a fresh tree, its folders made (the wizard's make_dirs
  // step), then the pass polled as the wizard polls it (without the frame wait, which is the
  // window's cost, not the engine's), in a process of its own and with every file placed
  // checked against the copy folder, as in the program. Seconds, or a negative value on
  // failure; bad and bytes get the files the pass left not up to date and the bytes installed.
  std::vector<double> ours_sync, peer_sync;  // the sync after each side's pass, per round
  auto engine_side = [&](int workers) -> double {
    shell("rm -rf " + quoted(work + "engine"));
    // The pass, its sync, the files not up to date, the bytes of the files installed.
    std::vector<double> r = {-1, 0, 0, 0};
    long peak_kb = 0;
    if (!in_fresh_process(
            [&](std::vector<double>& out) {
              for (auto& h : sim_info) h.current().up_to_date = 0;
              if (make_dirs() != 0) return;
              watch_copy_folder_as_the_program_does();
              shell(warm + " && sync");
              install_unpack_workers = workers;
              double t0 = now_s();
              int cursor = 0;
              install_poll_t p;
              while ((p = install_files(cursor, 0)) != install_done) {
                if (p == install_failed) {
                  std::string msg;
                  install_files_get_error(msg);
                  fprintf(stderr, "bench_engine: %s\n", msg.c_str());
                } else if (p == install_other_disc) {
                  fprintf(stderr,
                          "bench_engine: the set spans more than one disc; make it with --discs 1\n");
                  return;
                } else {
                  wait_as_the_program_does();
                }
              }
              out[0] = now_s() - t0;
              // The pass then makes its writes durable before the wizard reports it (not part
              // of the pass's time, so the throughput stays comparable; its cost prints on its
              // own line).
              sync_copy_writes(&out[1]);
              for (auto& h : sim_info) out[2] += h.current().install && !h.current().up_to_date;
              out[3] = tree_bytes();
              pass_root.reset();
            },
            r, &peak_kb))
      return -1;
    engine_pass_peak_kb = std::max(engine_pass_peak_kb, peak_kb);
    ours_sync.push_back(r[1]);
    bad = (int)r[2];
    bytes = r[3];
    return r[0];
  };
  // The peer's side: a fresh tree with the same folders made beforehand, one tool process per
  // archive, largest first.
  auto peer_side = [&](int workers) -> double {
    shell("rm -rf " + quoted(peer_dest));
    make_peer_folders(jobs, work + "peer_folders");
    shell(warm + " && sync");
    double t0 = now_s();
    shell("xargs -0 -n 6 -P" + std::to_string(workers) + " env < " + quoted(work + "peer_jobs"));
    double pass = now_s() - t0;
    t0 = now_s();
    shell("sync -f " + quoted(peer_dest));
    peer_sync.push_back(now_s() - t0);
    return pass;
  };
  if (getenv("BENCH_ENGINE_ONLY") && atoi(getenv("BENCH_ENGINE_ONLY")) == 1) {
    for (int workers : worker_counts) {
      for (int round = 0; round < rounds; ++round) {
        double t = engine_side(workers);
        if (t < 0) return 1;
        printf("engine install pass %d workers: %.2f s (%s)\n", workers, t, load_text().c_str());
      }
    }
    shell("rm -rf " + quoted(work + "engine") + " " + quoted(temp_path));
    return 0;
  }
  for (int workers : worker_counts) {
    std::vector<double> ours, peer;
    ours_sync.clear();
    peer_sync.clear();
    for (int round = 0; round < rounds; ++round) {
      for (int side = 0; side < 2; ++side) {
        if ((side + round) % 2 == 0) {
          double t = engine_side(workers);
          if (t < 0) return 1;
          ours.push_back(t);
        } else {
          peer.push_back(peer_side(workers));
        }
      }
    }
    report("install pass", workers, bytes, ours, peer, "xargs unzip / 7z x");
    report_sync(workers, ours, ours_sync, peer, peer_sync);
  }
  // The engine's tree stays for the checksum pass; the peer's is no longer needed.
  shell("rm -rf " + quoted(peer_dest));
  long peer_kb = peer_peak_kb(jobs, seven_zip, work);
  printf("peak memory: engine process %.1f MB (all its pools at once), largest peer process ",
         peak_rss_kb() / 1024.0);
  if (peer_kb < 0) printf("n/a (no GNU time)\n");
  else printf("%.1f MB (one archive)\n", peer_kb / 1024.0);

  // Checksum pass on the installed tree (in the page cache), against md5sum at each batch
  // size, and the pass with one worker for its scaling; every side once per round, in an order
  // that turns round by round.
  setenv("VT_TREE", dest_dir_path.c_str(), 1);
  const int batches[] = {1, 8, 16, 64};
  const int n_sides = 6;  // 0 the pass, 1 the pass with one worker, 2.. md5sum at each batch size
  std::vector<double> times[n_sides];
  for (int round = 0; round < rounds; ++round) {
    for (int k = 0; k < n_sides; ++k) {
      int side = (k + round) % n_sides;
      shell("sync");
      double t0 = now_s();
      if (side < 2) {
        checksum_pass_workers = side == 0 ? 0 : 1;
        checksum_directory_to_end(0);
      } else {
        shell("find \"$VT_TREE\" -type f -print0 | xargs -0 -P" + std::to_string(cpus) + " -n " +
              std::to_string(batches[side - 2]) + " md5sum > /dev/null");
      }
      times[side].push_back(now_s() - t0);
    }
  }
  checksum_pass_workers = 0;
  int best = 2;
  for (int side = 2; side < n_sides; ++side) {
    printf("checksum peer  xargs -P%d -n %-2d md5sum: median %.2f s\n", cpus, batches[side - 2],
           median(times[side]));
    if (median(times[side]) < median(times[best])) best = side;
  }
  report("checksum pass", cpus, bytes, times[0], times[best],
         "xargs md5sum -n " + std::to_string(batches[best - 2]));
  // Scaling: the one-worker time over processors times the full pass's, per round.
  std::vector<double> scaled;
  for (double t : times[0]) scaled.push_back(t * cpus);
  printf("checksum pass scaling: %d workers reach %.0f%% of %d x the one-worker rate (median of "
         "%d rounds, %s)\n",
         cpus, 100 * paired_ratio(times[1], scaled), cpus, rounds, load_text().c_str());
  for (auto& h : sim_info) bad += h.current().wanted_md5 != "GONE" && !h.current().up_to_date;
  if (bad) printf("WARNING: %d files not up to date after the install pass\n", bad);
  shell("rm -rf " + quoted(work + "engine") + " " + quoted(peer_dest) + " " + quoted(temp_path));
  return bad ? 1 : 0;
}

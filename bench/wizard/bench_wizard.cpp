// The install of one sample disc driven through the real program's wizard (real clicks under
// Xvfb) against the engine's own install pass on the same disc, in the same run. Prints both
// throughputs, their ratio and the longest frame of the wizard's install pass, which the program
// writes to its log. Paired rounds: in each round both sides install once, after a sync and into
// a fresh tree, and the side that goes first changes every round; the figures are the medians
// of each side and the median of the per-round ratios, printed with the number of rounds and
// the machine's load. Run by run_bench.sh inside a private mount namespace and a private Xvfb.
// Both sides are timed from the pass's first queued file to its last, and both do the same work:
// the engine's side runs in a fresh process each round and checks every file placed against the
// copy folder as the program does. The engine's side starts with its disc known and its folders
// made; the wizard's pass time starts once its disc is found and checked (its folders are made
// before that), and the time with the disc check is printed beside it.
//   bench_wizard <program> <disc folder> <work folder> [<tree folder>]
// Both sides install into <tree folder>/home/ (default: the work folder) and keep their copies in
// a private folder directly under /tmp, as the program does.
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../tools/wizard_driver/wizard_driver.h"
#include "../program_pass.h"
#include "FILE_compress.h"
#include "FILE_ops.h"
#include "hl_types.h"
#include "ins_globals.h"
#include "ins_tasks.h"
#include "utils.h"
#include "wizard.h"

namespace {

double now_s() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  return tv.tv_sec + tv.tv_usec / 1e6;
}

int shell(const std::string& s) { return system(s.c_str()); }

// "load a b c": the machine's 1, 5 and 15 minute load averages.
std::string load_text() {
  double l[3] = {0, 0, 0};
  if (FILE* f = fopen("/proc/loadavg", "r")) {
    if (fscanf(f, "%lf %lf %lf", &l[0], &l[1], &l[2]) != 3) l[0] = l[1] = l[2] = 0;
    fclose(f);
  }
  char buf[64];
  snprintf(buf, sizeof buf, "load %.2f %.2f %.2f", l[0], l[1], l[2]);
  return buf;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The q-quantile of v (0 <= q <= 1), between its nearest two values.
double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  double at = q * (double)(v.size() - 1);
  size_t i = (size_t)at;
  if (i + 1 >= v.size()) return v.back();
  return v[i] + (v[i + 1] - v[i]) * (at - (double)i);
}

// The engine's own pass over every platform's files and every tile, as bench_engine runs it.
// Returns seconds, or a negative value on failure; files gets the number installed.
double engine_pass(const std::string& disc, const std::string& trees, int* files) {
  install_name = "Vantrel 10";
  dvd_path = disc;
  // The same places as the program's: a private folder directly under /tmp for the copies, and
  // the install folder inside the test home.
  char tmpl[] = "/tmp/vantrel-XXXXXX";
  if (!mkdtemp(tmpl)) {
    perror("bench_wizard: mkdtemp");
    return -1;
  }
  temp_path = std::string(tmpl) + "/";
  std::string home = trees + "home/";
  dest_dir_path = home + install_name + "/";
  shell("rm -rf '" + home + "' && mkdir -p '" + home + "'");
  auto fail = [&](const std::string& why) {
    fprintf(stderr, "bench_wizard: %s\n", why.c_str());
    shell("rm -rf '" + home + "' '" + temp_path + "'");
    return -1.0;
  };
  if (zip_to_file(disc + install_name + "/directory.txt.zip", temp_path, nullptr, 0) != 0 ||
      read_directory(temp_path + "directory.txt", "") != 3)
    return fail("cannot read the disc's directory");
  delete_file(temp_path + "directory.txt");
  stg.target_os = 0;
  set_install_filter(1, 1);
  scenery_take_all();
  checksum_directory_to_end(0);
  *files = 0;
  for (auto& h : sim_info) {
    h.current().install = h.current().wanted_md5 != "GONE";
    *files += h.current().install;
  }
  if (make_dirs() != 0) return fail("cannot make the install's folders");
  watch_copy_folder_as_the_program_does();
  shell("sync");
  double t0 = now_s();
  int cursor = 0;
  install_poll_t r;
  while ((r = install_files(cursor, 0)) != install_done) {
    if (r == install_other_disc || r == install_failed) {
      std::string msg;
      install_files_get_error(msg);
      install_files_kill();
      return fail("the install pass ended with " + std::to_string(r) + " " + msg);
    }
    wait_as_the_program_does();
  }
  double t = now_s() - t0;
  pass_root.reset();
  shell("rm -rf '" + home + "' '" + temp_path + "'");
  return t;
}

// The same disc through the program: welcome, destination, licence, SELECT ALL on the map,
// install. Returns the pass's line from the program's log, or "" on failure.
std::string wizard_pass(const std::string& program, const std::string& disc,
                        const std::string& work, const std::string& trees, int workers) {
  std::string home = trees + "home/", mnt = work + "mnt/";
  shell("rm -rf '" + home + "' && mkdir -p '" + home + "' '" + mnt + "'");
  if (shell("mount --bind '" + disc + "' '" + mnt + "' && mount -o remount,bind,ro '" + mnt + "'") != 0)
    return "";
  std::string line;
  {
    wizard_driver u(home);
    std::vector<std::string> args = {program, "--lang=en", "--os=ALL"};
    if (workers > 0) args.push_back("--num_workers=" + std::to_string(workers));
    if (!u.start(args, {}, work, work + "program_output.txt")) return "";
    if (!u.wait_line("Wizard page: Vantrel 9 Installer | next=1").empty()) {
      u.click_continue();
      // The page's disk-space text is logged before the page itself.
      u.wait_line("Wizard page: Pick Install Destination");
      u.click_continue();
      u.wait_line("Wizard page: End User License Agreement | next=0");
      u.click(250, 300);
      u.wait_line("Wizard page: End User License Agreement | next=1");
      u.click_continue();
      u.wait_line("Wizard page: Select Scenery | next=1");
      u.click_select_all();
      u.wait_line("Disk space: ");
      shell("sync");  // as before the engine's pass: no writeback of earlier trees in the timing
      u.click_continue();
      line = u.wait_line("Install pass done: ", 20 * 60 * 60);
      u.wait_line("Wizard page: Finished Installing Vantrel");
      u.click_quit_right();
      u.wait_exit();
    }
  }
  // The program's log stays beside the work folder for a look at the frames.
  shell("cp '" + home + "Vantrel Installer Log.txt' '" + work + "wizard_log.txt' 2>/dev/null");
  shell("umount '" + mnt + "'; rm -rf '" + home + "'");
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    fprintf(stderr, "usage: bench_wizard <program> <disc folder> <work folder> [<tree folder>]\n");
    return 2;
  }
  // The pass copies only from a mount point named by its full path.
  char* disc_full = realpath(argv[2], nullptr);
  if (!disc_full) {
    perror("bench_wizard: the disc folder");
    return 1;
  }
  std::string program = argv[1], disc = std::string(disc_full) + "/", work = std::string(argv[3]) + "/";
  free(disc_full);
  std::string trees = argc == 5 ? std::string(argv[4]) + "/" : work;
  int files = 0;
  int rounds = getenv("BENCH_ROUNDS") ? atoi(getenv("BENCH_ROUNDS")) : 15;
  if (rounds < 1) rounds = 1;
  // Both sides unpack with the same number of workers: the engine's pass as told here, the
  // program as told by its --num_workers; 0 leaves both at one per processor.
  int workers = getenv("BENCH_WORKERS") ? std::max(0, atoi(getenv("BENCH_WORKERS"))) : 0;
  install_unpack_workers = workers;
  printf("%d paired rounds, %s; %s at the start\n", rounds,
         workers ? (std::to_string(workers) + " unpack workers on each side").c_str()
                 : "one unpack worker per processor on each side",
         load_text().c_str());
  fflush(stdout);
  double longest = 0;
  int wfiles = 0;
  std::vector<double> engine_times, wizard_times, ratios;
  for (int round = 0; round < rounds; ++round) {
    double e = 0, sec = 0, whole = 0, frame = 0;
    for (int side = 0; side < 2; ++side) {
      if ((side + round) % 2 == 0) {
        // A process of its own, as the program's pass has.
        std::vector<double> r = {-1, 0};
        if (in_fresh_process(
                [&](std::vector<double>& out) {
                  int n = 0;
                  out[0] = engine_pass(disc, trees, &n);
                  out[1] = n;
                },
                r)) {
          e = r[0];
          files = (int)r[1];
        } else {
          e = -1;
        }
        if (e < 0) {
          fprintf(stderr, "bench_wizard: the engine's pass failed\n");
          return 1;
        }
        continue;
      }
      std::string line = wizard_pass(program, disc, work, trees, workers);
      size_t p = line.find("Install pass done: ");
      if (p == std::string::npos ||
          sscanf(line.c_str() + p,
                 "Install pass done: %d files in %lf s (%lf s with finding the disc), longest "
                 "frame %lf ms",
                 &wfiles, &sec, &whole, &frame) != 4) {
        fprintf(stderr, "bench_wizard: the wizard's pass failed ('%s')\n", line.c_str());
        return 1;
      }
    }
    engine_times.push_back(e);
    wizard_times.push_back(sec);
    ratios.push_back((wfiles / sec) / (files / e));
    longest = std::max(longest, frame);
    printf("round %d (%s first): engine %.2f s, wizard %.2f s (%.2f s with finding and checking "
           "the disc, which the engine's side does not do), longest frame %.1f ms, %s\n",
           round + 1, round % 2 ? "wizard" : "engine", e, sec, whole, frame, load_text().c_str());
    fflush(stdout);
  }
  double me = median(engine_times), mw = median(wizard_times);
  printf("processors: %d, files: engine %d, wizard %d\n", UTL_count_processors(), files, wfiles);
  printf("install pass   engine %8.2f s (%7.1f files/s)   wizard %8.2f s (%7.1f files/s)   "
         "wizard/engine throughput %.3f (target >= 0.97)   (medians of %d paired rounds, %s)\n",
         me, files / me, mw, wfiles / mw, median(ratios), rounds, load_text().c_str());
  // The same work takes up to a tenth more or less processor time from one pass to the next on
  // a shared machine, on both sides alike: the spread of the rounds' ratios tells how far the
  // median can be read.
  printf("per-round ratios: middle half %.3f to %.3f, all %.3f to %.3f\n", quantile(ratios, 0.25),
         quantile(ratios, 0.75), quantile(ratios, 0), quantile(ratios, 1));
  // Each side's quickest round: the least the machine took from it.
  double be = quantile(engine_times, 0), bw = quantile(wizard_times, 0);
  printf("quickest rounds: engine %.2f s, wizard %.2f s, wizard/engine throughput %.3f\n", be, bw,
         (wfiles / bw) / (files / be));
  printf("longest frame of the wizard's install passes: %.1f ms (target <= 50 ms)\n", longest);
  return 0;
}

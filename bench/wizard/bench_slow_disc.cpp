// What the program's main thread costs while an install pass waits on a slow disc: each program
// given (say an older build beside this one) is started under strace, which delays every opening
// of a disc file (the opens of the given paths) by a fixed time, driven through the wizard into
// the install, and then all of them are measured over the same windows of time, side by side:
// the main thread's processor time (utime + stime of /proc/<pid>/task/<pid>/stat) and its
// voluntary context switches (each a sleep: a wait, a poll), per second.
//   bench_slow_disc <work folder> <seconds> <rounds> <strace args file> -- <launcher...> --
//   <program> [<program>...]
// The launcher (scripts/run_on_discs.sh with its discs and mount folder) starts strace, which
// starts the program; the strace args file holds strace's arguments, one a line (the delay and a
// -P for each disc file's path as the program opens it). Run by slow_disc.sh under a private
// Xvfb; the programs run in mount namespaces of their own, each with the discs at the same
// paths.
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../../tools/wizard_driver/wizard_driver.h"

namespace {

double now_s() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  return tv.tv_sec + tv.tv_usec / 1e6;
}

std::string load_text() {
  std::ifstream f("/proc/loadavg");
  std::string a, b, c;
  f >> a >> b >> c;
  return "load " + a + " " + b + " " + c;
}

// The first child of a process (strace's: the program), or -1.
pid_t child_of(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  long c = -1;
  if (f >> c) return (pid_t)c;
  return -1;
}

// The main thread's processor time in clock ticks and its voluntary context switches.
bool main_thread_use(pid_t pid, long* ticks, long* switches) {
  std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/";
  std::ifstream st(task + "stat");
  std::string text((std::istreambuf_iterator<char>(st)), std::istreambuf_iterator<char>());
  size_t p = text.rfind(')');
  if (p == std::string::npos) return false;
  std::vector<std::string> f;
  std::string w;
  for (std::istringstream in(text.substr(p + 2)); in >> w;) f.push_back(w);
  if (f.size() < 13) return false;
  *ticks = std::stol(f[11]) + std::stol(f[12]);  // fields 14 and 15 of the whole line
  std::ifstream status(task + "status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, 24, "voluntary_ctxt_switches:") == 0) *switches = std::stol(line.substr(24));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto sep = std::find(args.begin(), args.end(), "--");
  if (args.size() < 4 || sep == args.end()) {
    fprintf(stderr, "usage: see the file's head\n");
    return 2;
  }
  std::string work = args[0] + "/";
  double seconds = atof(args[1].c_str());
  int rounds = atoi(args[2].c_str());
  std::vector<std::string> strace_args;
  {
    std::ifstream f(args[3]);
    for (std::string l; std::getline(f, l);)
      if (!l.empty()) strace_args.push_back(l);
  }
  auto sep2 = std::find(sep + 1, args.end(), "--");
  std::vector<std::string> prefix(sep + 1, sep2), programs(sep2 + (sep2 != args.end()), args.end());
  std::vector<std::unique_ptr<wizard_driver>> users;
  std::vector<pid_t> pids;
  for (size_t i = 0; i < programs.size(); ++i) {
    std::string home = work + "home" + std::to_string(i) + "/";
    mkdir(home.c_str(), 0755);
    users.emplace_back(new wizard_driver(home));
    wizard_driver& u = *users.back();
    std::vector<std::string> av = prefix;
    av.insert(av.end(), {"strace", "-f", "--seccomp-bpf", "-qq", "-o", "/dev/null"});
    av.insert(av.end(), strace_args.begin(), strace_args.end());
    av.insert(av.end(), {programs[i], "--lang=en"});
    if (!u.start(av, {}, home)) {
      fprintf(stderr, "bench_slow_disc: %s never showed its window\n", programs[i].c_str());
      return 1;
    }
    bool ok = !u.wait_line("Wizard page: Vantrel 9 Installer | next=1").empty();
    u.click_continue();
    ok = ok && !u.wait_line("Wizard page: Pick Install Destination").empty();
    u.click_continue();
    ok = ok && !u.wait_line("Wizard page: End User License Agreement | next=0").empty();
    u.click(250, 300);
    ok = ok && !u.wait_line("Wizard page: End User License Agreement | next=1").empty();
    u.click_continue();
    ok = ok && !u.wait_line("Wizard page: Select Scenery | next=1").empty();
    u.click_continue();
    ok = ok && !u.wait_line("Wizard page: Installing Vantrel").empty();
    pid_t pid = child_of(u.pid());
    if (!ok || pid <= 0) {
      fprintf(stderr, "bench_slow_disc: %s did not reach its install\n%s\n", programs[i].c_str(),
              u.log_after_mark().c_str());
      return 1;
    }
    pids.push_back(pid);
  }
  const double hz = (double)sysconf(_SC_CLK_TCK);
  printf("%zu programs side by side, %d windows of %.0f s, %s\n", programs.size(), rounds, seconds,
         load_text().c_str());
  std::vector<std::vector<double>> shares(programs.size()), rates(programs.size());
  for (int r = 0; r < rounds; ++r) {
    std::vector<long> t0(pids.size()), s0(pids.size()), t1(pids.size()), s1(pids.size());
    double a = now_s();
    for (size_t i = 0; i < pids.size(); ++i) main_thread_use(pids[i], &t0[i], &s0[i]);
    usleep((useconds_t)(seconds * 1e6));
    double b = now_s();
    for (size_t i = 0; i < pids.size(); ++i) {
      if (!main_thread_use(pids[i], &t1[i], &s1[i])) {
        fprintf(stderr, "bench_slow_disc: %s ended during the window\n", programs[i].c_str());
        return 1;
      }
      shares[i].push_back((t1[i] - t0[i]) / hz / (b - a));
      rates[i].push_back((s1[i] - s0[i]) / (b - a));
      // Still in the pass: the window measured a pass that waits on its disc.
      if (users[i]->log().find("Install pass done: ") != std::string::npos)
        fprintf(stderr, "bench_slow_disc: %s finished its pass within window %d\n",
                programs[i].c_str(), r + 1);
    }
    printf("window %d:", r + 1);
    for (size_t i = 0; i < pids.size(); ++i)
      printf("  [%zu] %.3f of a core, %.0f sleeps/s", i, shares[i].back(), rates[i].back());
    printf("  %s\n", load_text().c_str());
    fflush(stdout);
  }
  for (size_t i = 0; i < programs.size(); ++i) {
    std::vector<double> s = shares[i], w = rates[i];
    std::sort(s.begin(), s.end());
    std::sort(w.begin(), w.end());
    printf("[%zu] %s: main thread %.3f of a core, %.0f sleeps/s (medians of %d windows)\n", i,
           programs[i].c_str(), s[s.size() / 2], w[w.size() / 2], rounds);
  }
  return 0;
}

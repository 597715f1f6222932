/*
 * Provides the shared test helpers: scratch folders removed recursively, whole-file reads and
 * writes, running a program with its output captured, paths that the VT_* environment variables
 * can override, scopes for HOME and alarms, finding a running program's temporary folder, and a
 * Turkish locale. vt_locale_env and vt_locale_scope both get the locale folder from made_locales,
 * which builds it at most once per process and keeps the result in a function-local static.
 */
#include "harness/test_env.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

// lstat makes a link be unlinked, never followed. Each folder is first made 0700 so one a test
// left unreadable or unwritable can still be emptied. Errors are ignored.
static void remove_tree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    chmod(path.c_str(), 0700);
    if (DIR* d = opendir(path.c_str())) {
      while (dirent* e = readdir(d)) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
        remove_tree(path + "/" + e->d_name);
      }
      closedir(d);
    }
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

vt_temp_dir::vt_temp_dir(const std::string& tag) {
  std::string templ = "/tmp/vt_" + tag + ".XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back(0);
  if (!mkdtemp(buf.data())) abort();
  // The trailing '/' lets operator/ append plain names. The destructor strips it again.
  path = std::string(buf.data()) + "/";
}

vt_temp_dir::~vt_temp_dir() {
  // Any value of VT_KEEP_TEMP, even an empty one, keeps the folder.
  if (getenv("VT_KEEP_TEMP")) return;
  remove_tree(path.substr(0, path.size() - 1));
}

std::string vt_read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  // A file that cannot be opened yields an empty string.
  s << f.rdbuf();
  return s.str();
}

bool vt_write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), (std::streamsize)bytes.size());
  f.close();
  // Checking after close also catches a failed final flush.
  return !f.fail();
}

int vt_occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  // Matches do not overlap: "aaaa" with "aa" counts 2.
  for (size_t p = 0; (p = text.find(what, p)) != std::string::npos; p += what.size()) ++n;
  return n;
}

bool vt_exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool vt_mkdirs(const std::string& path) {
  std::string cur;
  std::stringstream ss(path);
  std::string part;
  // A leading '/' is kept and empty parts such as those from "a//b" are skipped. A folder that
  // already exists counts as success.
  if (!path.empty() && path[0] == '/') cur = "/";
  while (std::getline(ss, part, '/')) {
    if (part.empty()) continue;
    cur += part + "/";
    if (mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

vt_run_result vt_run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     const std::string& cwd) {
  vt_run_result r;
  int pipefd[2];
  // If the pipe fails, the result keeps status -1 and empty output.
  if (pipe(pipefd) != 0) return r;
  pid_t pid = fork();
  if (pid == 0) {
    // stdout and stderr share one pipe, so the output interleaves in write order.
    dup2(pipefd[1], 1);
    dup2(pipefd[1], 2);
    close(pipefd[0]);
    close(pipefd[1]);
    int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, 0);
    for (const std::string& e : env) {
      size_t eq = e.find('=');
      if (eq == std::string::npos) continue;
      std::string k = e.substr(0, eq), v = e.substr(eq + 1);
      if (v.empty()) unsetenv(k.c_str());
      else setenv(k.c_str(), v.c_str(), 1);
    }
    // Status 126 means the chdir failed and 127 means the exec failed.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(pipefd[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(pipefd[0], buf, sizeof buf)) > 0) r.output.append(buf, (size_t)n);
  close(pipefd[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

int vt_sh(const std::string& command) {
  int st = system(command.c_str());
  // A shell killed by a signal, or system itself failing, gives 128.
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128;
}

static std::string env_or(const char* k, const char* d) {
  const char* v = getenv(k);
  // A variable that is set but empty counts as unset.
  return v && *v ? v : d;
}
std::string vt_program() { return env_or("VT_PROGRAM", VT_BINARY_DIR "/vantrel_installer"); }
std::string vt_source_dir() { return env_or("VT_SOURCE_DIR", VT_SOURCE_DIR); }
std::string vt_binary_dir() { return env_or("VT_BINARY_DIR", VT_BINARY_DIR); }

void vt_set_home(const std::string& folder) {
  std::string h = folder;
  // A lone "/" keeps its slash.
  if (h.size() > 1 && h.back() == '/') h.pop_back();
  setenv("HOME", h.c_str(), 1);
}

vt_home_guard::vt_home_guard(const std::string& folder) {
  // had_ tells an unset HOME from an empty one, so the destructor can restore either state.
  if (const char* h = getenv("HOME")) had_ = true, old_ = h;
  vt_set_home(folder);
}

vt_home_guard::~vt_home_guard() {
  if (had_) setenv("HOME", old_.c_str(), 1);
  else unsetenv("HOME");
}

vt_alarm_guard::vt_alarm_guard(unsigned seconds) {
  // SIGALRM's default action ends the process, so a hung test dies when the time runs out. The
  // destructor cancels the alarm.
  signal(SIGALRM, SIG_DFL);
  alarm(seconds);
}

vt_alarm_guard::~vt_alarm_guard() { alarm(0); }

std::string vt_program_temp_folder(int pid) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  const std::string lock = "/.lock";
  DIR* d = opendir(fds.c_str());
  if (!d) return "";
  std::string found;
  while (dirent* e = readdir(d)) {
    char target[4096];
    // readlink does not add a terminator, so its length is used. The "." and ".." entries are not
    // links, so they fail and are skipped.
    ssize_t n = readlink((fds + "/" + e->d_name).c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    std::string t(target, (size_t)n);
    // 13 is the length of "/tmp/vantrel-".
    if (t.compare(0, 13, "/tmp/vantrel-") == 0 && t.size() > lock.size() &&
        t.compare(t.size() - lock.size(), lock.size(), lock) == 0) {
      // This keeps the trailing '/'. "/tmp/vantrel-ab/.lock" has 21 characters, 21 - 6 + 1 = 16,
      // giving "/tmp/vantrel-ab/".
      found = t.substr(0, t.size() - lock.size() + 1);
      break;
    }
  }
  closedir(d);
  return found;
}

const char* const vt_turkish_locale = "tr_TR.UTF-8";

// The folder LOCPATH names for the Turkish locale: made once into the build folder, under a
// temporary name renamed into place, so that tests running at once never see half of it.
static std::string made_locales() {
  static const std::string folder = [] {
    const std::string dir = vt_binary_dir() + "/locales";
    const std::string want = dir + "/" + vt_turkish_locale;
    // A locale left by an earlier run is reused.
    if (vt_exists(want + "/LC_CTYPE")) return dir;
    vt_mkdirs(dir);
    std::string tmp = dir + "/.making.XXXXXX";
    // If the folder cannot be made, the result is empty, which makes LOCPATH empty.
    if (!mkdtemp(&tmp[0])) return std::string();
    const vt_run_result r =
        vt_run({"localedef", "-c", "-i", "tr_TR", "-f", "UTF-8", tmp + "/" + vt_turkish_locale});
    if (!vt_exists(tmp + "/" + vt_turkish_locale + "/LC_CTYPE"))
      fprintf(stderr, "localedef could not make %s: %s\n", vt_turkish_locale, r.output.c_str());
    else
      rename((tmp + "/" + vt_turkish_locale).c_str(), want.c_str());  // or another test did
    vt_sh("rm -rf '" + tmp + "'");
    return vt_exists(want + "/LC_CTYPE") ? dir : std::string();
  }();
  return folder;
}

const std::vector<std::string>& vt_name_locales() {
  static const std::vector<std::string> all = {"C.UTF-8", vt_turkish_locale};
  return all;
}

std::vector<std::string> vt_locale_env(const std::string& locale) {
  std::vector<std::string> env = {"LC_ALL=" + locale};
  if (locale == vt_turkish_locale) env.push_back("LOCPATH=" + made_locales());
  return env;
}

vt_locale_scope::vt_locale_scope(const std::string& locale) {
  const char* now = setlocale(LC_ALL, nullptr);
  old_ = now ? now : "C";
  if (locale == vt_turkish_locale) setenv("LOCPATH", made_locales().c_str(), 1);
  // A failure is recorded but the test goes on in the old locale.
  if (!setlocale(LC_ALL, locale.c_str()))
    ADD_FAILURE() << "the locale " << locale << " cannot be had here";
}

// old_ is the whole LC_ALL string that the constructor read. The LOCPATH set above stays set.
vt_locale_scope::~vt_locale_scope() { setlocale(LC_ALL, old_.c_str()); }

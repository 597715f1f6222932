// STAND-IN: paths, file operations, error texts and folder listings, replaced by the files issue.
#include "FILE_ops_standin.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

// Kinds 0 and 1 reach the default branch, so `out` keeps its old value for them.
void get_OS_abs_path(os_dir_type kind, std::string& out) {
  const char* home = getenv("HOME");
  switch (kind) {
    case os_dir_desktop:
    case os_dir_default_apps:
      if (home) out = std::string(home) + "/";
      break;
    case os_dir_temp: out = "/tmp/"; break;
    case os_dir_prefs:
      if (home) {
        out = std::string(home) + "/.vantrel/";
        // This runs on every request and its result is ignored, so an existing folder still yields
        // the path.
        mkdir(out.c_str(), 0777);
      }
      break;
    default: break;
  }
}
// Does nothing: the path is neither prefixed nor resolved.
void set_path_to_full(std::string&) {}

int copy_file(const std::string& from, const std::string& to) {
  int in = open(from.c_str(), O_RDONLY);
  if (in < 0) return 2;
  struct stat st;
  // The new file takes the source's permission bits.
  fstat(in, &st);
  // With O_NOFOLLOW, a link at the destination makes the open fail instead of writing through it.
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, st.st_mode & 07777);
  if (out < 0) { close(in); return 2; }
  // Each thread gets its own 64 KiB buffer, so copies running at once never share it.
  static thread_local char buf[65536];
  int err = 0;
  for (;;) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n < 0) { err = errno; break; }
    if (n == 0) break;
    // A short write may leave errno at 0, so EIO is reported then.
    if (write(out, buf, n) != n) { err = errno ? errno : EIO; break; }
  }
  close(in);
  // Closing can report a delayed write failure, which is kept only when no earlier error was
  // recorded.
  if (close(out) != 0 && !err) err = errno;
  return err;
}

int delete_file(const std::string& path) {
  if (path.empty()) return 2;
  // A trailing '/' selects rmdir, which removes only an empty folder.
  if (path.back() == '/') {
    std::string p = path.substr(0, path.size() - 1);
    return rmdir(p.c_str()) == 0 ? 0 : errno;
  }
  return unlink(path.c_str()) == 0 ? 0 : errno;
}
bool dir_exists(const std::string& path) {
  std::string p = path;
  if (!p.empty() && p.back() == '/') p.pop_back();
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool file_exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}
int make_folder(const std::string& path) {
  std::string p = path;
  if (!p.empty() && p.back() == '/') p.pop_back();
  return mkdir(p.c_str(), 0755) == 0 ? 0 : errno;
}
std::string error_str(int code) {
  if (code == 0) return "";
  if (code == 20001) return "We were unable to open a zip file. It may be missing or damaged";
  if (code == 20006) return "We could not open a file to read from it";
  // Codes 1 to 199 are read as errno values; anything else, such as 5000, gives "Error code 5000".
  if (code > 0 && code < 200) return strerror(code);
  return "Error code " + std::to_string(code);
}
bool show_make_dir_err(int code) { return code != 0 && code != EEXIST; }
bool show_del_err(int) { return false; }
int opensave_getitems(const std::string& folder, int kind, std::vector<std::string>& names,
                      std::vector<int>& types) {
  names.clear();
  types.clear();
  DIR* d = opendir(folder.c_str());
  if (!d) return 0;
  std::vector<std::pair<std::string, int>> v;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    struct stat st;
    // The folder must end in '/', because the name is appended directly.
    std::string full = folder + e->d_name;
    // stat follows links, so a link to a folder is typed 1; a failed stat gives 0.
    int t = (stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ? 1 : 0;
    v.push_back({e->d_name, t});
  }
  closedir(d);
  // Sorts ignoring case, so "b" and "A" list as "A", "b".
  std::sort(v.begin(), v.end(),
            [](auto& a, auto& b) { return strcasecmp(a.first.c_str(), b.first.c_str()) < 0; });
  for (auto& x : v) { names.push_back(x.first); types.push_back(x.second); }
  return (int)names.size();
}

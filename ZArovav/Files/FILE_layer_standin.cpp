// STAND-IN: path resolution, error texts and built-in resources, replaced by the files issue.
// Only what the archive and MD5 code needs, with the real names and behaviour in small.
#if !(__has_include("FILE_paths.h") && __has_include("FILE_errors.h") && \
      __has_include("UTL_resources.h"))
#include "FILE_layer_standin.h"

#include <dirent.h>
#include <dlfcn.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdio>

#include "FILE_compress.h"
#include "hl_types.h"

// A path not starting with '/' gets app_path in front. When the result exists as written it is
// kept. Otherwise each component that does not exist is replaced by the first
// same-letters-any-case entry in its folder. The walk stops quietly at an unreadable folder or an
// unmatched component, leaving the path resolved only up to there.
void set_path_to_full(std::string& path) {
  if (path.empty() || path[0] != '/') path = app_path + path;
  if (path.empty()) return;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return;
  // Component by component: keep an exact spelling, else take the first case variant.
  size_t start = 1;
  while (start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    // For "/a/B/c" with start 3, folder is "/a" and comp is "B". The first component's folder is
    // "/".
    std::string folder = start == 1 ? "/" : path.substr(0, start - 1);
    std::string comp = path.substr(start, end - start);
    std::string exact = path.substr(0, end);
    if (stat(exact.c_str(), &st) != 0) {
      DIR* d = opendir(folder.c_str());
      if (!d) return;
      bool found = false;
      while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, comp.c_str()) == 0) {
          // strcasecmp only matches names of equal length, so the splice keeps end, and every
          // later offset, valid.
          path.replace(start, comp.size(), e->d_name);
          found = true;
          break;
        }
      }
      closedir(d);
      if (!found) return;
    }
    start = end + 1;
  }
}

// Follows the same order as the full version: "" for 0, then the rows, then archive_error_text,
// then the generic text.
std::string error_str(int code) {
  static const struct { int code; const char* text; } rows[] = {
      {20001, "We were unable to open a zip file. It may be missing or damaged"},
      {20002, "We were unable to read from a zip file (short-read error). It may be missing or damaged"},
      {20003, "We were unable to create a zip file"},
      {20004, "We were unable to write to a zip file. It may be missing or damaged"},
      {20006, "We could not open a file to read from it"},
      {2, "No such file or directory"},
      {12, "Out of memory"},
      {13, "Permission denied. Perhaps you do not have access to a directory or file system"},
      {17, "File exists"},
      {20, "Not a directory"},
      {21, "Is a directory"},
      {28, "No space left on device. Perhaps your hard drive is full"},
      {36, "File name too long"},
  };
  if (code == 0) return "";
  for (const auto& r : rows)
    if (r.code == code) return r.text;
  if (const char* t = archive_error_text(code)) return t;
  // 40 bytes still fits "Error code " and any int.
  char buf[40];
  snprintf(buf, sizeof buf, "Error code %d", code);
  return buf;
}

int UTL_path_is_resource(std::string& path) {
  // size > 8 means at least the nine prefix characters. "RESOURCE:foo.png" becomes "foo.png" and
  // gives 1; the bare prefix leaves an empty name.
  if (path.size() > 8 && path.compare(0, 9, "RESOURCE:") == 0) {
    path.erase(0, 9);
    return 1;
  }
  return 0;
}

// Looks the name up as linker symbols in the running program, with '.' and '-' turned into '_'.
// "foo.png" is found through _binary_foo_png_start and _binary_foo_png_end; other characters stay
// as they are.
char* UTL_resource_get_memory(const std::string& name, int& size) {
  std::string sym = name;
  for (char& c : sym)
    if (c == '.' || c == '-') c = '_';
  void* self = dlopen(nullptr, RTLD_NOW);
  if (!self) return nullptr;
  char* b = (char*)dlsym(self, ("_binary_" + sym + "_start").c_str());
  char* e = (char*)dlsym(self, ("_binary_" + sym + "_end").c_str());
  dlclose(self);
  if (!b || !e) return nullptr;
  // The length is end minus start, and size is written only when both symbols exist.
  size = (int)(e - b);
  return b;
}

#endif  // the real file layer is not there yet

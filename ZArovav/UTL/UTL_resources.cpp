/*
 * Finds built-in resources through the linker symbols that bracket their bytes, looked up in the
 * program's own dlopen handle, and can copy one to a file as a start-up self-check. A name becomes
 * a symbol stem: for example, "my-data.bin" is looked up as "_binary_my_data_bin_start" and
 * "_binary_my_data_bin_end". The difference between the two symbols is the length.
 */
#include "UTL_resources.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include "UTL_cmdline.h"
#include "xmap.h"

int UTL_path_is_resource(std::string& path) {
  // size() > 8 guarantees that the nine compared characters exist. "RESOURCE:x" becomes "x", and a
  // bare "RESOURCE:" becomes empty.
  if (path.size() > 8 && path.compare(0, 9, "RESOURCE:") == 0) {
    path.erase(0, 9);
    return 1;
  }
  return 0;
}

// The program's own exported symbols. dlopen(NULL) hands back the same handle every time, so
// keeping it open for the whole run costs nothing.
static void* self_handle() {
  static void* h = dlopen(nullptr, RTLD_NOW);
  return h;
}

char* UTL_resource_get_memory(const std::string& name, int64_t& size) {
  std::string sym = name;
  for (char& c : sym)
    if (c == '.' || c == '-') c = '_';
  void* h = self_handle();
  if (!h) return nullptr;
  char* start = static_cast<char*>(dlsym(h, ("_binary_" + sym + "_start").c_str()));
  char* stop = static_cast<char*>(dlsym(h, ("_binary_" + sym + "_end").c_str()));
  if (!start || !stop || stop < start) return nullptr;
  size = (int64_t)(stop - start);
  return start;
}

char* UTL_resource_get_memory(const std::string& name, int& size) {
  int64_t n = 0;
  char* p = UTL_resource_get_memory(name, n);
  if (p) size = (int)n;
  return p;
}

int UTL_resource_dump_option(int* status) {
  if (!cmdline.has_option("--dump_resource")) return 0;
  std::string name = cmdline.get_option("--dump_resource");
  std::string out = cmdline.get_option("--dump_resource_out");
  *status = 1;
  xmap_class view("RESOURCE:" + name);
  if (!view.begin || out.empty()) return 1;
  int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return 1;
  const char* p = view.begin;
  int64_t left = view.size();
  while (left > 0) {
    ssize_t n = write(fd, p, (size_t)left);
    if (n <= 0) break;
    p += n;
    left -= n;
  }
  // The status is 0 only when every byte was written and the close succeeded; a failed write
  // leaves left above 0.
  if (::close(fd) == 0 && left == 0) *status = 0;
  return 1;
}

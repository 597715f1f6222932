// STAND-IN: read-only file view and built-in resource lookup, replaced by the files issue.
#include "xmap_standin.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

int UTL_path_is_resource(std::string& path) {
  if (path.size() > 8 && path.compare(0, 9, "RESOURCE:") == 0) {
    path.erase(0, 9);
    return 1;
  }
  return 0;
}

char* UTL_resource_get_memory(const std::string& name, int& size) {
  std::string sym = name;
  for (char& c : sym)
    if (c == '.' || c == '-') c = '_';
  void* self = dlopen(nullptr, RTLD_LAZY);
  if (!self) return nullptr;
  char* b = (char*)dlsym(self, ("_binary_" + sym + "_start").c_str());
  char* e = (char*)dlsym(self, ("_binary_" + sym + "_end").c_str());
  dlclose(self);
  if (!b || !e || e < b) return nullptr;
  size = (int)(e - b);
  return b;
}

xmap_class::xmap_class(const std::string& p, int offset, int length) {
  if (!p.empty()) retry(p, offset, length);
}

xmap_class::~xmap_class() { close(); }

void xmap_class::close() {
  if (begin && !embedded && mapped_len) munmap(begin, mapped_len);
  if (fd != -1) ::close(fd);
  begin = cursor = end = nullptr;
  fd = -1;
  embedded = 0;
  mapped_len = 0;
}

char* xmap_class::retry(const std::string& p, int, int) {
  path = p;
  close();
  std::string c = p;
  if (UTL_path_is_resource(c)) {
    embedded = 1;
    int size = 0;
    const char* m = UTL_resource_get_memory(c, size);
    if (!m) return nullptr;
    begin = cursor = (char*)m;
    end = begin + size;
    return begin;
  }
  fd = open(c.c_str(), O_RDONLY);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  if (st.st_size < 1) {
    static char empty_byte = 0;
    begin = cursor = end = &empty_byte;
    embedded = 1;
    return begin;
  }
  void* m = mmap(nullptr, (size_t)st.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (m == MAP_FAILED) return nullptr;
  mapped_len = (size_t)st.st_size;
  begin = cursor = (char*)m;
  end = begin + st.st_size;
  return begin;
}

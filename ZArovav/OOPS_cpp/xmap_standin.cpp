// STAND-IN: read-only file views and the text-file header; replaced by the files issue.
#include "xmap_standin.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "UTL_resources_standin.h"
#include "hl_types.h"

// With an empty path no view is opened: begin, cursor and end stay null and is_open() is false.
xmap_class::xmap_class(const std::string& p, int offset, int length) {
  if (!p.empty()) retry(p, offset, length);
}

xmap_class::~xmap_class() { close(); }

// Resource memory (embedded) is never unmapped, only a real mapping is. Every pointer is nulled,
// so is_open() turns false while path keeps its value.
void xmap_class::close() {
  if (begin && !embedded) munmap(begin, map_len_);
  if (fd >= 0) ::close(fd);
  begin = cursor = end = nullptr;
  fd = -1;
  embedded = 0;
  map_len_ = 0;
}

// Everything held before is released first, so a failed retry leaves an empty view. A resource
// path is served from built-in memory with embedded set. Otherwise the file is opened read-only
// and mapped private and read-only from its first byte, for its whole st_size. begin and cursor
// both point at that first byte.
char* xmap_class::retry(const std::string& p, int offset, int length) {
  close();
  path = p;
  std::string name = p;
  if (UTL_path_is_resource(name)) {
    int size = 0;
    char* mem = UTL_resource_get_memory(name, size);
    if (!mem) return nullptr;
    begin = cursor = mem;
    end = mem + size;
    embedded = 1;
    return begin;
  }
  fd = ::open(p.c_str(), O_RDONLY);
  if (fd < 0) return nullptr;
  struct stat st;
  // A file that cannot be stat'ed, or that holds no bytes, has its descriptor closed and gives
  // null.
  if (fstat(fd, &st) != 0 || st.st_size <= 0) {
    ::close(fd);
    fd = -1;
    return nullptr;
  }
  map_len_ = static_cast<size_t>(st.st_size);
  void* m = mmap(nullptr, map_len_, PROT_READ, MAP_PRIVATE, fd, 0);
  if (m == MAP_FAILED) {
    ::close(fd);
    fd = -1;
    return nullptr;
  }
  begin = cursor = static_cast<char*>(m);
  end = begin + map_len_;
  return begin;
}

// blank also accepts line ends and NUL, so the skips that use it pass empty lines. eol accepts
// only CR, LF and NUL.
static bool blank(char c) { return c == 0 || c == '\r' || c == '\n' || c == '\t' || c == ' '; }
static bool eol(char c) { return c == 0 || c == '\r' || c == '\n'; }

// A UTF-8 byte-order mark is stepped over only when more bytes follow it. The first byte is the
// form letter and the rest of its line is ignored. The next line holds the version, e.g. "I\n12
// version" reads 12, with rest "version". cursor is set before the letter test, so a refused
// header still moves it.
int xmap_class::check_file(int form, const int* versions, const char* type, std::string* rest) {
  if (!begin || begin == end) return 0;
  char* p = begin;
  if (end - begin > 3 && (unsigned char)p[0] == 0xEF && (unsigned char)p[1] == 0xBB &&
      (unsigned char)p[2] == 0xBF)
    p += 3;
  if (p == end) return 0;
  char letter = *p++;
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  while (p < end && !eol(*p)) ++p;
  while (p < end && blank(*p)) ++p;
  cursor = p;
  if (letter != 'I' && letter != 'A') return 0;
  int sign = 1;
  if (p < end && *p == '-') { sign = -1; ++p; }
  if (p < end && *p == '+') { sign = 1; ++p; }
  int v = 0;
  while (p < end && !blank(*p)) v = v * 10 + (*p++ - '0');
  v *= sign;
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  char* r = p;
  while (p < end && !eol(*p)) ++p;
  if (rest) rest->assign(r, p);
  while (p < end && blank(*p)) ++p;
  cursor = p;
  bool ok = false;
  // The list ends at its first 0, and a match with any entry accepts the version.
  for (const int* q = versions; *q; ++q)
    if (*q == v) ok = true;
  if (!ok) return 0;
  if (!type) return v;
  char* mark = p;
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  size_t n = strlen(type);
  // The type word must match as a whole word at the start of the next line. On a mismatch the
  // cursor goes back to that line's start.
  if ((size_t)(end - p) < n || memcmp(p, type, n) != 0 || (p + n < end && !blank(p[n]))) {
    cursor = mark;
    return 0;
  }
  p += n;
  while (p < end && !eol(*p)) ++p;
  while (p < end && blank(*p)) ++p;
  cursor = p;
  return v;
}

// Only the text header is written; for example version 3 with an empty extra gives "I\n3
// version\n". The result is ouf.good() after the writes.
bool ouf_open(const std::string& path, int form, int version, const std::string& extra) {
  if (ouf.is_open()) ouf.close();
  ouf.clear();
  ouf.open(path, std::ios::out | std::ios::trunc);
  ouf << std::fixed << "I\n" << version << " version";
  if (extra != "no-copyright-string") ouf << extra;
  ouf << "\n";
  return ouf.good();
}

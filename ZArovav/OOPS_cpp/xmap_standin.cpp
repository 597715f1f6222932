// STAND-IN: read-only file views and the text-file header check, replaced by the files issue.
#include "xmap_standin.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

static char empty_view[1];

xmap_class::xmap_class(const std::string& p, int offset, int length) {
  if (!p.empty()) retry(p, offset, length);
}
xmap_class::~xmap_class() { close(); }

void xmap_class::close() {
  if (begin && begin != empty_view) munmap(begin, end - begin);
  if (fd >= 0) ::close(fd);
  begin = cursor = end = nullptr;
  fd = -1;
}

char* xmap_class::retry(const std::string& p, int, int) {
  close();
  path = p;
  fd = open(p.c_str(), O_RDONLY);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) { close(); return nullptr; }
  if (st.st_size == 0) {
    begin = cursor = end = empty_view;
    return begin;
  }
  void* m = mmap(nullptr, st.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (m == MAP_FAILED) { close(); return nullptr; }
  begin = cursor = static_cast<char*>(m);
  end = begin + st.st_size;
  return begin;
}

static bool is_blank(char c) { return c == 0 || c == '\r' || c == '\n' || c == '\t' || c == ' '; }
static bool is_eol(char c) { return c == 0 || c == '\r' || c == '\n'; }

int xmap_class::check_file(int, const int* versions, const char* type_word, std::string* rest) {
  if (!begin || begin == end) return 0;
  char* c = begin;
  if (end - begin > 3 && (unsigned char)c[0] == 0xEF && (unsigned char)c[1] == 0xBB &&
      (unsigned char)c[2] == 0xBF)
    c += 3;
  if (c >= end) return 0;
  char letter = *c++;
  while (c < end && (*c == ' ' || *c == '\t')) ++c;
  while (c < end && !is_eol(*c)) ++c;
  while (c < end && is_blank(*c)) ++c;
  cursor = c;
  if (letter != 'I' && letter != 'A') return 0;
  int sign = 1, v = 0;
  if (c < end && *c == '-') { sign = -1; ++c; }
  if (c < end && *c == '+') { sign = 1; ++c; }
  while (c < end && !is_blank(*c)) v = v * 10 + (*c++ - '0');
  v *= sign;
  while (c < end && (*c == ' ' || *c == '\t')) ++c;
  char* r = c;
  while (c < end && !is_eol(*c)) ++c;
  if (rest) rest->assign(r, c);
  while (c < end && is_blank(*c)) ++c;
  cursor = c;
  bool listed = false;
  for (const int* p = versions; *p; ++p) listed |= (*p == v);
  if (!listed) return 0;
  if (!type_word) return v;
  char* keep = c;
  while (c < end && (*c == ' ' || *c == '\t')) ++c;
  for (const char* w = type_word; *w; ++w, ++c)
    if (c >= end || *c != *w) { cursor = keep; return 0; }
  if (c < end && !is_blank(*c)) { cursor = keep; return 0; }
  while (c < end && (*c == ' ' || *c == '\t')) ++c;
  while (c < end && !is_eol(*c)) ++c;
  while (c < end && is_blank(*c)) ++c;
  cursor = c;
  return v;
}

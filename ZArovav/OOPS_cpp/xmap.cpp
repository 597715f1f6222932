// Read-only file views, the framework text-file header, the conditional text scanner.
//
// Sections: views | header check | header writer and io_file_open/close | record cursor |
// conditional scanner
#include "xmap.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <climits>
#include <cstring>

#include "FILE_ops.h"
#include "FILE_paths.h"
#include "UTL_resources.h"
#include "hl_alert.h"
#include "hl_types.h"

// ---------------------------------------------------------------------------------------------
// Views

int xmap_class::granularity = 0;

// An open view without bytes needs a non-null begin, distinct from a view that failed (null).
static char empty_view_byte = 0;

xmap_class::xmap_class(const std::string& p, int64_t offset, int64_t length) {
  // An empty path leaves the view unopened; otherwise retry opens it and reports failure only
  // through a null begin and err.
  if (!p.empty()) retry(p, offset, length);
}

xmap_class::~xmap_class() { release(); }

void xmap_class::set_granularity(int g) { granularity = g; }

void xmap_class::release() {
  // Embedded views point into resource memory the view does not own, so only real mappings are
  // unmapped; the empty-view byte is never unmapped either, because map_base_ stays null for it.
  if (!embedded && map_base_) munmap(map_base_, map_len_);
  if (fd != -1) ::close(fd);
  map_base_ = nullptr;
  map_len_ = 0;
  begin = cursor = end = nullptr;
  fd = -1;
  embedded = 0;
}

void xmap_class::close() { release(); }

char* xmap_class::retry(const std::string& p, int64_t offset, int64_t length) {
  // mmap needs a file offset on a granularity boundary, so the mapping starts page_off bytes early
  // and the cursor is moved forward by the same amount. With granularity 4096 and offset 5000,
  // page_off is 904 and the mapping starts at 4096.
  int64_t page_off = (granularity > 0 && offset > 0) ? offset % granularity : 0;
  path = p;
  err = 0;

  std::string c = p;
  bool resource = UTL_path_is_resource(c) != 0;
  if (!resource && !is_path_full(c)) {
    // A relative path that still contains the application folder is a crash alert, as is any '\\'
    // or ':' below.
    if (!app_path.empty() && app_path.size() <= c.size() && c.find(app_path) != std::string::npos)
      MACIBM_alert(0, "retry: We are getting a file string that is not Kestrow relative!",
                   "This is illegal! All paths must be Kestrow relative!", "The path in question is:",
                   c, t_crash);
    if (c.find('\\') != std::string::npos || c.find(':') != std::string::npos)
      MACIBM_alert(0, "OOPS!", "I got a bad dirchar! I only want '/'!", "The path in question is:",
                   c, t_crash);
  }

  // The previous file is dropped after the path checks and before either branch, so reopening a
  // view with retry leaves nothing of the old file behind.
  release();

  if (resource) {
    int64_t n = 0;
    char* mem = UTL_resource_get_memory(c, n);
    // embedded is set even when the lookup fails, so release never tries to unmap resource memory.
    embedded = 1;
    if (!mem) {
      err = ENOENT;
      return nullptr;
    }
    begin = cursor = mem;
    end = mem + n;
    return begin;
  }

  set_path_to_full(c);
  // A named pipe or device would block the open or the reads for ever: only regular files.
  struct stat st;
  fd = FILE_open_regular(c, &st);
  if (fd < 0) {
    // The negative return is kept as a positive error code.
    err = -fd;
    fd = -1;
    return nullptr;
  }
  int64_t file_size = (int64_t)st.st_size;
  // Offsets and lengths come from file headers too: every sum below is checked before it is
  // made, so no range wraps around.
  if (offset < 0 || length < 0 ||
      (length != 0 && (offset > file_size || length > file_size - offset))) {
    err = EINVAL;
    release();
    return nullptr;
  }
  int64_t rounded = offset - page_off;
  // Length 0 maps from the aligned start to the end of the file; a given length is widened by
  // page_off because the mapping begins that many bytes before the asked offset.
  if (length == 0) {
    length = file_size - rounded;
    if (length < 1)
      xer << "Warning: remaining file space is " << length << " and offset is " << rounded
          << " for file " << c << "\n";
  } else {
    length += page_off;
  }
  if (length < 1) {
    // An empty file or range still counts as open: begin points at a static byte, so it is
    // non-null, and begin == end leaves nothing to read.
    begin = cursor = end = &empty_view_byte;
    return begin;
  }
  // Where size_t is narrower than 64 bits, a length that would be cut short is refused rather than
  // mapped short.
  if ((uint64_t)length > (uint64_t)SIZE_MAX) {
    err = ENOMEM;
    return nullptr;
  }
  void* m = mmap(nullptr, (size_t)length, PROT_READ, MAP_PRIVATE, fd, (off_t)rounded);
  if (m == MAP_FAILED) {
    // A file too large for the address space is an error for the reader to report, not a crash:
    // views are opened on worker threads too.
    err = errno;
    xer << "Mem file error.  Err=" << err << ", file=" << c << "\n";
    return nullptr;
  }
  map_base_ = static_cast<char*>(m);
  map_len_ = (size_t)length;
  begin = map_base_;
  end = begin + length;
  // begin is the aligned start of the mapping, not the asked offset; reading starts at cursor,
  // past the alignment padding.
  cursor = begin + page_off;
  return begin;
}

void xmap_class::read_n_rev(void* dst, long length) {
  // Comparing length with end - cursor, instead of adding length to cursor, keeps a huge length
  // from overflowing the pointer.
  if (length < 0 || !cursor || length > end - cursor) {
    MACIBM_alert(0, "Invalid read_n_rev read!", "", "", "", t_crash);
    return;
  }
  memcpy(dst, cursor, (size_t)length);
  cursor += length;
  // With byte_order set (an 'a' header in check_file) each whole 4-byte group is reversed in
  // place; trailing bytes stay as read, so with length 6 bytes 0..3 are reversed and bytes 4..5
  // are not.
  if (byte_order) {
    unsigned char* b = static_cast<unsigned char*>(dst);
    for (long i = 0; i + 4 <= length; i += 4) {
      std::swap(b[i], b[i + 3]);
      std::swap(b[i + 1], b[i + 2]);
    }
  }
}

void xmap_class::TXT_xer_line() {
  if (!begin || !cursor) return;
  long crs = 0, lfs = 0;
  const char* start = begin;
  for (const char* p = begin; p < cursor; ++p) {
    if (*p == '\r') ++crs;
    if (*p == '\n') ++lfs;
    if (*p == '\r' || *p == '\n') start = p + 1;
  }
  const char* stop = cursor;
  while (stop < end && *stop != '\r' && *stop != '\n') ++stop;
  long line = 1 + (crs > lfs ? crs : lfs);
  xer << line << " \"" << std::string(start, (size_t)(stop - start)) << "\"\n";
  xer.flush();
}

// ---------------------------------------------------------------------------------------------
// Header check

int xmap_class::check_file(int form, const int* versions, const char* type_word,
                           std::string* rest) {
  if (form != xmap_form_binary && form != xmap_form_text) {
    MACIBM_alert(0, "Bad check_file type!", path, "", "", t_crash);
    return 0;
  }
  // An unopened or empty view fails without moving the cursor.
  if (!begin || begin == end) return 0;
  char* p = begin;
  int version = 0;
  if (form == xmap_form_text) {
    // A UTF-8 byte order mark is stepped over only when at least one byte follows it.
    if (end - begin > 3 && (unsigned char)p[0] == 0xEF && (unsigned char)p[1] == 0xBB &&
        (unsigned char)p[2] == 0xBF)
      p += 3;
    if (p >= end) {
      cursor = p;
      return 0;
    }
    // The first byte must be 'I' or 'A'; the rest of its line is skipped before the letter is
    // judged, so even for another letter the cursor ends on the next record.
    char letter = *p++;
    record_cursor r{p, end};
    r.next_record();
    // p follows r by the distance r moved, so p keeps its own writable pointer type.
    p += r.p - p;
    if (letter != 'I' && letter != 'A') {
      cursor = p;
      return 0;
    }
    // An out-of-range version reads as 0, which the version test below always rejects; the rest of
    // the version line goes to *rest when asked for.
    version = r.int_in_range();
    std::string after = r.rest_of_line();
    if (rest) *rest = after;
    r.skip_blanks_and_line_ends();
    p += r.p - p;
  } else {
    // The next four bytes are read little-endian after 'i' and big-endian after 'a': bytes 01 00
    // 00 00 give version 1 after 'i' but 16777216 after 'a'.
    if (*p == 'a') byte_order = 1;
    else if (*p == 'i') byte_order = 0;
    else {
      cursor = p;
      return 0;
    }
    ++p;
    // Fewer than four bytes leave version 0, which fails the version test.
    if (end - p >= 4) {
      unsigned char b[4];
      memcpy(b, p, 4);
      p += 4;
      if (byte_order) {
        std::swap(b[0], b[3]);
        std::swap(b[1], b[2]);
      }
      uint32_t u = (uint32_t)b[0] | ((uint32_t)b[1] << 8) | ((uint32_t)b[2] << 16) |
                   ((uint32_t)b[3] << 24);
      version = (int)(int32_t)u;
    }
  }
  cursor = p;
  bool listed = false;
  // versions is a zero-terminated list; a null list matches nothing, and on a mismatch the cursor
  // stays past the header rather than at begin.
  for (const int* v = versions; v && *v; ++v)
    if (*v == version) listed = true;
  if (!listed || version == 0) return 0;
  if (!type_word) return version;

  record_cursor r{cursor, end};
  r.skip_blanks();
  // The type word must open the next record and end at a blank or line end; on success the cursor
  // moves to the record after it.
  if (!r.keyword(type_word)) return 0;
  r.next_record();
  cursor += r.p - cursor;
  return version;
}

// ---------------------------------------------------------------------------------------------
// Header writer and io_file_open/close

bool ouf_open(const std::string& path, int form, int version, const std::string& extra) {
  if (form != xmap_form_binary && form != xmap_form_text) {
    MACIBM_alert(0, "Bad ouf_open type!", path, "", "", t_crash);
    return false;
  }
  std::string full = path;
  set_path_to_full(full);
  // Only the last three characters are lowered, so "Data/MAP.TXT" becomes "Data/MAP.txt" while the
  // folders keep their case.
  if (full.size() > 3)
    for (size_t i = full.size() - 3; i < full.size(); ++i)
      if (full[i] >= 'A' && full[i] <= 'Z') full[i] = (char)(full[i] + 32);
  // If the first open fails, the file's folder is created from the path as given and the open is
  // tried once more.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (ouf.is_open()) ouf.close();
    ouf.clear();
    if (form == xmap_form_binary) {
      ouf.open(full, std::ios::out | std::ios::binary | std::ios::trunc);
      if (ouf.good()) {
        // The binary header is 'i' and the version little-endian, which check_file reads back with
        // byte_order 0.
        unsigned char b[5] = {'i', (unsigned char)(version & 0xff),
                              (unsigned char)((version >> 8) & 0xff),
                              (unsigned char)((version >> 16) & 0xff),
                              (unsigned char)((uint32_t)version >> 24)};
        ouf.write(reinterpret_cast<const char*>(b), 5);
      }
    } else {
      ouf.open(full, std::ios::out | std::ios::trunc);
      if (ouf.good()) {
        ouf << std::fixed;
        ouf << "I\n" << version << " version";
        if (extra != "no-copyright-string") ouf << extra;
        ouf << "\n";
      }
    }
    if (ouf.good()) return true;
    if (attempt == 0) {
      // The folder the file sits in; a trailing '/' belongs to the last component.
      std::string folder = path;
      // Searching from size() - 2 ignores a trailing '/': "a/b/" and "a/b.txt" both give "a", and
      // a name without '/' gives an empty folder.
      size_t s = folder.size() > 1 ? folder.rfind('/', folder.size() - 2) : std::string::npos;
      folder = (s == std::string::npos) ? std::string() : folder.substr(0, s);
      make_folder(folder);
    }
  }
  MACIBM_alert(0,
               "I could not save the file! Could the directory that the file sits in be missing? "
               "Or flagged as READ-ONLY by the operating system? (Windows machines typically do "
               "this).",
               full, "Could the file be flagged as read-only? This happens in Windows if you copy it from a CD!",
               "Try putting this app in the background and then flag the file as NOT read-only, "
               "or creating the folder listed in the path above.",
               t_notice);
  if (ouf.is_open()) ouf.close();
  // The failbit is set after closing, so callers testing ouf see the failure.
  ouf.setstate(std::ios::failbit);
  return false;
}

int xmap_class::io_file_open(int mode, const std::string& p, const int* versions, int form) {
  // Mode 1 writes a header with versions[0] (0 without a list) and leaves ouf open; mode 0 maps
  // the whole file and accepts it only when its version is listed; other modes return 0. io_mode
  // lets io_file_close close ouf only after writing.
  io_mode = mode;
  if (mode == 1) return ouf_open(p, form, versions ? versions[0] : 0, "no-copyright-string") ? 1 : 0;
  if (mode == 0) {
    if (!retry(p, 0, 0)) return 0;
    return check_file(form, versions, nullptr, nullptr) ? 1 : 0;
  }
  return 0;
}

void xmap_class::io_file_close() {
  if (io_mode == 1) ouf.close();
}

// ---------------------------------------------------------------------------------------------
// Record cursor

void record_cursor::skip_blanks() {
  while (p < end && is_blank(*p)) ++p;
}

void record_cursor::skip_line() {
  while (p < end && !is_line_end(*p)) ++p;
}

void record_cursor::skip_blanks_and_line_ends() {
  while (p < end && is_blank_or_line_end(*p)) ++p;
}

// Moves to the start of the next record: past the rest of this line, then past blanks and line
// breaks, so empty lines are skipped.
void record_cursor::next_record() {
  skip_line();
  skip_blanks_and_line_ends();
}

// Matches w only as a whole word followed by a blank, or also by a line end when blank_only is
// false; a match ending at the view end counts only when blank_only is false.
bool record_cursor::keyword(const char* w, bool blank_only) {
  size_t n = strlen(w);
  if ((size_t)(end - p) < n || memcmp(p, w, n) != 0) return false;
  if (p + n < end ? !(blank_only ? is_blank(p[n]) : is_blank_or_line_end(p[n])) : blank_only)
    return false;
  p += n;
  return true;
}

// Empty when the cursor is at a line end after the blanks.
std::string record_cursor::word() {
  skip_blanks();
  const char* s = p;
  while (p < end && !is_blank_or_line_end(*p)) ++p;
  return std::string(s, p);
}

std::string record_cursor::rest_of_line() {
  skip_blanks();
  const char* s = p;
  skip_line();
  return std::string(s, p);
}

// Unlike rest_of_line, it first crosses line breaks, so it returns the next non-empty line.
std::string record_cursor::next_line() {
  skip_blanks_and_line_ends();
  const char* s = p;
  skip_line();
  return std::string(s, p);
}

// True when a '-' leads the number; a '+' after it makes the sign positive again.
bool record_cursor::minus_sign() {
  bool minus = false;
  // A '-' that is the last byte of the view is left unread.
  if (p < end && *p == '-' && p + 1 < end) {
    minus = true;
    ++p;
  }
  if (p < end && *p == '+') {
    minus = false;
    ++p;
  }
  return minus;
}

// The any-byte number of int_wrapping and int_in_range: the value wrapped to 32 bits, and
// whether it stayed within the 32-bit range all the way (and, when it left it, whether upward).
int record_cursor::any_byte_number(bool* in_range, bool* above) {
  *in_range = true;
  if (above) *above = false;
  skip_blanks();
  if (p >= end || is_line_end(*p)) return 0;
  bool minus = minus_sign();
  // wrapped follows the value modulo 2^32; v follows the exact value until it passes INT32_MAX in
  // size and then stops. "4294967297" wraps to 1 and is out of range, and "-2147483648" is out of
  // range too, though it fits an int.
  uint32_t wrapped = 0;
  int64_t v = 0;
  while (p < end && !is_blank_or_line_end(*p)) {
    int d = (int)(unsigned char)*p++ - '0';
    wrapped = wrapped * 10u + (uint32_t)d;
    if (*in_range) {
      v = v * 10 + d;
      if (v > INT32_MAX || v < -(int64_t)INT32_MAX) *in_range = false;
    }
  }
  if (minus) wrapped = 0u - wrapped;
  // After a '-', a large magnitude is a fall below the range, so above stays false for it.
  if (above) *above = !*in_range && (minus ? v < 0 : v > 0);
  return (int)wrapped;
}

int record_cursor::int_wrapping() {
  bool in_range;
  return any_byte_number(&in_range);
}

int record_cursor::int_in_range() {
  bool in_range;
  int v = any_byte_number(&in_range);
  return in_range ? v : 0;
}

int record_cursor::int_non_negative() {
  bool in_range, above;
  int v = any_byte_number(&in_range, &above);
  // Overflow upward clamps to INT32_MAX and downward to 0; in-range negative values also give 0.
  if (!in_range) return above ? INT32_MAX : 0;
  return v < 0 ? 0 : v;
}

// Unlike the any-byte readers, an empty word or any non-digit byte in it fails the read and leaves
// 0; the result is clamped, so "99999999999" gives INT_MAX and "-99999999999" INT_MIN.
bool record_cursor::int_saturating(int* value) {
  *value = 0;
  skip_blanks();
  bool minus = minus_sign();
  long long v = 0;
  bool digits = false, ok = true;
  while (p < end && !is_blank_or_line_end(*p)) {
    char c = *p++;
    if (c < '0' || c > '9') {
      ok = false;
      continue;
    }
    digits = true;
    // Growth stops once v passes INT_MAX + 1, so v stays far from the long long limit while still
    // telling INT_MIN apart from overflow.
    if (v <= (long long)INT_MAX + 1) v = v * 10 + (c - '0');
  }
  if (!ok || !digits) return false;
  if (minus)
    *value = v > (long long)INT_MAX + 1 ? INT_MIN : (int)-v;
  else
    *value = v > INT_MAX ? INT_MAX : (int)v;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Conditional scanner


namespace {
// Matches a word at the cursor. Keywords that take an argument (IF, NOT, ELSE) need a blank
// after them, so "ELSE" at a line end is ordinary text; ENDIF and names may also end at a line
// end, a NUL or the end of the view.
bool match_word(const char* cur, const char* end, const char* w, bool may_end_line) {
  size_t n = strlen(w);
  if ((size_t)(end - cur) < n || memcmp(cur, w, n) != 0) return false;
  // A word ending exactly at the view end counts only for ENDIF and names.
  if (cur + n == end) return may_end_line;
  char c = cur[n];
  if (record_cursor::is_blank(c)) return true;
  return may_end_line && record_cursor::is_line_end(c);
}
}  // namespace

conditional_scanner::conditional_scanner(xmap_class* v, const conditional_t* t)
    : view(v), vars(t), levels{1} {
  scan_more();
}

// Looks the variable at the cursor up; found is false for a name missing from the table.
static int lookup_var(xmap_class* view, const conditional_t* vars, bool& found) {
  found = false;
  char* start = view->cursor;
  for (const conditional_t* r = vars; r && r->name; ++r) {
    // Each table name is tried from the same start, after the blanks there.
    char* p = start;
    while (p < view->end && record_cursor::is_blank(*p)) ++p;
    if (match_word(p, view->end, r->name, true)) {
      view->cursor = p + strlen(r->name);
      found = true;
      return r->value;
    }
  }
  xer << "ERROR: unknown variable for IF statement.\n";
  view->TXT_xer_line();
  return 1;
}

int conditional_scanner::get_conditional(bool negate) {
  bool found;
  int v = lookup_var(view, vars, found);
  // An unknown name counts as true even after NOT, because 1 is returned before negation is
  // applied.
  if (!found) return 1;
  return negate ? 1 - v : v;
}

void conditional_scanner::scan_more() {
  char*& cur = view->cursor;
  char* end = view->end;
  if (!cur) return;
  auto skip_sp = [&]() {
    while (cur < end && record_cursor::is_blank(*cur)) ++cur;
  };
  auto skip_line = [&]() {
    while (cur < end && !record_cursor::is_line_end(*cur)) ++cur;
    while (cur < end && record_cursor::is_blank_or_line_end(*cur)) ++cur;
  };
  // The condition of an IF or ELSE IF. A name missing from the table is stepped over as well:
  // it belongs to the statement, which the reader never sees.
  auto condition = [&]() {
    skip_sp();
    bool neg = false;
    if (match_word(cur, end, "NOT", false)) {
      neg = true;
      cur += 3;
    }
    char* before = cur;
    int v = get_conditional(neg);
    if (cur == before) {
      skip_sp();
      while (cur < end && !record_cursor::is_blank_or_line_end(*cur)) ++cur;
    }
    return v;
  };
  // Each levels entry above the first is one open IF: 1 a branch being read, -1 a branch skipped,
  // 2 an ELSE being read, -2 an ELSE skipped, 0 an IF inside skipped text.
  for (;;) {
    if (cur >= end) return;
    skip_sp();
    if (cur >= end) return;
    if (match_word(cur, end, "IF", false)) {
      cur += 2;
      int v = condition();
      // An IF inside skipped text gets 0 whatever its condition, so none of its branches are read.
      if (levels.back() < 1) levels.push_back(0);
      else levels.push_back(v ? 1 : -1);
      continue;
    }
    if (match_word(cur, end, "ELSE", false)) {
      cur += 4;
      if (levels.size() == 1) {
        xer << "WARNING: ELSE statement is not inside an IF statement.\n";
        view->TXT_xer_line();
        continue;
      }
      int& top = levels.back();
      // A second plain ELSE for the same IF is reported and ignored; scanning goes on after the
      // keyword.
      if (top == 2 || top == -2) {
        xer << "WARNING: more than one ELSE statement for an IF statement.\n";
        view->TXT_xer_line();
        continue;
      }
      skip_sp();
      if (match_word(cur, end, "IF", false)) {
        cur += 2;
        int v = condition();
        if (top != 0) top = v ? 1 : -1;
      } else {
        // A plain ELSE is read only when the IF's branch was skipped (-1 becomes 2); after a read
        // branch or inside skipped text it becomes -2.
        top = (top == -1) ? 2 : -2;
      }
      continue;
    }
    if (match_word(cur, end, "ENDIF", true)) {
      if (levels.size() > 1) {
        levels.pop_back();
        // ENDIF closes the innermost IF and the rest of its line is skipped.
        skip_line();
      } else {
        xer << "WARNING: ENDIF in file is not matched by an IF statement.\n";
        view->TXT_xer_line();
        cur += 5;
      }
      continue;
    }
    // Stops at the first non-directive text in an active level, with the cursor on its first
    // non-blank byte; text in skipped levels is passed over line by line.
    if (levels.back() > 0) return;
    skip_line();
  }
}

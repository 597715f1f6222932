#pragma once
// The framework's one way of reading a file: `xmap_class`, a read-only view of a whole file (a
// private read-only mapping) or of a built-in resource ("RESOURCE:" paths), with a read cursor.
// Also the framework text-file header (check_file, ouf_open, io_file_open/close), the record
// cursor that every reader of the text-record format uses, and the conditional text scanner.
//
// Sections: xmap_class (views) | header check and writer | record cursor | conditional scanner
#include <cstdint>
#include <string>
#include <vector>

// Header forms of check_file / ouf_open / io_file_open.
enum xmap_form_type { xmap_form_binary = 10000, xmap_form_text = 10001 };

// ---------------------------------------------------------------------------------------------
// xmap_class
// A view is used by one thread at a time; views on different files may live on different
// threads. A view owns its mapping and descriptor and releases them when re-opened, closed or
// destroyed; resource memory is never released. Views are not copied.
class xmap_class {
 public:
  // Opens the view when path is not empty (see retry). Lengths and offsets are 64-bit.
  explicit xmap_class(const std::string& path = std::string(), int64_t offset = 0,
                      int64_t length = 0);
  ~xmap_class();
  xmap_class(const xmap_class&) = delete;
  xmap_class& operator=(const xmap_class&) = delete;

  // Re-opens the view (length 0: to the end of the file), releasing what it held. Returns begin:
  // null when no view could be made, and then `err` holds the reason (errno: ENOENT, EACCES,
  // EISDIR, ENOMEM for a file too large to map, EINVAL for a range past the end of the file;
  // ENOENT for a missing resource; err_not_regular_file for a named pipe, device or socket, which
  // is never waited on). An empty file gives an open view with begin == end (not null).
  // A relative path holding "\" or ":" or the application folder is a programming error (crash
  // alert).
  char* retry(const std::string& path, int64_t offset = 0, int64_t length = 0);
  // Releases the view and empties it; the path stays.
  void close();
  // Sets the unit to which mapping offsets are rounded down (start-up: the page size).
  static void set_granularity(int g);
  // Copies length bytes from the cursor and advances it; with `byte_order` set, reverses every whole
  // 4-byte word of the copy. A read past the end is a programming error (crash alert).
  void read_n_rev(void* dst, long length);
  // Writes the line under the cursor with its line number to the log. The cursor stays.
  void TXT_xer_line();

  // Number of bytes in the view (0 when empty or not open).
  int64_t size() const { return begin ? (int64_t)(end - begin) : 0; }
  // True when the view is open (possibly without bytes).
  bool is_open() const { return begin != nullptr; }

  // --- header check and writer (see below) ---
  // Checks the framework header at the start of the view against the 0-ended list of accepted
  // versions and the type word (null: none). Returns the version, or 0 when the header is not
  // accepted (no alert, no log). On success the cursor stands on the first record; `rest`, when
  // given, receives the rest of the version line (text form). A form other than 10000/10001 is a
  // programming error (crash alert). The view's thread.
  int check_file(int form, const int* versions, const char* type_word, std::string* rest);
  // Mode 1 (write): ouf_open(path, form, versions[0], "no-copyright-string"). Mode 0 (read):
  // opens the view and returns 1 when check_file(form, versions, null, null) accepts it, else 0.
  // Other modes: 0. Main thread (it uses the shared stream `ouf` when writing).
  int io_file_open(int mode, const std::string& path, const int* versions, int form);
  // Closes `ouf` when the view was opened for writing; a failed close sets ouf's fail state.
  void io_file_close();

  // Fields, readable by the view's users; readers parse from `cursor` up to `end`.
  int byte_order = 0;    // byte-order flag: set by the binary header check for big-endian files
  std::string path;      // the path last passed to retry, unchanged
  int io_mode = 0;       // set by io_file_open
  char* begin = nullptr; // first byte of the view; null when no view is open
  char* cursor = nullptr;// read cursor
  char* end = nullptr;   // one past the last byte
  int fd = -1;           // the file's descriptor, -1 when none
  int embedded = 0;      // 1: the memory is a built-in resource and is never released
  int err = 0;           // 0, or why the last retry gave no view

 private:
  void release();
  char* map_base_ = nullptr;  // the mapping's start (page-aligned), when mapped
  size_t map_len_ = 0;
  static int granularity;
};

// ---------------------------------------------------------------------------------------------
// Writer of the framework header.
// Opens the shared stream `ouf` on the file (truncating; the last three characters of the full
// path are lower-cased; a missing parent folder is made after a first failed attempt) and writes
// the header: text form "I\n" + version + " version" + extra text (unless it is exactly
// "no-copyright-string") + "\n"; binary form "i" + the version as 4 little-endian bytes.
// Returns true with `ouf` open and good; false after a notice alert (ouf closed and failed).
// A form other than 10000/10001 is a programming error (crash alert). Main thread.
bool ouf_open(const std::string& path, int form, int version, const std::string& extra);

// ---------------------------------------------------------------------------------------------
// Record cursor
// The one reader of the text-record format (the directory file, the disc's version file, the
// server list, the framework header): records are lines of words split by blanks (space, TAB);
// a line ends at CR, LF or NUL. Each format's reader keeps only its keyword switch. The cursor
// never reads at or past `end`. Plain data over a view's bytes: the view's thread.
struct record_cursor {
  const char* p;
  const char* end;

  static bool is_blank(char c) { return c == ' ' || c == '\t'; }
  static bool is_line_end(char c) { return c == '\r' || c == '\n' || c == '\0'; }
  static bool is_blank_or_line_end(char c) { return is_blank(c) || is_line_end(c); }

  bool at_end() const { return p >= end; }
  void skip_blanks();
  // To the end of the line: the cursor stands on its line end (or the end of the view).
  void skip_line();
  void skip_blanks_and_line_ends();
  // The start of the next record: the rest of this line, then blanks and empty lines.
  void next_record();
  // Steps over `word` when it stands at the cursor as a whole word: followed by a blank, a line
  // end or the end of the view; with blank_only, followed by a blank only. False: not moved.
  bool keyword(const char* word, bool blank_only = false);
  // After blanks: the bytes up to the next blank or line end.
  std::string word();
  // After blanks: the rest of the line.
  std::string rest_of_line();
  // The next line that holds anything but blanks, whole (blanks and line ends before it skipped).
  std::string next_line();

  // Integer readers. Each skips blanks and reads one word; a '-' (taken only when another byte
  // follows it) and then a '+' (which makes the sign positive again) may lead it.
  // Every byte of the word counts as a digit (value * 10 + byte - '0', bytes unsigned), wrapping
  // at 32 bits; a field that is already at a line end reads 0. The directory file's numbers:
  // values that large are junk, never a reason to refuse the file.
  int int_wrapping();
  // The same token, but a value that leaves the 32-bit range at any point reads 0. The framework
  // header's version: such a value can match no accepted version.
  int int_in_range();
  // The same token as a size or count: never below 0. A value below 0 reads 0, and one that
  // leaves the 32-bit range reads 0 when it was negative, else INT32_MAX, so that junk never
  // makes a size smaller than the field meant.
  int int_non_negative();
  // Digits only, saturating at the int range. False (value 0) when the word holds no digit or a
  // byte other than a digit after the signs. The server list's numbers.
  bool int_saturating(int* value);

 private:
  bool minus_sign();
  int any_byte_number(bool* in_range, bool* above = nullptr);
};

// ---------------------------------------------------------------------------------------------
// Conditional text scanner
// Lets a reader of a line-oriented text view honour IF [NOT] <var> / ELSE [IF [NOT] <var>] /
// ENDIF blocks: statement lines are consumed and lines of inactive blocks skipped, so the reader
// sees only active text. Problems in the file are logged, never fatal. The view's thread.
struct conditional_t {
  const char* name;  // a row with a null name ends the table
  int value;         // 1 true, 0 false
};

class conditional_scanner {
 public:
  // Keeps the view and the table and scans to the first line to read.
  conditional_scanner(xmap_class* view, const conditional_t* vars);
  // From the cursor, consumes statements and skips inactive lines until the cursor stands on
  // text to read or at the end of the view. Call it whenever the cursor reaches a new line.
  void scan_more();
  // Reads a variable name at the cursor: its value (1 - value when negate); 1 for a name not
  // in the table (logged).
  int get_conditional(bool negate);

  xmap_class* view;
  const conditional_t* vars;
  std::vector<int> levels;  // 1 read, -1 IF part skipped, 2 ELSE read, -2 ELSE skipped, 0 nested skip
};

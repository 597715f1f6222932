#pragma once
// STAND-IN: read-only file views, the framework text-file header and its writer; replaced by
// the files issue (xmap, check_file, ouf_open). Only what the translation and preferences
// readers use is here: whole-file views of local files and built-in resources.
#include <string>

class xmap_class {
 public:
  explicit xmap_class(const std::string& path = "", int offset = 0, int length = 0);
  ~xmap_class();
  xmap_class(const xmap_class&) = delete;
  xmap_class& operator=(const xmap_class&) = delete;

  // Re-opens the view on path; returns begin (null when no view could be made).
  char* retry(const std::string& path, int offset, int length);
  void close();
  // Checks the header at the start of the view: form 10001 text, 10000 binary; versions is a
  // 0-ended list; type null for none; rest null when not wanted. Returns the version or 0 and
  // leaves the cursor on the first record.
  int check_file(int form, const int* versions, const char* type, std::string* rest);

  int rev = 0;
  std::string path;
  int io_mode = 0;
  char* begin = nullptr;
  char* cursor = nullptr;
  char* end = nullptr;
  int fd = -1;
  int embedded = 0;

 private:
  size_t map_len_ = 0;
};

// Opens the shared writer `ouf` on path (truncating) and writes the header; true when the
// stream is good. Main thread.
bool ouf_open(const std::string& path, int form, int version, const std::string& extra);

#pragma once
// STAND-IN: read-only file views and the text-file header check, replaced by the files issue.
#include <string>

class xmap_class {
 public:
  xmap_class(const std::string& path, int offset, int length);
  ~xmap_class();
  xmap_class(const xmap_class&) = delete;
  xmap_class& operator=(const xmap_class&) = delete;
  // Re-opens the view; begin, or null when the file cannot be mapped.
  char* retry(const std::string& path, int offset, int length);
  void close();
  // Text form 10001: returns the version when listed and the type word matches, else 0;
  // leaves the cursor on the first record.
  int check_file(int form, const int* versions, const char* type_word, std::string* rest);

  int byte_order = 0;
  std::string path;
  int io_mode = 0;
  char* begin = nullptr;
  char* cursor = nullptr;
  char* end = nullptr;
  int fd = -1;
  int embedded = 0;
};

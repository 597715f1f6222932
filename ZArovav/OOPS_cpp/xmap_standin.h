// STAND-IN: read-only file view and built-in resource lookup, replaced by the files issue.
#pragma once
// A view of a whole file (memory-mapped) or of a built-in "RESOURCE:" file, with a read cursor.
// Only what the image readers need: construct, retry, close, begin/cursor/end.
#include <string>

class xmap_class {
 public:
  // Opens path (offset 0 and length 0 view the whole file); an empty path makes an empty view.
  xmap_class(const std::string& path, int offset, int length);
  ~xmap_class();
  xmap_class(const xmap_class&) = delete;
  xmap_class& operator=(const xmap_class&) = delete;
  // Releases the previous view and maps path; returns begin (null when no view could be made).
  char* retry(const std::string& path, int offset, int length);
  void close();

  int byte_order = 0;
  std::string path;
  int io_mode = 0;
  char* begin = nullptr;
  char* cursor = nullptr;
  char* end = nullptr;
  int fd = -1;
  int embedded = 0;
  size_t mapped_len = 0;
};

// The start address and byte size of a built-in resource; null when the name is not built in.
char* UTL_resource_get_memory(const std::string& name, int& size);
// When path begins "RESOURCE:" (and is longer than 8 characters) strips the prefix and returns true.
int UTL_path_is_resource(std::string& path);

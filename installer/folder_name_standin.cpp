// STAND-IN: replaced by the disc scan's own folder_name_ok (scan_dvd.cpp).
#include "folder_name_standin.h"

int folder_name_ok(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return 0;
  for (unsigned char c : name)
    if (c == '/' || c < 0x20 || c == 0x7F) return 0;
  return 1;
}

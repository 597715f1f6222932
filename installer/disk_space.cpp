// The disk-space block and the size texts.
#include "disk_space.h"

#include <cstdio>

#include "FILE_ops.h"
#include "OGL_font.h"
#include "UTL_translate.h"
#include "hl_types.h"
#include "install_state.h"
#include "wizard.h"

std::string size_string(float kb) {
  char buf[256];
  if (kb > 1024000.0f)
    snprintf(buf, sizeof buf, "%.1f GB", (double)(kb / 1048576.0f));
  else if (kb > 1024.0f)
    snprintf(buf, sizeof buf, "%.0f MB", (double)(kb / 1024.0f));
  else
    snprintf(buf, sizeof buf, "%.0f KB", (double)kb);
  return buf;
}

std::string int_str(int v) {
  char buf[256];
  snprintf(buf, sizeof buf, "%d", v);
  return buf;
}

std::string flt_str(const char* format, float v) {
  char buf[256];
  snprintf(buf, sizeof buf, format, (double)v);
  return buf;
}

std::string disk_space_text(unsigned long long total_bytes, unsigned long long free_bytes,
                            float need_kb, const std::string& enough_text,
                            const std::string& short_text, int* fits) {
  float free_kb = (float)(free_bytes / 1000ull);
  float total_kb = (float)(total_bytes / 1000ull);
  int ok = free_kb > need_kb ? 1 : 0;
  if (fits) *fits = ok;
  return UTL_string_sub(
      UTL_translate_string("Disk size: %1:total disk space%\nFree disk space: %2:free disk "
                           "space%\nDisk space needed to install: %3:required disk space%\n\n"
                           "%4:status message%"),
      size_string(total_kb), size_string(free_kb), size_string(need_kb),
      ok ? enough_text : short_text);
}

std::string disk_space_shown(unsigned long long total_bytes, unsigned long long free_bytes,
                             float need_kb, const std::string& enough_text,
                             const std::string& short_text, int* fits) {
  static int last_page = -1;
  static std::string last_dest, last_need, last_status;
  int ok = 0;
  std::string text =
      disk_space_text(total_bytes, free_bytes, need_kb, enough_text, short_text, &ok);
  if (fits) *fits = ok;
  // The free space moves with whatever else writes to the disk; a line for each change would
  // fill the log while a page stands still. What the user changes (the page, the destination,
  // the selection) and the verdict are worth a line, each with the figures of that moment.
  const std::string need = size_string(need_kb), status = ok ? enough_text : short_text;
  const int page = wizard_page_serial();
  if (page != last_page || dest_dir_path != last_dest || need != last_need ||
      status != last_status) {
    last_page = page;
    last_dest = dest_dir_path;
    last_need = need;
    last_status = status;
    std::string line;
    for (char c : text) line += c == '\n' ? std::string("\\n") : std::string(1, c);
    xer << "Disk space: " << line << "\n";
  }
  return text;
}

int UTIL_disk_space(const std::string& enough_text, const std::string& short_text, float y) {
  static std::string last_failed;
  unsigned long long total = 0, free_bytes = 0;
  int code = get_free_space(dest_dir_path, &total, &free_bytes);
  if (code != 0) {
    // Callers ask every frame: one line per path that cannot be measured is enough.
    if (last_failed != dest_dir_path) {
      last_failed = dest_dir_path;
      xer << "Disk space: cannot query the file system of " << dest_dir_path << ": "
          << error_str(code) << "\n";
    }
    return 1;
  }
  last_failed.clear();
  int fits = 0;
  std::string text =
      disk_space_shown(total, free_bytes, stg.size_sum_2, enough_text, short_text, &fits);
  OGL_string(50, 220, y, text, 560, 0, 0);
  return fits;
}

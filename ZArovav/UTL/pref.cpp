/*
 * Reads and writes preference files made of "key value" lines. In read mode (0), scan_class parses
 * the whole file into a map when it is built, but only when check_file returns 10; fetch_or_get
 * then answers from a "--pref:" command-line option first and from the map second. In write mode
 * (1), the constructor opens the shared writer on path plus ".tmp", each call appends one line,
 * and the destructor renames that file over path if the writer did not fail. pref_class::IO_set
 * picks a file by type and passes a fixed list of keys through one scan_class, so the same code
 * both reads and writes.
 */
#include "pref.h"

#include <cstdio>

#include "FILE_paths.h"
#include "UTL_cmdline.h"
#include "cons.h"
#include "http.h"
#include "hl_types.h"
#include "reno.h"
#include "wins.h"
#include "xmap.h"

pref_class pref;
const char* const kPrefFileName = "Vantrel Installer.prf";

namespace {
bool blank(char c) { return c == ' ' || c == '\t'; }
bool stop(char c) { return c == 0 || c == '\r' || c == '\n'; }

int to_int(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  int sign = 1;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) sign = s[i++] == '-' ? -1 : 1;
  // Leading blanks and one sign are skipped, and digits stop once the value reaches 10^12, so long
  // long cannot overflow; the result is then clamped to int. For example, "-99999999999" gives
  // -2147483648, "42abc" gives 42 and "abc" gives 0.
  long long v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9' && v < 1000000000000LL) v = v * 10 + (s[i++] - '0');
  v *= sign;
  if (v > 2147483647LL) v = 2147483647LL;
  if (v < -2147483648LL) v = -2147483648LL;
  return static_cast<int>(v);
}
}  // namespace

scan_class::scan_class(const std::string& path, int mode) : mode_(mode), path_(path) {
  if (mode_ == 1) {
    temp_path_ = path + ".tmp";
    ouf_open(temp_path_, 10001, 10, "no-copyright-string");
    return;
  }
  if (mode_ != 0) return;
  xmap_class view(path, 0, 0);
  static const int versions[] = {10, 0};
  if (!view.begin || view.check_file(10001, versions, nullptr, nullptr) != 10) return;
  const char* p = view.cursor;
  const char* end = view.end;
  // Each pass takes one line: the key runs to the first blank or line end, and the value is the
  // rest of the line, trailing blanks included. A key with nothing after it stores an empty value,
  // and blank lines are skipped at the end of the pass.
  while (p < end) {
    while (p < end && blank(*p)) ++p;
    const char* k = p;
    while (p < end && !blank(*p) && !stop(*p)) ++p;
    std::string key(k, p);
    while (p < end && blank(*p)) ++p;
    const char* v = p;
    while (p < end && !stop(*p)) ++p;
    std::string value(v, p);
    while (p < end && (stop(*p) || blank(*p))) ++p;
    values_[key] = value;  // the last line with a key wins
  }
}

scan_class::~scan_class() {
  // Only the writer has a file to commit; read mode leaves the disk untouched.
  if (mode_ != 1) return;
  ouf.close();
  // Only a completely written file replaces the old one.
  if (!ouf.fail() && std::rename(temp_path_.c_str(), path_.c_str()) == 0) return;
  // When writing failed or the rename did not happen, the temporary file is deleted and the old
  // file stays as it was.
  std::remove(temp_path_.c_str());
}

int scan_class::fetch_or_get(const std::string& write, std::string& fill, const std::string& key) {
  if (mode_ == 1) {
    std::string value;
    // The reader ends a value at CR, LF or NUL: any of them inside would split it into a key.
    for (char c : write)
      if (c != '\r' && c != '\n' && c != '\0') value += c;
    ouf << key << " " << value << "\n";
    return 0;
  }
  // Any other mode returns 1 without touching fill.
  if (mode_ != 0) return 1;
  // A command-line option wins over the file's value for the same key.
  std::string opt = "--pref:" + key;
  if (cmdline.has_option(opt.c_str())) {
    fill = cmdline.get_option(opt.c_str());
    return 1;
  }
  auto it = values_.find(key);
  if (it == values_.end()) return 0;
  fill = it->second;
  return 1;
}

int scan_class::int_io(int* value, const std::string& key) {
  std::string text;
  if (mode_ == 1) {
    fetch_or_get(std::to_string(*value), text, key);
    return 0;
  }
  if (!fetch_or_get("", text, key)) return 0;
  // In a mode other than 0 or 1, fetch_or_get returns 1, so this returns 1 but leaves value as it
  // was.
  if (mode_ == 0) *value = to_int(text);
  return 1;
}

void pref_class::IO_set(int type, int mode) {
  std::string path;
  switch (type) {
    case 11:
      get_OS_abs_path(os_dir_prefs, path);
      path += kPrefFileName;
      break;
    case 10:
      path = prefs_path + "Screen Res.prf";
      break;
    case 12:
      path = prefs_path + "Calibration.prf";
      break;
    default:
      return;
  }
  // The destructor of s, at the end of this function, commits the written file.
  scan_class s(path, mode);
  if (type == 11) {
    auto text = [&](std::string& var, const char* key) {
      // In write mode an empty string is not written, so a later read finds no key and leaves the
      // variable as it was.
      if (mode == 0 || !var.empty()) s.fetch_or_get(var, var, key);
    };
    text(stls.str1, "_message_1");
    text(stls.str2, "_message_2");
    text(stls.str3, "_message_3");
    text(stls.str4, "_message_4");
    s.int_io(&stg.stream_count, "_stream_count");
    s.int_io(&stg.log_actions, "_log_actions");
    text(http.proxy_host, "_proxy_host");
    text(http.proxy_port, "_proxy_port");
    s.int_io(&http.proxy_port_int, "_proxy_port_int");
    s.int_io(&stg.get_beta, "_get_beta");
  } else if (type == 10) {
    // Display settings of the framework's other programs; the installer never asks for them.
    static int res[21];
    static const char* const names[21] = {
        "_x_res_wind_PLN", "_y_res_wind_PLN", "_x_res_full_PLN", "_y_res_full_PLN",
        "_x_res_wind_WRL", "_y_res_wind_WRL", "_x_res_full_WRL", "_y_res_full_WRL",
        "_x_res_wind_ALL", "_y_res_wind_ALL", "_x_res_full_ALL", "_y_res_full_ALL",
        "_is_full_PLN",    "_bpp_full_PLN",   "_hz_full_PLN",    "_is_full_WRL",
        "_bpp_full_WRL",   "_hz_full_WRL",    "_is_full_ALL",    "_bpp_full_ALL",
        "_hz_full_ALL"};
    // The "ALL" entries are the window record's sizes and full-screen mode.
    int* const all[7] = {&wins.windowed_dx, &wins.windowed_dy, &wins.full_dx, &wins.full_dy,
                         &wins.full_screen, &wins.full_depth, &wins.full_hz};
    // Slot numbers in names for each entry of all; for example, entry 4, full_screen, goes to slot
    // 18, "_is_full_ALL".
    static const int all_at[7] = {8, 9, 10, 11, 18, 19, 20};
    if (mode == 1) {
      // Only these seven slots are refreshed before a write; the other slots write whatever the
      // static array last held.
      for (int i = 0; i < 7; ++i) res[all_at[i]] = *all[i];
      mnw.prefs_found = 1;
    }
    for (int i = 0; i < 21; ++i) s.int_io(&res[i], names[i]);
    if (mode == 0)
      for (int i = 0; i < 7; ++i) *all[i] = res[all_at[i]];
    s.int_io(&reno.use_vsync1, "_use_vsync1");
    s.int_io(&reno.use_vsync2, "_use_vsync2");
    s.int_io(&reno.alias_req, "_alias_req");
    s.int_io(&mnw.lang, "_lang");
    s.int_io(&mnw.keylist_up, "_keylist_up");
    s.int_io(&mnw.prefs_found, "_prefs_found");
    // The written value says whether both console windows exist; it is reset to 0 afterwards, so a
    // value that was read never stays.
    cons.sec_mon_inuse = cons.windows[0] && cons.windows[1];
    s.int_io(&cons.sec_mon_inuse, "_sec_mon_inuse");
    cons.sec_mon_inuse = 0;
    // A window size nobody could use falls back to 1024 x 768, whatever the file said.
    if (wins.windowed_dx < 600 || wins.windowed_dx > 9999) wins.windowed_dx = 1024;
    if (wins.windowed_dy < 600 || wins.windowed_dy > 9999) wins.windowed_dy = 768;
  }
}

#include "UTL_cmdline.h"

#include <cctype>

#include "hl_types.h"

UTL_cmdline cmdline;

void UTL_cmdline::store(const std::string& key, const std::string& value) {
  if (opts_.count(key))
    xer << "WARNING: command line option " << key << "=" << value << "used twice." << "\n";
  opts_[key] = value;
  xer << "     '" << key;
  if (!value.empty()) xer << "'='" << value;
  xer << "'" << "\n";
}

void UTL_cmdline::add_item(const std::string& item) {
  size_t eq = item.find('=');
  if (eq == std::string::npos) store(item, "");
  else store(item.substr(0, eq), item.substr(eq + 1));
}

void UTL_cmdline::init_unix(int argc, const char** argv) {
  for (int i = 1; i < argc; ++i) add_item(argv[i]);
  init_common();
}

int UTL_cmdline::init_win(const char* line) {
  const char* p = line;
  while (p && *p) {
    while (*p && isspace((unsigned char)*p)) ++p;
    if (!*p) break;
    std::string key, value;
    while (*p && !isspace((unsigned char)*p) && *p != '=') key += *p++;
    if (*p == '=') {
      ++p;
      while (*p && !isspace((unsigned char)*p)) value += *p++;
    }
    if (!key.empty()) store(key, value);
  }
  return init_common();
}

int UTL_cmdline::has_option(const char* key) const { return opts_.count(key) ? 1 : 0; }

std::string UTL_cmdline::get_option(const char* key) const {
  auto it = opts_.find(key);
  return it == opts_.end() ? std::string() : it->second;
}

// The folder chooser: see PlatformUtils.h.
#include "PlatformUtils.h"

chooser_levels_t chooser_levels(const std::string& folder) {
  chooser_levels_t lv;
  lv.popup = "/";
  size_t start = 0;
  while (start < folder.size()) {
    size_t slash = folder.find('/', start);
    if (slash == std::string::npos) break;  // a last level without its "/" is no level
    std::string name = folder.substr(start, slash - start);
    for (char& c : name)
      if (c == '-') c = ' ';  // "-" separates the pop-up's items
    lv.names.push_back(name);
    lv.popup += name + "-";
    std::string slot = folder.substr(0, slash + 1);
    if ((int)lv.slots.size() < chooser_level_slots)
      lv.slots.push_back(slot);
    else
      lv.slots.back() = slot;
    start = slash + 1;
  }
  lv.popup.pop_back();
  return lv;
}

int chooser_current_level(const chooser_levels_t& levels, const std::string& folder) {
  for (int i = (int)levels.slots.size() - 1; i >= 0; --i)
    if (levels.slots[i] == folder) return i;
  return 0;
}

std::string chooser_result(const std::string& folder, const std::vector<std::string>& names,
                           const std::vector<int>& types, int selected) {
  size_t lead = folder.find_first_not_of('/');
  std::string r = lead == std::string::npos ? (folder.empty() ? "" : "/")
                  : lead > 1                ? folder.substr(lead - 1)
                                            : folder;
  if (selected >= 0 && selected < (int)names.size()) {
    r += names[selected];
    if (selected < (int)types.size() && types[selected] == 1) r += "/";
  }
  return r;
}

std::string chooser_new_folder_path(const std::string& folder, const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
    return "";
  return folder + name;
}

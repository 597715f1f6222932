// STAND-IN: the command registry's tree listing, replaced by the foundation issue (cmnd.cpp). It
// holds no commands.
#include "FILE_cmnd_standin.h"

cmnd_class cmnd;

void cmnd_class::get_cmds_in_path(const std::string&, std::vector<std::string>& out) const {
  out.clear();
}

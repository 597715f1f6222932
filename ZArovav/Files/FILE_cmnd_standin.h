#pragma once
// STAND-IN: the part of the command registry that folder listings of type 23 ask for; replaced by
// the foundation issue (cmnd.h).
#include <string>
#include <vector>

class cmnd_class {
 public:
  void get_cmds_in_path(const std::string& prefix, std::vector<std::string>& out) const;
};
extern cmnd_class cmnd;

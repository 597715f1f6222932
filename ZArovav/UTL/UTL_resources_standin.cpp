// STAND-IN: built-in resources, replaced by the files issue (UTL_resources).
#include "UTL_resources_standin.h"

#include <dlfcn.h>

int UTL_path_is_resource(std::string& path) {
  if (path.size() > 8 && path.compare(0, 9, "RESOURCE:") == 0) {
    path.erase(0, 9);
    return 1;
  }
  return 0;
}

char* UTL_resource_get_memory(const std::string& name, int& size) {
  std::string sym = name;
  for (char& c : sym)
    if (c == '.' || c == '-') c = '_';
  // A handle is opened on each call and closed once both symbols are found. The returned pointer
  // points into the program itself, which dlclose does not unload.
  void* self = dlopen(nullptr, RTLD_NOW);
  if (!self) return nullptr;
  char* b = static_cast<char*>(dlsym(self, ("_binary_" + sym + "_start").c_str()));
  char* e = static_cast<char*>(dlsym(self, ("_binary_" + sym + "_end").c_str()));
  dlclose(self);
  if (!b || !e) return nullptr;
  // The length is e - b narrowed to int, and size is written only when both symbols exist.
  size = static_cast<int>(e - b);
  return b;
}

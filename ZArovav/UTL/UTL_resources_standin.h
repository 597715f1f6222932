#pragma once
// STAND-IN: built-in resources, replaced by the files issue (UTL_resources).
#include <string>

// When path is longer than 8 characters and starts "RESOURCE:", strips the prefix in place and
// returns 1; otherwise 0 and the path is unchanged. Any thread.
int UTL_path_is_resource(std::string& path);
// First byte of the built-in file `name` and its length in `size`; null (size unchanged) when
// the program holds no such file. The memory lives for the whole run. Any thread.
char* UTL_resource_get_memory(const std::string& name, int& size);

// STAND-IN: declarations of the path rules, the error texts and the built-in resources, replaced
// by the files issue (its FILE_paths / FILE_errors / UTL_resources headers). Same names and
// signatures as theirs; delete this file and FILE_layer_standin.cpp when those land.
#pragma once
#include <string>

// Makes a path full (application folder in front of a relative one) and resolves each component
// without regard to case where the path does not exist as written. Any thread.
void set_path_to_full(std::string& path);
// The sentence for a file-layer result code; empty for 0, "Error code %d" for unknown codes.
std::string error_str(int code);
// Strips a leading "RESOURCE:" and answers 1, else 0 with the path unchanged.
int UTL_path_is_resource(std::string& path);
// The bytes of a built-in file, or null (size left unchanged) when there is none.
char* UTL_resource_get_memory(const std::string& name, int& size);

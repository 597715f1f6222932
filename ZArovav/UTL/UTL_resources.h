#pragma once
// Built-in resources: data files linked into the program as the exported symbols
// "_binary_<name>_start" / "_binary_<name>_end" ('.' and '-' of the name turned into '_').
// A path beginning "RESOURCE:" names one of them; readers take its bytes from memory.
// The memory is read-only, lives for the whole run and is never freed.
#include <cstdint>
#include <string>

// When the path is longer than 8 characters and begins "RESOURCE:" (case-sensitive), removes the
// prefix in place and returns 1; otherwise returns 0 and leaves the path alone. Any thread.
int UTL_path_is_resource(std::string& path);

// The first byte of the named resource (name without the prefix) with its length in `size`, or
// null when the program holds no such resource (size then unchanged). Any thread.
char* UTL_resource_get_memory(const std::string& name, int& size);
// The same with a 64-bit length.
char* UTL_resource_get_memory(const std::string& name, int64_t& size);

// Program self-check: with "--dump_resource=<name>" and "--dump_resource_out=<file>" on the
// command line, copies the named resource, read through a "RESOURCE:" view, to the file and
// returns 1 (0 written, else 1 as the process status in *status); without the option returns 0.
// Main thread, at start-up.
int UTL_resource_dump_option(int* status);

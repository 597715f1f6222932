#pragma once
// Names of GL enumerants for diagnostic logs.
#include <string>

// The enumerant's GL name, or "0x%08x" of its value when it is not one of the known names.
// Pure; any thread.
std::string OGL_get_token_name(unsigned int token);

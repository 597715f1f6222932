// STAND-IN: translation lookup, replaced by the translation issue. English only.
#include "UTL_translate_standin.h"

std::string UTL_translate_string(const std::string& english, int table) { return english; }

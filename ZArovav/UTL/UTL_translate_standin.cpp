// STAND-IN: translation lookup, replaced by the translations issue.
#include "UTL_translate_standin.h"

std::string UTL_translate_string(const std::string& english, int) { return english; }

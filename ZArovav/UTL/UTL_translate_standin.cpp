// STAND-IN: translation lookup, replaced by the translation issue. English only; inert once
// UTL_translate.h is in the tree.
#if !__has_include("UTL_translate.h")
#include "UTL_translate_standin.h"

std::string UTL_translate_string(const std::string& english, int table) { return english; }
#endif

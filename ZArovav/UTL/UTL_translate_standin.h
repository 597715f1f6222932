// STAND-IN: translation lookup, replaced by the translation issue (UTL_translate.h). Once that
// header is in the tree it is used instead and this file can go.
#pragma once
#if __has_include("UTL_translate.h")
#include "UTL_translate.h"
#else
#include <string>

// The text in the user's language; the text itself when no translation exists.
std::string UTL_translate_string(const std::string& english, int table = 0);
#endif

// STAND-IN: translation lookup, replaced by the translation issue.
#pragma once
#include <string>

// The text in the user's language; the text itself when no translation exists.
std::string UTL_translate_string(const std::string& english, int table = 0);

#pragma once
// STAND-IN: translation lookup, replaced by the translations issue.
#include <string>

// The text in the user's language; the text itself when none. Main thread.
std::string UTL_translate_string(const std::string& english, int table = 0);

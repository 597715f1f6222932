#pragma once
// STAND-IN: the widget-label splitter; replaced by the widget toolkit issue (butn).
#include <string>

// Splits a widget label into its text (before the last "|", or before "{" without a "|"),
// its right-hand text (between "|" and "{") and its tool-tip (after the last "{"); blanks next
// to "|" and "{" are dropped first. Any output may be null. Cannot fail; any thread.
void BTN_expand_label(std::string label, std::string* text, std::string* right, std::string* tip);

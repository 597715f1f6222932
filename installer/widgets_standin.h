#pragma once
// STAND-IN: the text field and the folder chooser that the destination step uses, until the
// text-field issue brings the real ones (BTN_enterstring, GetFilePathFromUser). A plain
// rectangle fed by the stand-in key words; main thread, GL current.
#include <string>

// A one-line text field with its left edge at x; the label stands right-aligned left of it.
// Returns 1 when the text was edited in this call.
int BTN_enterstring(float x, float y, std::string* text, int max_bytes, std::string label,
                    float width, int autofocus);
// The modal folder chooser: 1 with out_path = the chosen folder (ending in '/'), 0 when cancelled.
int GetFilePathFromUser(int kind, const std::string& prompt, const std::string& button, int flag,
                        const std::string& start_folder, std::string& out_path);

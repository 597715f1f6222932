#pragma once
// The installer's own preferences window (sub-window 2): the operating system whose files a
// download fetches, the per-file log switch and the HTTP proxy. Every widget edits its value in
// place (stg, http); the preferences file stores them at a normal quit. Main thread only.
#include <string>

// Opens the window and runs its frames until it is closed (its close boxes) or the program is
// asked to end. Returns at once when the window could not be made current.
void handle_prefs();

// The proxy port number for a port text: its value when that is 1 to 65535, else 0 (no port:
// 80). The text itself is kept as typed.
int prefs_port_number(const std::string& text);

// Test hook: when set, called once per pass of the window, after it drew and before the pass's
// frame runs.
extern void (*prefs_pass_hook)();

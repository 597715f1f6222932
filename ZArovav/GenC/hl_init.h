#pragma once
// Start-up of the framework: the log and its header, the command line, the thread layer, the X
// display, window and GL context, the capability probe, the start-up textures, the UI colours
// from the interface image, the language and the default key bindings.
#include <GL/glx.h>

#include <string>

// Brings the framework up, once, on the main thread, before the first frame. A failure that
// start-up cannot continue from ends the program through the alert box.
void MACIBM_init(int argc, const char* const* argv);
// Mode 1: *out = the program's executable path; mode 0: the folder holding it, ending in "/"
// ("./" when the link cannot be read or is too long, with a warning on standard output). Sets
// g_case_sensitive to 1. Main thread.
void MACIBM_set_app_path(std::string* out, int mode);
// The start-up panel with message and a progress bar (progress null: a counter), swapped at once;
// draws nothing before the first sub-window switch. Main thread.
void MACIBM_show_init(const std::string& message, float* progress);
// First call: opens the X display, input method and input context. 1 asks for the window state
// the desktop allows, 0 returns to the windowed state; records the desktop depth. Main thread.
void MACIBM_setres(int on);
// On a loader thread: makes `context` current on a 64 x 64 pbuffer (or the main window when the
// extension is missing). 1 when current, else 0.
int MACIBM_set_context_loader(GLXContext context);

// The log header (the log stream must be open). Split out so that tests can read it back.
void MACIBM_write_log_header();
// The log's file name: $HOME + "/Vantrel Installer Log.txt", or the bare name without HOME.
std::string MACIBM_log_path();
// The UI colours read from the decoded interface image (rows from the bottom). Main thread.
void MACIBM_colours_from_interface(const unsigned char* rgba, int width, int height);
// The fraction MACIBM_show_init shows: the given progress, else counter / 100 with the counter
// then raised; clamped to 0.02..1.
float MACIBM_show_init_fraction(float* progress);

#pragma once
// The screen as X11 and XRandR report it. The monitor argument is accepted; the default screen
// of cons.display is always used. Main thread.

int UTL_count_monitors();
// Each pointer may be null: x, y 0; width, height, depth of the default screen; hz untouched.
void UTL_get_monitor_res(int monitor, int* x, int* y, int* width, int* height, int* depth,
                         int* hz);
// Calls back once per XRandR size and rate (depth 32). Without XRandR: once, with the current
// screen size and rate 0.
void UTL_get_all_monitor_modes(int monitor, void (*callback)(int width, int height, int depth,
                                                             int hz));
// Records the desktop mode on the first call; the screen keeps its mode. Returns 1.
int UTL_set_monitor_res(int monitor, int width, int height, int depth, int hz);
// Asks for the recorded desktop mode again, when one was recorded.
void UTL_restore_monitor_res(int monitor);

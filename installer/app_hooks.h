#pragma once
// The application's hooks that the framework calls.

// One frame of the application's screen; called by the frame pump while no modal sub-window is
// current. Main thread.
void APP_update();
// Application keyboard hook; empty.
void function_key(int key);
// Application menu hook; empty.
void APP_handlemenu(int item);

#pragma once
// STAND-IN: the focus ring's two calls that the shell makes, replaced by the keys issue (focus
// ring and key routing). No widget takes the keyboard focus yet. Main thread.

// Starts a frame's focus ring (the focused widget stays).
void BTN_begin_focus_ring();
// Drops the keyboard focus.
void BTN_unfocus_any();

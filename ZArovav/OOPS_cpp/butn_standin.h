// STAND-IN: the widgets the application shell draws with, replaced by the widget-toolkit issue.
// Plain rectangles in palette colours and a clickable push button with its label; positions are
// UI units relative to the current sub-window. Main thread, GL context current.
#pragma once
#include <string>

// The whole current sub-window's background titled with stls.str5 (framed 1: with close boxes
// outside sub-windows 0 and 994..999); inner 24 draws nothing more.
void BTN_fillwin(int framed, int inner);
// A titled panel; negative left, bottom, width, height take the defaults 10, 10, window width -
// 10 - left, window height - 28 - bottom - top gap. Writes left + 10 and bottom + 10 to the outputs.
void BTN_subwin(float top_gap, int style, float left, float bottom, float width, float height,
                std::string title, float* x_out, float* y_out);
// A horizontal strip centred at (x, y).
void BTN_frame1(int style, float x, float y, float width, int colour);
// A framed panel with its title centred at the top.
void BTN_frame2(int style, float left, float bottom, float width, float height, std::string title,
                float opacity);
// A push button 20 units high centred at (x, y); width <= 0: the label's width + 21. Returns 1
// when this frame's press lies in it.
int BTN_action(float x, float y, float width, int lit, int press_mode, std::string label,
               std::string key_hint);
// A radio button: shows as chosen when *bound == value; a press stores value there.
void BTN_is_int(float x, float y, int* bound, int value, std::string label);
// Draws the two close boxes at the top corners of the current sub-window (1: pressed look);
// returns 1 when this frame's press lies in either.
int BTN_zap_boxes(int look);
// The close-box geometry, the one place that owns it: 1 when (x, y), sub-window relative, lies in
// the left box, 2 in the right box, else 0 (edges included). Any thread.
int BTN_zap_box_hit(float x, float y, float win_dx, float win_dy);

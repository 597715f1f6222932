#pragma once
// The alert's box, the framework's shutdown and their neighbours. The alert itself is
// __MACIBM_alert (hl_alert.h); it draws through the box here once GL is up.
#include <string>
#include <vector>

// Loads the translation table of mnw.lang (clears it for English). Main thread.
void MACIBM_setupforlang();
// Opens an http or https address in the desktop's browser (xdg-open from PATH, no shell);
// anything else is refused with a log line. Returns as soon as the opener runs, never waiting
// for it or the browser: 1 when it was started, else 0. Main thread.
int go_to_URL(std::string url);
// The "save changes" prompt in sub-window 995: 1 Save, 2 Don't Save, 3 Cancel (or the
// sub-window was left, or the window was asked to close: app_done). Main thread, GL up.
int MACIBM_nuke_alert(std::string name, int cancel);
// Does nothing.
void IBM_turnoff();

// The modal box of an alert (installed as the alert's draw_box hook): runs frames until it is
// dismissed, or ends as if dismissed once the window is asked to close (app_done). Main thread,
// GL up.
void MACIBM_alert_box(int return_win, const std::string& l1, const std::string& l2,
                      const std::string& l3, const std::string& l4, int type,
                      const std::string& source_line);
// One row of an alert's text: its baseline in the box (UI units, y up) and its bytes.
struct alert_row {
  float y;
  std::string text;
};
// Texts laid out top-down in rows `step` units apart, each wrapped to `wrap`: text i starts at
// places[i] unless the rows above push it down (half a step lies between two texts), and no
// baseline lies below `lowest`. When the texts need more rows than that, the longest give up
// their middle rows, marked with "...", keeping their first and their last row (where a long
// path ends). Empty texts take no room. Main thread (it measures with the regular font).
std::vector<alert_row> alert_layout_rows(const std::vector<std::string>& texts,
                                         const std::vector<float>& places, float step,
                                         float lowest, float wrap);
// The rows of an alert's four lines (and, for quit and crash alerts, the source line) in a box
// `width` wide: each line wrapped to 0.9 x width, at its usual place (215, 175, 135, 95; the
// source line 55) unless the rows above push it down, rows 13 units apart so they never touch,
// and nothing below the top of the button's band (y 35). When the texts need more rows than the
// box holds, the longest give up their middle rows, marked with "..." (the whole text is in the
// log). Empty lines take no room. Main thread (it measures with the regular font).
std::vector<alert_row> MACIBM_alert_rows(int type, const std::string& l1, const std::string& l2,
                                         const std::string& l3, const std::string& l4,
                                         const std::string& source_line, float width);
// Draws one pass of the alert box; returns 1 when its button was clicked in this frame.
int MACIBM_alert_box_pass(int type, const std::string& l1, const std::string& l2,
                          const std::string& l3, const std::string& l4,
                          const std::string& source_line);
// 1 when a box of this type ends: its button was clicked, Return was hit, or Escape for every
// type but the language chooser.
int MACIBM_alert_box_dismissed(int type, int clicked, int return_hit, int escape_hit);

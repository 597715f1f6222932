#pragma once
// The alert's box, the framework's shutdown and their neighbours. The alert itself is
// __MACIBM_alert (hl_alert.h); it draws through the box here once GL is up.
#include <string>

// Loads the translation table of mnw.lang (clears it for English). Main thread.
void MACIBM_setupforlang();
// Opens an http or https address in the desktop's browser (xdg-open, no shell); anything else
// is refused with a log line. Returns 1 when the browser was started, else 0. Main thread.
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
// Draws one pass of the alert box; returns 1 when its button was clicked in this frame.
int MACIBM_alert_box_pass(int type, const std::string& l1, const std::string& l2,
                          const std::string& l3, const std::string& l4,
                          const std::string& source_line);
// 1 when a box of this type ends: its button was clicked, Return was hit, or Escape for every
// type but the language chooser.
int MACIBM_alert_box_dismissed(int type, int clicked, int return_hit, int escape_hit);

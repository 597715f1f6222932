// The preferences window: one nested frame loop in sub-window 2.
#include "prefs_window.h"

#include "OGL_draw.h"
#include "UTL_translate.h"
#include "butn.h"
#include "butn_text.h"
#include "hl_event.h"
#include "hl_types.h"
#include "http.h"
#include "utils.h"
#include "wins.h"

void (*prefs_pass_hook)() = nullptr;

int prefs_port_number(const std::string& text) {
  if (text.empty()) return 0;
  int v = str_to_int(text);
  return v >= 1 && v <= 65535 ? v : 0;
}

// One pass: the whole window, every widget bound to the value it edits.
static void prefs_draw() {
  OGL_plot_back_col();
  BTN_fillwin(1, 24);
  BTN_subwin(0, 16, 10, 10, wins.swin_dx - 20, 70,
             UTL_translate_string("Proxy (if you are behind a firewall with a Proxy)"), nullptr,
             nullptr);
  BTN_subwin(0, 16, 10, 90, wins.swin_dx - 20, -1, UTL_translate_string("General Preferences"),
             nullptr, nullptr);

  // The pop-up shows systems 1 to 3 as items 0 to 2. Only a pick stores: "all platforms" (0),
  // which the window cannot offer, stays until the user chooses a system.
  int item = stg.target_os - 1;
  if (BTN_textlist(250, 300, &item, UTL_translate_string("Macintosh-Windows-Linux"),
                   UTL_translate_string("Operating System to download Vantrel for:|(Install and "
                                        "copy the entire Vantrel folder to another computer if "
                                        "you like)"),
                   '-'))
    stg.target_os = item + 1;

  BTN_bool(140, 250, &stg.log_actions,
           UTL_translate_string("|Log installer actions. Turn this on to output the installer "
                                "file downloads and stuff to the file log.txt."),
           0);

  BTN_enterstring(85, 40, &http.proxy_host, 65, UTL_translate_string("-proxy host"), 455, 1);
  BTN_enterstring(85, 20, &http.proxy_port, 65, UTL_translate_string("-proxy port"), 455, 1);
  http.proxy_port_int = prefs_port_number(http.proxy_port);
}

void handle_prefs() {
  wins.start_win(2);
  if (wins.cur_win != 2) return;
  // The close boxes switch back to sub-window 0 inside the frame pump; a request to end the
  // program closes the window as they would.
  while (wins.cur_win == 2) {
    if (app_done) {
      wins.start_win(0);
      break;
    }
    prefs_draw();
    if (prefs_pass_hook) prefs_pass_hook();
    MACIBM_event_proc();
  }
}

// STAND-IN: the shutdown of the framework before the window layer exists. It closes the log;
// the application-shell issue replaces it with the full shutdown (preferences, threads, window).
#include "hl_alert.h"
#include "hl_alert_hooks.h"
#include "hl_thread.h"
#include "hl_types.h"

alert_hooks_t alert_hooks;

void MACIBM_finishup(int save) {
  if (save) THREAD_shutdown();
  xer.close();
}

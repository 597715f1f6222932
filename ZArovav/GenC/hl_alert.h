#pragma once
// The one way the system reports a problem to the user. Callers translate the four lines first
// and pass "-" or "" for lines they do not need.
#include <string>

enum alert_type { t_language = 0, t_notice = 1, t_quit = 2, t_crash = 3 };

// Any thread. On a worker thread the alert travels to the main thread as an error record
// (types 2 and 3 then end the calling thread). Types 2 and 3 never return.
void __MACIBM_alert(int return_win, const std::string& l1, const std::string& l2,
                    const std::string& l3, const std::string& l4, int type, const char* file,
                    int line);

#define MACIBM_alert(win, l1, l2, l3, l4, type) \
  __MACIBM_alert((win), (l1), (l2), (l3), (l4), (type), __FILE__, __LINE__)

// Shutdown of the framework: save is 1 for a normal end (preferences and keys written unless
// under "--fps_test"/"--qa_script"), 0 from a quit or crash alert. Either way the pools are
// stopped (THREAD_shutdown) and the windows and the log closed. Does not end the process.
// Main thread.
void MACIBM_finishup(int save);

// Test hook: 1 while an alert is being handled on the main thread.
int MACIBM_in_alert();

#pragma once
// Hooks through which the alert reaches layers that come up after it: the thread layer (to hand
// a worker's alert to the main thread) and the GL shell (to draw the box). Unset hooks mean
// "not available": the alert then takes its text path on the calling thread.
#include <string>

struct alert_hooks_t {
  // Returns true when the alert was handed to the main thread (the caller is a worker).
  bool (*send_to_main_thread)(const std::string&, const std::string&, const std::string&,
                              const std::string&, int type, const char* file, int line) = nullptr;
  // Draws the modal box until it is dismissed.
  void (*draw_box)(int return_win, const std::string&, const std::string&, const std::string&,
                   const std::string&, int type, const std::string& source_line) = nullptr;
};
extern alert_hooks_t alert_hooks;

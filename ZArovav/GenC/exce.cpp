/*
 * Keeps one alert's four lines, file pointer, line and severity as a copyable value: the copy
 * constructor and assignment copy each field, so copies share the same file text. Report sends a
 * record one of two ways. On the main thread, or before the thread layer is up, it goes to the
 * alert call. On any other thread it is logged, app_done is set, MACIBM_finishup runs and the
 * process exits with status 0.
 */
#include "exce.h"

#include <cstdlib>
#include <utility>

#include "hl_alert.h"
#include "hl_thread.h"
#include "hl_types.h"

exce_class::exce_class() : file("no exception"), line(0), severity(3) {}

exce_class::exce_class(std::string l1, std::string l2, std::string l3, std::string l4,
                       const char* f, int ln, int sev)
    : line1(std::move(l1)),
      line2(std::move(l2)),
      line3(std::move(l3)),
      line4(std::move(l4)),
      file(f ? f : "no exception"),
      line(ln),
      severity(sev) {}

exce_class::exce_class(const exce_class& o)
    : line1(o.line1),
      line2(o.line2),
      line3(o.line3),
      line4(o.line4),
      file(o.file),
      line(o.line),
      severity(o.severity) {}

exce_class& exce_class::operator=(const exce_class& o) {
  file = o.file;
  line = o.line;
  severity = o.severity;
  line1 = o.line1;
  line2 = o.line2;
  line3 = o.line3;
  line4 = o.line4;
  return *this;
}

exce_class::~exce_class() {}

void exce_class::MakeFatal() { severity = 3; }

// Only severity 0 is logged as "non-fatal"; every other value, including 1 (notice), is logged as
// "fatal".
void exce_class::LogAndContinue() {
  xer << "Logging " << (severity == 0 ? "non-fatal" : "fatal")
      << " Exception thrown from file: " << file << ", line " << line << ".\n";
  xer << line1 << "\n" << line2 << "\n" << line3 << "\n" << line4 << "\n";
  xer.flush();
}

void exce_class::Report() {
  if (!THREAD_is_inited() || THREAD_is_main_thread()) {
    // The record's own source line, not this one.
    __MACIBM_alert(0, line1, line2, line3, line4, severity, file, line);
    return;
  }
  // A worker thread may not show the alert, so whatever the severity, even a notice, this path
  // ends the process.
  xer << "EXCEPTION REPORTED FROM THREAD!!  File: " << file << ", line " << line << ".\n";
  xer << line1 << "\n" << line2 << "\n" << line3 << "\n" << line4 << "\n";
  xer.flush();
  app_done = 1;
  MACIBM_finishup(1);
  exit(0);
}

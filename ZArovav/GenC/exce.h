#pragma once
// An alert turned into a value: the four lines, source file, line and type of one alert call,
// so that an alert raised on a thread that may not draw can travel to the main thread. Records
// are passed by value and through the thread layer's queues; nothing throws one.
#include <string>

class exce_class {
 public:
  // Four empty lines, file "no exception", line 0, severity 3.
  exce_class();
  // file must point to text that lives for the whole run (the alert macro's __FILE__ or a
  // literal); the record keeps the pointer, never a copy.
  exce_class(std::string l1, std::string l2, std::string l3, std::string l4, const char* file,
             int line, int severity);
  exce_class(const exce_class& other);
  exce_class& operator=(const exce_class& other);
  virtual ~exce_class();

  // Severity 3. The thread layer's launch wrapper marks escaped records with it.
  void MakeFatal();
  // Writes the record to the log and returns. Any thread.
  void LogAndContinue();
  // Shows the record: on the main thread (or before the thread layer is up) as an alert of its
  // severity, which ends the program for 2 and 3; on any other thread it logs the record, shuts
  // down and ends the process.
  void Report();

  std::string line1, line2, line3, line4;
  const char* file;
  int line;
  int severity;  // alert type: 1 notice, 2 quit, 3 crash; 0 only logged as non-fatal
};

#pragma once
// The log stream type of `xer`. Worker threads and the main thread write it at once, so each
// thread gathers its text privately and whole lines are written under one lock: lines from
// different threads never interleave. Text without a line end stays with its thread until the
// line is finished (or flush() is called). Writing to a closed log discards the text.
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

class UTL_log_stream {
 public:
  UTL_log_stream() = default;
  ~UTL_log_stream();
  UTL_log_stream(const UTL_log_stream&) = delete;
  UTL_log_stream& operator=(const UTL_log_stream&) = delete;

  // Opens (truncating unless mode says otherwise). Main thread.
  void open(const std::string& path, std::ios::openmode mode = std::ios::out | std::ios::trunc);
  // Writes any unfinished text of the calling thread, then closes. A failed close sets fail().
  void close();
  bool is_open() const;
  bool fail() const;
  // Writes the calling thread's unfinished text as it stands and flushes the file.
  UTL_log_stream& flush();

  template <class T>
  UTL_log_stream& operator<<(const T& v) {
    std::ostringstream& b = buffer();
    b << v;
    emit_lines(b, false);
    return *this;
  }
  UTL_log_stream& operator<<(std::ostream& (*manip)(std::ostream&));
  UTL_log_stream& operator<<(std::ios_base& (*manip)(std::ios_base&));

 private:
  std::ostringstream& buffer();
  void emit_lines(std::ostringstream& b, bool all);
  mutable std::mutex mu_;
  std::ofstream file_;
  bool failed_ = false;
};

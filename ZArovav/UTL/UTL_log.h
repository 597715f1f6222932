#pragma once
// The log stream type of `xer`. Worker threads and the main thread write it at once, so each
// thread gathers its text privately and whole lines are written under one lock: lines from
// different threads never interleave. Text without a line end stays with its thread until the
// line is finished (or flush() is called). Writing to a closed log discards the text.
//
// Numbers are written in one format on every thread: a floating-point manipulator (std::fixed,
// std::scientific, std::defaultfloat) given on any thread becomes the stream's format, and each
// thread's text takes it at the start of every line.
#include <ios>
#include <mutex>
#include <sstream>
#include <string>

// Outside text (option values, paths, names from archives and discs) as it goes into the log:
// control characters and DEL become "\xNN", so a line feed inside cannot forge a log line. Any
// thread.
std::string UTL_log_text(const std::string& text);

class UTL_log_stream {
 public:
  UTL_log_stream() = default;
  ~UTL_log_stream();
  UTL_log_stream(const UTL_log_stream&) = delete;
  UTL_log_stream& operator=(const UTL_log_stream&) = delete;

  // Opens (truncating unless mode has std::ios::app) without following a symbolic link at the
  // path: a planted link fails the open (the log then stays closed) instead of redirecting it.
  // 0, or the errno why the file could not be opened. Main thread.
  int open(const std::string& path, std::ios::openmode mode = std::ios::out | std::ios::trunc);
  // Writes any unfinished text of the calling thread, then closes. A failed close sets fail().
  void close();
  bool is_open() const;
  bool fail() const;
  // Writes the calling thread's unfinished text as it stands.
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
  int fd_ = -1;
  bool failed_ = false;
  // The stream's floating-point format (std::ios::floatfield bits), shared by every thread.
  std::ios::fmtflags float_format_ = std::ios::fmtflags();
};

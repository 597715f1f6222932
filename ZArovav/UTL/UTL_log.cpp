#include "UTL_log.h"

#include <map>

// One pending-text buffer per thread and stream.
std::ostringstream& UTL_log_stream::buffer() {
  thread_local std::map<const UTL_log_stream*, std::ostringstream> buffers;
  return buffers[this];
}

UTL_log_stream::~UTL_log_stream() {
  std::lock_guard<std::mutex> lock(mu_);
  if (file_.is_open()) file_.close();
}

void UTL_log_stream::open(const std::string& path, std::ios::openmode mode) {
  std::lock_guard<std::mutex> lock(mu_);
  if (file_.is_open()) file_.close();
  file_.clear();
  failed_ = false;
  file_.open(path, mode | std::ios::out);
  if (!file_.is_open()) failed_ = true;
}

void UTL_log_stream::close() {
  emit_lines(buffer(), true);
  std::lock_guard<std::mutex> lock(mu_);
  if (!file_.is_open()) return;
  file_.close();
  if (file_.fail()) failed_ = true;
}

bool UTL_log_stream::is_open() const {
  std::lock_guard<std::mutex> lock(mu_);
  return file_.is_open();
}

bool UTL_log_stream::fail() const {
  std::lock_guard<std::mutex> lock(mu_);
  return failed_ || file_.fail();
}

UTL_log_stream& UTL_log_stream::flush() {
  emit_lines(buffer(), true);
  std::lock_guard<std::mutex> lock(mu_);
  if (file_.is_open()) file_.flush();
  return *this;
}

UTL_log_stream& UTL_log_stream::operator<<(std::ostream& (*manip)(std::ostream&)) {
  std::ostringstream& b = buffer();
  b << manip;
  // std::flush and std::endl both ask for the text to reach the file now.
  emit_lines(b, manip == static_cast<std::ostream& (*)(std::ostream&)>(std::flush));
  if (manip == static_cast<std::ostream& (*)(std::ostream&)>(std::endl) ||
      manip == static_cast<std::ostream& (*)(std::ostream&)>(std::flush)) {
    std::lock_guard<std::mutex> lock(mu_);
    if (file_.is_open()) file_.flush();
  }
  return *this;
}

UTL_log_stream& UTL_log_stream::operator<<(std::ios_base& (*manip)(std::ios_base&)) {
  buffer() << manip;
  return *this;
}

void UTL_log_stream::emit_lines(std::ostringstream& b, bool all) {
  std::string s = b.str();
  if (s.empty()) return;
  size_t cut = all ? s.size() : s.rfind('\n');
  if (cut == std::string::npos) return;
  if (!all) cut += 1;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (file_.is_open()) {
      file_.write(s.data(), (std::streamsize)cut);
      // Keep the log whole when the program dies right after this line.
      file_.flush();
    }
  }
  b.str(s.substr(cut));
  b.seekp(0, std::ios::end);
}

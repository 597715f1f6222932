#include "UTL_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

std::string UTL_log_text(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02x", c);
      out += b;
    } else {
      out += (char)c;
    }
  }
  return out;
}

namespace {
using log_buffers = std::map<const UTL_log_stream*, std::ostringstream>;
// Set once a thread's buffers are destroyed. Lines can still come after that: clean-up run at
// exit (the temporary folder's removal) or a thread-local object's destructor may log.
thread_local bool log_buffers_gone = false;
struct log_buffers_holder {
  log_buffers buffers;
  ~log_buffers_holder() { log_buffers_gone = true; }
};

// A thread's last lines, written once its own buffers are gone, go through buffers that are
// never destroyed, one per thread and stream; such lines come only at a thread's or the
// program's end, so there are few. Map nodes never move, so a thread uses its own unlocked.
std::ostringstream& late_buffer(const UTL_log_stream* stream) {
  static auto* mu = new std::mutex;
  static auto* late = new std::map<std::pair<std::thread::id, const UTL_log_stream*>,
                                   std::ostringstream>;
  std::lock_guard<std::mutex> lock(*mu);
  return (*late)[{std::this_thread::get_id(), stream}];
}
}  // namespace

// One pending-text buffer per thread and stream.
std::ostringstream& UTL_log_stream::buffer() {
  thread_local log_buffers_holder holder;
  std::ostringstream& b = log_buffers_gone ? late_buffer(this) : holder.buffers[this];
  // At the start of a line the thread takes the stream's number format.
  if (b.tellp() <= 0) {
    std::lock_guard<std::mutex> lock(mu_);
    b.setf(float_format_, std::ios::floatfield);
  }
  return b;
}

UTL_log_stream::~UTL_log_stream() {
  std::lock_guard<std::mutex> lock(mu_);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int UTL_log_stream::open(const std::string& path, std::ios::openmode mode) {
  std::lock_guard<std::mutex> lock(mu_);
  if (fd_ >= 0) ::close(fd_);
  failed_ = false;
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
  flags |= (mode & std::ios::app) ? O_APPEND : O_TRUNC;
  do {
    fd_ = ::open(path.c_str(), flags, 0644);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ >= 0) return 0;
  failed_ = true;
  return errno;
}

void UTL_log_stream::close() {
  emit_lines(buffer(), true);
  std::lock_guard<std::mutex> lock(mu_);
  if (fd_ < 0) return;
  if (::close(fd_) != 0) failed_ = true;
  fd_ = -1;
}

bool UTL_log_stream::is_open() const {
  std::lock_guard<std::mutex> lock(mu_);
  return fd_ >= 0;
}

bool UTL_log_stream::fail() const {
  std::lock_guard<std::mutex> lock(mu_);
  return failed_;
}

UTL_log_stream& UTL_log_stream::flush() {
  emit_lines(buffer(), true);
  return *this;
}

UTL_log_stream& UTL_log_stream::operator<<(std::ostream& (*manip)(std::ostream&)) {
  std::ostringstream& b = buffer();
  b << manip;
  // std::flush and std::endl both ask for the text to reach the file now.
  emit_lines(b, manip == static_cast<std::ostream& (*)(std::ostream&)>(std::flush));
  return *this;
}

UTL_log_stream& UTL_log_stream::operator<<(std::ios_base& (*manip)(std::ios_base&)) {
  std::ostringstream& b = buffer();
  std::ios::fmtflags before = b.flags() & std::ios::floatfield;
  b << manip;
  std::ios::fmtflags after = b.flags() & std::ios::floatfield;
  if (after != before) {
    std::lock_guard<std::mutex> lock(mu_);
    float_format_ = after;
  }
  return *this;
}

void UTL_log_stream::emit_lines(std::ostringstream& b, bool all) {
  std::string s = b.str();
  if (s.empty()) return;
  size_t cut = all ? s.size() : s.rfind('\n');
  if (cut == std::string::npos) return;
  if (!all) cut += 1;
  {
    // Each piece goes out with one write of its own (no user-space buffer), so the log is whole
    // when the program dies right after a line.
    std::lock_guard<std::mutex> lock(mu_);
    const char* p = s.data();
    size_t n = cut;
    while (fd_ >= 0 && n > 0) {
      ssize_t w = ::write(fd_, p, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        failed_ = true;
        break;
      }
      p += w;
      n -= (size_t)w;
    }
  }
  b.str(s.substr(cut));
  b.seekp(0, std::ios::end);
}

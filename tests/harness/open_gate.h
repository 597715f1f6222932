#pragma once
// Holds the opening of one file until the test lets it go: a fanotify permission mark on the
// file's inode. A program that opens the file waits inside that open() until release(), so a test
// can stop a worker at an exact point of its work (and act while it waits) without any timing.
// Permission marks need CAP_SYS_ADMIN in the initial user namespace (a real root); available()
// says whether the kernel granted one, and reason() why not.
#include <fcntl.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

class open_gate {
 public:
  // folder: path is a folder, and the opens of the folder itself are held.
  explicit open_gate(const std::string& path, bool folder = false) {
    fd_ = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY | O_LARGEFILE);
    if (fd_ < 0) {
      reason_ = std::string("fanotify_init: ") + strerror(errno);
      return;
    }
    if (fanotify_mark(fd_, FAN_MARK_ADD, FAN_OPEN_PERM | (folder ? FAN_ONDIR : 0), AT_FDCWD,
                      path.c_str()) != 0) {
      reason_ = std::string("fanotify_mark: ") + strerror(errno);
      close(fd_);
      fd_ = -1;
    }
  }
  ~open_gate() { release(); }
  open_gate(const open_gate&) = delete;
  open_gate& operator=(const open_gate&) = delete;

  bool available() const { return fd_ >= 0; }
  const std::string& reason() const { return reason_; }

  // Waits until an open of the file is being held (bounded: looks of 50 ms). Further opens
  // that come meanwhile are held too, until release().
  bool wait_held(int looks = 6000) {
    for (int i = 0; i < looks && fd_ >= 0 && !held_; ++i) {
      alignas(fanotify_event_metadata) char buf[4096];
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) {
        usleep(50000);
        continue;
      }
      const fanotify_event_metadata* m = reinterpret_cast<const fanotify_event_metadata*>(buf);
      for (; FAN_EVENT_OK(m, n); m = FAN_EVENT_NEXT(m, n)) {
        if (m->fd >= 0) pending_fds_.push_back(m->fd);
        held_ = true;
      }
    }
    return held_;
  }

  // Lets every held open go, and every later one (the mark goes with the descriptor).
  void release() {
    if (fd_ < 0) return;
    for (int efd : pending_fds_) {
      fanotify_response r = {efd, FAN_ALLOW};
      ssize_t w = write(fd_, &r, sizeof r);
      (void)w;
      close(efd);
    }
    pending_fds_.clear();
    close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  bool held_ = false;
  std::vector<int> pending_fds_;
  std::string reason_;
};

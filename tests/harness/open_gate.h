#pragma once
// Holds the opening of one file until the test lets it go: a fanotify permission mark on the
// file's inode. A program that opens the file waits inside that open() until release(), so a test
// can stop a worker at an exact point of its work (and act while it waits) without any timing.
// Permission marks need CAP_SYS_ADMIN in the initial user namespace (a real root); available()
// says whether the kernel granted one, and reason() why not.
#include <fcntl.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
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

// Holds the openings, by any program, of the files in one folder whose names begin with one of
// `starts`, until release(); every other opening in the folder goes on at once (a thread of the
// gate's own answers it). For holding a step at its making of a new file whose full name is not
// known beforehand, such as a temporary file. Needs what open_gate needs.
class folder_open_gate {
 public:
  folder_open_gate(const std::string& folder, std::vector<std::string> starts)
      : starts_(std::move(starts)) {
    fd_ = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY | O_LARGEFILE);
    if (fd_ < 0) {
      reason_ = std::string("fanotify_init: ") + strerror(errno);
      return;
    }
    if (fanotify_mark(fd_, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD,
                      folder.c_str()) != 0) {
      reason_ = std::string("fanotify_mark: ") + strerror(errno);
      close(fd_);
      fd_ = -1;
      return;
    }
    thread_ = std::thread([this] { answer(); });
  }
  ~folder_open_gate() { release(); }
  folder_open_gate(const folder_open_gate&) = delete;
  folder_open_gate& operator=(const folder_open_gate&) = delete;

  bool available() const { return fd_ >= 0; }
  const std::string& reason() const { return reason_; }
  // True once an opening of such a file is being held.
  bool held() const { return held_; }

  // Lets every held opening go, and every later one.
  void release() {
    if (fd_ < 0) return;
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (int efd : pending_fds_) allow(efd);
    pending_fds_.clear();
    close(fd_);
    fd_ = -1;
  }

 private:
  void allow(int efd) {
    fanotify_response r = {efd, FAN_ALLOW};
    ssize_t w = write(fd_, &r, sizeof r);
    (void)w;
    close(efd);
  }
  void answer() {
    while (!stop_) {
      alignas(fanotify_event_metadata) char buf[4096];
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) {
        usleep(20000);
        continue;
      }
      const fanotify_event_metadata* m = reinterpret_cast<const fanotify_event_metadata*>(buf);
      for (; FAN_EVENT_OK(m, n); m = FAN_EVENT_NEXT(m, n)) {
        if (m->fd < 0) continue;
        char link[64], target[4096];
        snprintf(link, sizeof link, "/proc/self/fd/%d", m->fd);
        ssize_t len = readlink(link, target, sizeof target - 1);
        std::string name = len > 0 ? std::string(target, (size_t)len) : std::string();
        name = name.substr(name.rfind('/') + 1);
        bool hold = false;
        for (const std::string& s : starts_) hold = hold || name.compare(0, s.size(), s) == 0;
        if (hold) {
          pending_fds_.push_back(m->fd);
          held_ = true;
        } else {
          allow(m->fd);
        }
      }
    }
  }

  int fd_ = -1;
  std::vector<std::string> starts_;
  std::vector<int> pending_fds_;  // the thread's until it is joined
  std::atomic<bool> held_{false}, stop_{false};
  std::thread thread_;
  std::string reason_;
};

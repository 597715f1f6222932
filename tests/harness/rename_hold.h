#pragma once
// Runs work in a child process whose renames (rename, renameat, renameat2) are held until the
// test lets them go: a seccomp filter with a user-notification listener, installed by the child
// itself before the work, whose listener the test receives over a socket. The test sees the
// child stop at the exact call, acts while it waits there, then lets the call go on unchanged
// (SECCOMP_USER_NOTIF_FLAG_CONTINUE), with no timing. Needs Linux 5.5; available() says whether
// the kernel gave the listener, and reason() why not.
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <stddef.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

class rename_hold {
 public:
  // Forks; the child installs the filter, hands its listener over, runs work and exits with its
  // result (an exit status, 0..255).
  explicit rename_hold(const std::function<int()>& work) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
      reason_ = std::string("socketpair: ") + strerror(errno);
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      close(sv[0]);
      int listener = install();
      send_fd(sv[1], listener);
      if (listener < 0) _exit(125);
      close(listener);
      close(sv[1]);
      _exit(work() & 0xff);
    }
    close(sv[1]);
    if (pid_ > 0) listener_ = receive_fd(sv[0]);
    close(sv[0]);
    if (listener_ < 0) reason_ = "the kernel gave no seccomp listener";
  }
  ~rename_hold() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (listener_ >= 0) close(listener_);
  }
  rename_hold(const rename_hold&) = delete;
  rename_hold& operator=(const rename_hold&) = delete;

  bool available() const { return listener_ >= 0; }
  const std::string& reason() const { return reason_; }

  // Waits until the child is held in a rename (true), or has ended without one (false).
  // Bounded: looks of 50 ms.
  bool wait_held(int looks = 6000) {
    for (int i = 0; i < looks && listener_ >= 0 && !held_; ++i) {
      if (take_one()) return true;
      if (ended()) return false;
    }
    return held_;
  }

  // Lets the held rename go on, and every later one, until the child ends; its exit status (-1
  // when it did not end in time).
  int finish(int looks = 6000) {
    if (held_) answer(held_id_);
    held_ = false;
    for (int i = 0; i < looks && pid_ > 0; ++i) {
      if (take_one()) {
        answer(held_id_);
        held_ = false;
      }
      ended();
    }
    return pid_ > 0 ? -1 : status_;
  }

 private:
  static int install() {
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -1;
    struct sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_rename, 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat2, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
    };
    struct sock_fprog prog = {(unsigned short)(sizeof code / sizeof code[0]), code};
    return (int)syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER,
                        &prog);
  }
  static void send_fd(int sock, int fd) {
    char byte = fd >= 0 ? 'y' : 'n';
    struct iovec io = {&byte, 1};
    alignas(struct cmsghdr) char buf[CMSG_SPACE(sizeof(int))] = {};
    struct msghdr m = {};
    m.msg_iov = &io;
    m.msg_iovlen = 1;
    if (fd >= 0) {
      m.msg_control = buf;
      m.msg_controllen = sizeof buf;
      struct cmsghdr* c = CMSG_FIRSTHDR(&m);
      c->cmsg_level = SOL_SOCKET;
      c->cmsg_type = SCM_RIGHTS;
      c->cmsg_len = CMSG_LEN(sizeof(int));
      memcpy(CMSG_DATA(c), &fd, sizeof fd);
    }
    ssize_t n = sendmsg(sock, &m, 0);
    (void)n;
  }
  static int receive_fd(int sock) {
    char byte = 0;
    struct iovec io = {&byte, 1};
    alignas(struct cmsghdr) char buf[CMSG_SPACE(sizeof(int))] = {};
    struct msghdr m = {};
    m.msg_iov = &io;
    m.msg_iovlen = 1;
    m.msg_control = buf;
    m.msg_controllen = sizeof buf;
    if (recvmsg(sock, &m, MSG_CMSG_CLOEXEC) != 1 || byte != 'y') return -1;
    struct cmsghdr* c = CMSG_FIRSTHDR(&m);
    if (!c || c->cmsg_type != SCM_RIGHTS) return -1;
    int fd;
    memcpy(&fd, CMSG_DATA(c), sizeof fd);
    return fd;
  }
  // Takes one held call when one comes within 50 ms. Once the child has let its filter go (it is
  // ending) the listener reports a hang-up at once: the look still takes its 50 ms, or a bound of
  // looks would run out within microseconds, before the ending child can be waited for.
  bool take_one() {
    struct pollfd p = {listener_, POLLIN, 0};
    int ready = poll(&p, 1, 50);
    if (ready > 0 && !(p.revents & POLLIN)) usleep(50 * 1000);
    if (ready <= 0 || !(p.revents & POLLIN)) return false;
    struct seccomp_notif n;
    memset(&n, 0, sizeof n);
    if (ioctl(listener_, SECCOMP_IOCTL_NOTIF_RECV, &n) != 0) return false;
    held_id_ = n.id;
    held_ = true;
    return true;
  }
  void answer(unsigned long long id) {
    struct seccomp_notif_resp r;
    memset(&r, 0, sizeof r);
    r.id = id;
    r.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
    ioctl(listener_, SECCOMP_IOCTL_NOTIF_SEND, &r);
  }
  bool ended() {
    int st;
    if (pid_ > 0 && waitpid(pid_, &st, WNOHANG) == pid_) {
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      pid_ = -1;
    }
    return pid_ <= 0;
  }

  pid_t pid_ = -1;
  int listener_ = -1;
  int status_ = -1;
  bool held_ = false;
  unsigned long long held_id_ = 0;
  std::string reason_;
};

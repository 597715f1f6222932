#include "harness/http_server.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

static int loopback_listener(unsigned short* port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a;
  memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(fd, (sockaddr*)&a, sizeof a) != 0 || listen(fd, 16) != 0 ||
      getsockname(fd, (sockaddr*)&a, &len) != 0) {
    close(fd);
    return -1;
  }
  *port = ntohs(a.sin_port);
  return fd;
}

// --------------------------------------------------------------------------------------------
// vt_loop_listener

vt_loop_listener::vt_loop_listener() { fd = loopback_listener(&port); }

vt_loop_listener::~vt_loop_listener() { close_now(); }

void vt_loop_listener::close_now() {
  if (fd >= 0) close(fd);
  fd = -1;
}

int vt_loop_listener::accept_one(int timeout_ms) {
  if (fd < 0) return -1;
  pollfd p = {fd, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return -1;
  return accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
}

// --------------------------------------------------------------------------------------------
// vt_black_hole

vt_black_hole::vt_black_hole() {
  fd = loopback_listener(&port);
  // A backlog of 0 holds one connection; once it is there, SYNs are dropped.
  if (fd < 0 || listen(fd, 0) != 0) return;
  filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (filler < 0) return;
  sockaddr_in a;
  memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (connect(filler, (sockaddr*)&a, sizeof a) != 0 && errno != EINPROGRESS) return;
  pollfd p = {filler, POLLOUT, 0};
  int err = 0;
  socklen_t len = sizeof err;
  ok = poll(&p, 1, 10000) > 0 && getsockopt(filler, SOL_SOCKET, SO_ERROR, &err, &len) == 0 &&
       err == 0;
}

vt_black_hole::~vt_black_hole() {
  if (filler >= 0) close(filler);
  if (fd >= 0) close(fd);
}

bool vt_readable(int fd, int timeout_ms) {
  pollfd p = {fd, POLLIN, 0};
  return poll(&p, 1, timeout_ms) > 0;
}

std::string vt_read_some(int fd, int timeout_ms, const std::string& until) {
  std::string out;
  char buf[4096];
  while (vt_readable(fd, timeout_ms)) {
    ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n <= 0) break;
    out.append(buf, (size_t)n);
    if (!until.empty() && out.find(until) != std::string::npos) break;
  }
  return out;
}

bool vt_send_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += (size_t)n;
  }
  return true;
}

// --------------------------------------------------------------------------------------------
// vt_http_server

vt_http_server::vt_http_server() {
  listen_fd_ = loopback_listener(&port_);
  if (pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
  thread_ = std::thread([this] { run(); });
}

vt_http_server::~vt_http_server() {
  stop_ = true;
  if (wake_[1] >= 0) (void)!write(wake_[1], "x", 1);
  thread_.join();
  if (listen_fd_ >= 0) close(listen_fd_);
  if (wake_[0] >= 0) close(wake_[0]);
  if (wake_[1] >= 0) close(wake_[1]);
}

void vt_http_server::set_route(const std::string& path, const vt_http_route& route) {
  std::lock_guard<std::mutex> g(mu_);
  routes_[path] = route;
}

std::vector<std::string> vt_http_server::requests() {
  std::lock_guard<std::mutex> g(mu_);
  return requests_;
}

std::vector<std::string> vt_http_server::requests_since(size_t from) {
  std::lock_guard<std::mutex> g(mu_);
  if (from >= requests_.size()) return {};
  return std::vector<std::string>(requests_.begin() + (long)from, requests_.end());
}

size_t vt_http_server::request_count() {
  std::lock_guard<std::mutex> g(mu_);
  return requests_.size();
}

void vt_http_server::release_held() {
  released_ = true;
  if (wake_[1] >= 0) {
    char b = 0;
    ssize_t w = write(wake_[1], &b, 1);
    (void)w;
  }
}

void vt_http_server::pace_clock(uint64_t us) {
  pace_us_ = us;
  if (wake_[1] >= 0) {
    char b = 0;
    ssize_t w = write(wake_[1], &b, 1);
    (void)w;
  }
}

// Body bytes of a paced answer due at the held clock's reading now_us.
static int64_t paced_due(uint64_t start_us, int64_t total, int bytes_per_second, uint64_t now_us,
                         int burst = 0, int64_t first = 0) {
  if (now_us < start_us) return 0;
  int64_t due = 0;
  if (now_us > start_us || burst > 0) {
    due = (int64_t)((now_us - start_us) * (uint64_t)bytes_per_second / 1000000u);
    if (burst > 0) due = (due / burst + 1) * burst;
  }
  due += first;
  return due < total ? due : total;
}

vt_paced_answer vt_http_server::paced(const std::string& target) {
  vt_paced_answer a;
  std::lock_guard<std::mutex> g(mu_);
  auto it = paced_.find(target);
  if (it == paced_.end()) return a;
  a.found = true;
  a.start_us = it->second.start_us;
  a.sent = it->second.sent;
  a.blocked = it->second.blocked;
  a.due = paced_due(a.start_us, it->second.total, it->second.bytes_per_second, pace_us_,
                    it->second.burst, it->second.first);
  return a;
}

int vt_http_server::connections_accepted() {
  std::lock_guard<std::mutex> g(mu_);
  return accepted_;
}

static const char* reason_of(int status) {
  switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Whatever";
  }
}

// The request target of a request's first line ("GET <target> HTTP/1.1"), without a scheme and
// host, "%20" decoded.
static std::string target_of(const std::string& request) {
  size_t a = request.find(' ');
  size_t b = a == std::string::npos ? a : request.find(' ', a + 1);
  std::string target = b == std::string::npos ? std::string() : request.substr(a + 1, b - a - 1);
  if (target.compare(0, 7, "http://") == 0) {
    size_t slash = target.find('/', 7);
    target = slash == std::string::npos ? "/" : target.substr(slash);
  }
  for (size_t p; (p = target.find("%20")) != std::string::npos;) target.replace(p, 3, " ");
  return target;
}

std::string vt_http_server::answer(const std::string& request, bool* close_after,
                                   vt_http_route* route, bool* reset_halfway, bool* no_answer) {
  std::string target = target_of(request);
  vt_http_route r;
  r.status = 404;
  r.body = "no such file";
  *reset_halfway = false;
  *no_answer = false;
  bool half_first = false, head_only = false;
  {
    std::lock_guard<std::mutex> g(mu_);
    auto it = routes_.find(target);
    if (it != routes_.end()) r = it->second;
    bool fails = false;
    int fail_status = 0;
    int scripted = 0;
    if (it != routes_.end() && !it->second.script.empty()) {
      scripted = it->second.script.front();
      it->second.script.erase(it->second.script.begin());
    }
    if (scripted == vt_http_route::kOtherBody) r.body = r.other_body;
    if (scripted != 0 && scripted != vt_http_route::kWhole &&
        scripted != vt_http_route::kOtherBody) {
      fails = true;
      fail_status = scripted == vt_http_route::kReset ? 0 : scripted;
      r.quiet_of.clear();
    } else if (scripted != 0) {
      r.quiet_of.clear();
    } else if (r.pre_fail_times > 0) {
      --it->second.pre_fail_times;
      fails = true;
      fail_status = r.pre_fail_status;
      r.quiet_of.clear();  // only the fail_times answers wait
    } else if (r.fail_times > 0) {
      --it->second.fail_times;
      fails = true;
      fail_status = r.fail_status;
    } else {
      r.quiet_of.clear();
      if (r.send_first >= 0 && r.slow_times == 0) r.send_first = -1;
      if (r.send_first >= 0 && r.slow_times > 0) --it->second.slow_times;
    }
    if (fails) {
      // One of its failing answers: nothing of it is paced or held back.
      if (fail_status == vt_http_route::kNoAnswer || fail_status == vt_http_route::kHalfThenNoMore ||
          fail_status == vt_http_route::kHeadThenNoMore) {
        // Silent (after the head, and half the body): a paced answer that owes nothing more,
        // from the held clock's reading now.
        *no_answer = true;
        half_first = fail_status == vt_http_route::kHalfThenNoMore;
        head_only = fail_status == vt_http_route::kHeadThenNoMore;
        paced_state& p = paced_[target];
        p = paced_state();
        p.start_us = pace_us_;
        p.total = p.sent = half_first ? (int64_t)(r.body.size() / 2) : 0;
      } else if (fail_status != 0) {
        r.status = fail_status;
        r.body = "failed on purpose";
      } else {
        *reset_halfway = true;
      }
      r.pace_bytes_per_second = 0;
      r.send_first = -1;
      r.cut_after = -1;
    } else if (r.pace_bytes_per_second > 0 && r.cut_after >= 0) {
      it->second.cut_after = -1;  // this answer is the one cut off
    }
    requests_.push_back(target);
  }
  *close_after = r.close;
  *route = r;
  std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + reason_of(r.status) + "\r\n";
  head += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
  if (r.close) head += "Connection: close\r\n";
  if (*no_answer)
    return half_first ? head + "\r\n" + r.body.substr(0, r.body.size() / 2)
                      : head_only ? head + "\r\n" : "";
  return head + "\r\n" + r.body;
}

void vt_http_server::run() {
  using clock = std::chrono::steady_clock;
  struct client {
    int fd;
    std::string in;
    std::string slow;  // bytes of a trickling answer still to go, a trickle at a time
    int trickle_ms = 0;
    int trickle_bytes = 1;
    clock::time_point next_byte;
    // A paced answer's body, sent as the held clock allows (see pace_clock).
    std::string paced_target;
    std::string paced_body;
    int64_t paced_sent = 0;
    uint64_t paced_start = 0;
    int paced_rate = 0;
    int paced_burst = 0;
    int64_t paced_first = 0;
    int64_t paced_cut = -1;  // the body bytes after which the connection is reset (-1: never)
    bool silent = false;  // a request left unanswered: nothing more is read or sent
    std::string slow_target;  // the request target of its trickling answer
    clock::time_point last_sent;  // when its trickling answer last sent bytes
    clock::time_point hold_until;  // its trickling answer sends nothing before then
    // An answer that waits for a pause of the trickling answer to quiet_of (see vt_http_route).
    bool waits = false;
    std::string waiting;
    std::string quiet_of;
    int quiet_ms = 0, hold_ms = 0;
  };
  std::vector<client> clients;
  while (!stop_) {
    std::vector<pollfd> fds;
    fds.push_back({listen_fd_, POLLIN, 0});
    fds.push_back({wake_[0], POLLIN, 0});
    int wait_ms = 1000;
    clock::time_point now = clock::now();
    // The answers waiting for a pause go out once it has lasted long enough; the trickling
    // answers they wait for send nothing meanwhile, nor for a while after.
    std::vector<std::string> waited;
    for (client& w : clients) {
      if (!w.waits) continue;
      int quiet_left = 0;
      for (const client& k : clients)
        if (&k != &w && k.fd >= 0 && !k.slow.empty() && k.slow_target == w.quiet_of)
          quiet_left = std::max(quiet_left, (int)std::chrono::duration_cast<
                                                std::chrono::milliseconds>(
                                                k.last_sent + std::chrono::milliseconds(w.quiet_ms) - now)
                                                .count());
      if (quiet_left > 0) {
        waited.push_back(w.quiet_of);
        wait_ms = std::min(wait_ms, quiet_left);
        continue;
      }
      if (!w.waiting.empty()) vt_send_all(w.fd, w.waiting);
      w.waits = false;
      for (client& k : clients)
        if (k.slow_target == w.quiet_of) k.hold_until = now + std::chrono::milliseconds(w.hold_ms);
    }
    for (client& c : clients) {
      if (!c.slow.empty() && (now < c.hold_until || std::count(waited.begin(), waited.end(),
                                                               c.slow_target) > 0)) {
        if (now < c.hold_until)
          wait_ms = std::max(1, std::min(wait_ms, (int)std::chrono::duration_cast<
                                                      std::chrono::milliseconds>(c.hold_until - now)
                                                      .count()));
        fds.push_back({c.fd, POLLIN, 0});
        continue;
      }
      fds.push_back({c.fd, POLLIN, 0});
      int64_t due = paced_due(c.paced_start, (int64_t)c.paced_body.size(), c.paced_rate, pace_us_,
                              c.paced_burst, c.paced_first);
      const bool cut = c.paced_rate > 0 && c.paced_cut >= 0 && due >= c.paced_cut;
      if (cut) due = c.paced_cut;
      if (c.paced_rate > 0 && due > c.paced_sent) {
        // As much as the peer's socket takes now: a step that owes more than it holds leaves
        // the answer blocked, and the rest goes as the peer reads (a held-clock test lets its
        // client read once an answer is blocked, rather than wait for a send that waits on it).
        int64_t upto = c.paced_sent;
        bool blocked = false;
        while (upto < due) {
          ssize_t n = send(c.fd, c.paced_body.data() + upto, (size_t)(due - upto),
                           MSG_NOSIGNAL | MSG_DONTWAIT);
          if (n > 0) {
            upto += n;
          } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            blocked = true;
            break;
          } else if (!(n < 0 && errno == EINTR)) {
            // A peer gone (its download dropped) shows as a failed send, then as an end of
            // stream: the answer owes it nothing more.
            upto = due;
          }
        }
        c.paced_sent = upto;
        if (blocked) fds.back().events |= POLLOUT;
        std::lock_guard<std::mutex> g(mu_);
        paced_state& p = paced_[c.paced_target];
        if (p.start_us == c.paced_start) {
          p.sent = upto;
          p.blocked = blocked;
        }
      }
      if (cut && c.paced_sent >= due) {
        // A reset (RST), as a connection broken part-way; the answer owes nothing more.
        {
          std::lock_guard<std::mutex> g(mu_);
          paced_state& p = paced_[c.paced_target];
          if (p.start_us == c.paced_start) p.total = p.sent = due;
        }
        linger hard = {1, 0};
        setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        close(c.fd);
        c.fd = -1;
        c.paced_rate = 0;
        fds.back().fd = -1;
      }
      if (!c.slow.empty() && c.trickle_ms == 0 && released_) {
        vt_send_all(c.fd, c.slow);
        c.slow.clear();
      }
      if (!c.slow.empty() && c.trickle_ms > 0) {
        if (now >= c.next_byte) {
          vt_send_all(c.fd, c.slow.substr(0, (size_t)c.trickle_bytes));
          c.slow.erase(0, (size_t)c.trickle_bytes);
          c.next_byte = now + std::chrono::milliseconds(c.trickle_ms);
          c.last_sent = now;
        }
        int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(c.next_byte - now)
                       .count();
        if (left < wait_ms) wait_ms = left < 1 ? 1 : left;
      }
    }
    if (poll(fds.data(), fds.size(), wait_ms) <= 0) continue;
    if (fds[1].revents & POLLIN) {
      char b[16];
      ssize_t r = read(wake_[0], b, sizeof b);  // a release_held: the next turn sends
      (void)r;
    }
    if (fds[0].revents & POLLIN) {
      int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        client c;
        c.fd = fd;
        c.next_byte = clock::now();
        clients.push_back(c);
        std::lock_guard<std::mutex> g(mu_);
        accepted_++;
      }
    }
    std::vector<client> keep;
    for (size_t i = 0; i < clients.size(); ++i) {
      client c = clients[i];
      if (c.fd < 0) continue;  // cut off
      short ev = i + 2 < fds.size() ? fds[i + 2].revents : 0;
      bool open = true;
      if (ev) {
        char buf[4096];
        ssize_t n = recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0 && !c.silent) {
          c.in.append(buf, (size_t)n);
        } else if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
          // The client closed first: a reset ends its side at once, so that the thousands of
          // connections of a long test never hold the client's ports in TIME_WAIT (the
          // client binds before it connects, from the machine's one range of ports).
          linger hard = {1, 0};
          setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
          open = false;
        }
      }
      for (size_t end; open && (end = c.in.find("\r\n\r\n")) != std::string::npos;) {
        std::string request = c.in.substr(0, end + 4);
        c.in.erase(0, end + 4);
        bool close_after = false;
        vt_http_route r;
        bool reset_halfway = false, no_answer = false;
        std::string reply = answer(request, &close_after, &r, &reset_halfway, &no_answer);
        c.paced_rate = 0;
        if (no_answer) {
          if (!r.quiet_of.empty()) {
            c.waits = true;
            c.waiting = reply;
            c.quiet_of = r.quiet_of;
            c.quiet_ms = r.quiet_ms;
            c.hold_ms = r.hold_ms;
          } else if (!reply.empty()) {
            vt_send_all(c.fd, reply);
          }
          c.silent = true;
          c.in.clear();
          break;
        }
        if (reset_halfway) {
          // The head and half the body, then a reset (RST, not an orderly end) as a connection
          // broken halfway.
          size_t head = reply.find("\r\n\r\n") + 4;
          reply.resize(head + (reply.size() - head) / 2);
          vt_send_all(c.fd, reply);
          linger hard = {1, 0};
          setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
          open = false;
          break;
        }
        if (r.pace_bytes_per_second > 0) {
          size_t head = reply.find("\r\n\r\n") + 4;
          c.paced_body = reply.substr(head);
          reply.resize(head);
          c.paced_rate = r.pace_bytes_per_second;
          c.paced_burst = r.pace_burst;
          c.paced_first = r.pace_first;
          c.paced_cut = r.cut_after;
          c.paced_start = pace_us_;
          c.paced_sent = 0;
          c.paced_target = target_of(request);
          std::lock_guard<std::mutex> g(mu_);
          paced_state& p = paced_[c.paced_target];
          p = paced_state();
          p.start_us = c.paced_start;
          p.total = (int64_t)c.paced_body.size();
          p.bytes_per_second = c.paced_rate;
          p.burst = c.paced_burst;
          p.first = c.paced_first;
          close_after = false;
        } else if (r.send_first >= 0 && !(r.trickle_ms == 0 && released_)) {
          size_t head = reply.find("\r\n\r\n") + 4;
          size_t first = head + (size_t)r.send_first;
          if (first > reply.size()) first = reply.size();
          c.slow = reply.substr(first);
          c.trickle_ms = r.trickle_ms;
          c.trickle_bytes = r.trickle_bytes > 0 ? r.trickle_bytes : 1;
          c.next_byte = clock::now() + std::chrono::milliseconds(r.trickle_ms);
          c.slow_target = target_of(request);
          c.last_sent = clock::now();
          reply.resize(first);
          close_after = false;
        }
        if (!vt_send_all(c.fd, reply) || close_after) open = false;
      }
      if (open)
        keep.push_back(c);
      else
        close(c.fd);
    }
    clients.swap(keep);
  }
  for (const client& c : clients) close(c.fd);
}

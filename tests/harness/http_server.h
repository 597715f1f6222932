#pragma once
// Small HTTP/1.1 servers on 127.0.0.1 for the download tests. Nothing here listens on or talks
// to any other address.
//
// vt_loop_listener: a listening socket that the test itself drives, step by step, on its own
//   thread: accept, read the request bytes, send exactly the bytes it wants (whole, split, cut
//   short) or nothing at all. Every wait is bounded.
// vt_http_server: a server on a thread of its own that answers GET requests from a table of
//   routes (absolute or plain request targets, "%20" decoded), keeps connections open unless a
//   route says otherwise, answers 404 for anything else and records every request target.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct vt_loop_listener {
  int fd = -1;
  unsigned short port = 0;
  vt_loop_listener();
  ~vt_loop_listener();
  // A new connection's descriptor (blocking), or -1 when none arrives within timeout_ms.
  int accept_one(int timeout_ms);
  // Stops listening: later connects are refused.
  void close_now();
};

// A black-holed address on 127.0.0.1: a listening socket whose accept queue is full (one
// connection made and never accepted), so the kernel drops every further connection request
// unanswered, as a host that drops packets does. `ok` is false when it could not be set up.
struct vt_black_hole {
  int fd = -1;
  int filler = -1;
  unsigned short port = 0;
  bool ok = false;
  vt_black_hole();
  ~vt_black_hole();
};

// Everything readable on fd within timeout_ms of the last byte (bounded), without blocking
// longer. Stops early once `until` (when not empty) has been seen.
std::string vt_read_some(int fd, int timeout_ms, const std::string& until = "");
bool vt_send_all(int fd, const std::string& bytes);
// True when fd has bytes (or an end of stream) to read within timeout_ms.
bool vt_readable(int fd, int timeout_ms);

struct vt_http_route {
  int status = 200;
  std::string body;
  bool close = false;  // "Connection: close" and the connection closed after the answer
  // A slow mirror: when >= 0, only the head and this many body bytes go out at once; the rest
  // follows trickle_bytes bytes every trickle_ms milliseconds (never, when trickle_ms is 0,
  // until release_held).
  int send_first = -1;
  int trickle_ms = 0;
  int trickle_bytes = 1;
  // A mirror paced by the test's held clock (see pace_clock): when > 0, the head goes out at
  // once and the body at this many bytes a held-clock second from the clock's reading when the
  // request arrived; the rest waits for the clock to move on.
  int pace_bytes_per_second = 0;
  // A paced answer in bursts: when > 0, its body goes out this many bytes at a time, the first
  // at once and each next one when the pace above has caught up with it (a gap of
  // pace_burst / pace_bytes_per_second held-clock seconds between bursts).
  int pace_burst = 0;
  // A paced answer that sends this many body bytes at once with its head, and the rest at the
  // pace above.
  int64_t pace_first = 0;
  // A mirror that fails this target the next fail_times times it is asked (from set_route on),
  // and answers as above from then on: with the status fail_status (a 404, say); when
  // fail_status is 0, with the head and half the body at once and then a reset of the
  // connection; when it is kNoAnswer, with nothing at all: the connection stays open and silent
  // (whatever else comes on it) until the client closes it or the server stops; when it is
  // kHalfThenNoMore, with the head and half the body at once, and then nothing more in the same
  // way; when it is kHeadThenNoMore, with the head alone, and then nothing more. For a held-clock pass, a silent answer is a paced one that owes no more bytes (paced()
  // finds it, nothing more due).
  int fail_times = 0;
  int fail_status = 404;
  // A paced answer cut off once: when >= 0, the next paced answer to this target resets its
  // connection as soon as it has sent this many body bytes; later answers go whole.
  int64_t cut_after = -1;
  // Failures before those: the next pre_fail_times answers fail with pre_fail_status (as
  // fail_status above), and only then do the fail_times ones come.
  int pre_fail_times = 0;
  int pre_fail_status = 404;
  // A slow answer that goes slow a few times only: when >= 0, only the next slow_times answers
  // go as send_first and trickle_ms say, later ones whole.
  int slow_times = -1;
  // An answer that waits for a pause of another mirror's: when not empty, this target's
  // fail_times answers that leave the connection silent (kNoAnswer, kHalfThenNoMore,
  // kHeadThenNoMore) go out only once the trickling answer to quiet_of (the latest one) has
  // sent nothing for quiet_ms (at once when there is none). That answer sends nothing more
  // while one waits, nor for hold_ms after it went out, unless its connection ends first.
  std::string quiet_of = {};
  int quiet_ms = 0;
  int hold_ms = 0;
  // Scripted answers: the next requests to this target, one by one from set_route on, are
  // answered as these say: kWhole (the body, as the route answers it), kOtherBody (other_body in
  // its place), kReset (the head and half the body, then a reset), or another failing answer
  // as fail_status gives it (404, kNoAnswer ...); once they are spent, the route answers as
  // above.
  std::vector<int> script = {};
  std::string other_body = {};
  static constexpr int kWhole = 200;
  static constexpr int kOtherBody = -4;
  static constexpr int kReset = -5;
  static constexpr int kNoAnswer = -1;
  static constexpr int kHalfThenNoMore = -2;
  static constexpr int kHeadThenNoMore = -3;  // the head, and then nothing, as kNoAnswer
};

// The latest paced answer to a request target: when its request arrived (held-clock
// microseconds), the body bytes sent so far and the body bytes due at the clock's reading now.
struct vt_paced_answer {
  bool found = false;
  uint64_t start_us = 0;
  int64_t sent = 0;
  int64_t due = 0;
  // The peer's socket holds no more for now: the rest of what is due goes as the peer reads.
  bool blocked = false;
};

class vt_http_server {
 public:
  vt_http_server();
  ~vt_http_server();
  unsigned short port() const { return port_; }
  // path as the server sees it after the host: "/s0/Vantrel 10/a.zip".
  void set_route(const std::string& path, const vt_http_route& route);
  // Every request target received so far, decoded, in order.
  std::vector<std::string> requests();
  // The requests recorded after the first `from`, and how many were recorded so far.
  std::vector<std::string> requests_since(size_t from);
  size_t request_count();
  int connections_accepted();
  // Sends the rest of every answer held back (send_first with trickle_ms 0) at once, and holds
  // back nothing from then on.
  void release_held();
  // Sets the held clock that paced routes follow (microseconds; it only moves on), and sends
  // what the paced answers owe by then.
  void pace_clock(uint64_t us);
  vt_paced_answer paced(const std::string& target);

 private:
  void run();
  std::string answer(const std::string& request, bool* close, vt_http_route* route,
                     bool* reset_halfway, bool* no_answer);

  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};
  unsigned short port_ = 0;
  std::mutex mu_;
  std::map<std::string, vt_http_route> routes_;
  std::vector<std::string> requests_;
  int accepted_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> released_{false};
  std::atomic<uint64_t> pace_us_{0};
  struct paced_state {
    uint64_t start_us = 0;
    int64_t sent = 0, total = 0;
    bool blocked = false;
    int bytes_per_second = 0;
    int burst = 0;
    int64_t first = 0;
  };
  std::map<std::string, paced_state> paced_;  // the latest paced answer by target, under mu_
  std::thread thread_;
};

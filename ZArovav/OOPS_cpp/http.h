#pragma once
// The framework's HTTP/1.1 download engine: `down_class` is one client connection over a
// non-blocking socket; `http_class` (global `http`) runs numbered download slots on top of it,
// each keeping its connection open for its next request when the server allows it, with host
// look-ups remembered for the run and an optional proxy. Main thread only: every step shares one
// static receive chunk and never waits (only a host-name look-up blocks, for as long as the
// resolver takes, when the general pool has no threads).
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

class PCSBSocket;
class THREAD_call;

// Orders header names without regard to ASCII case: a server may spell "Content-Length" or
// "Connection" any way it likes.
struct http_nocase_less {
  bool operator()(const std::string& a, const std::string& b) const;
};

// One HTTP/1.1 client connection carrying one request at a time.
class down_class {
 public:
  // Starts connecting to address (network byte order) and port. Address 0 makes no socket and
  // sets error 20011.
  down_class(unsigned long address, unsigned short port);
  // Closes the body file and the socket.
  ~down_class();
  down_class(const down_class&) = delete;
  down_class& operator=(const down_class&) = delete;

  // Resets the exchange and queues a GET (or POST with a body) of the absolute URI "http://" +
  // headers["Host"] + path, spaces in the path sent as "%20"; the body goes to local_file (made
  // full; null: kept in the receive buffer). A path or header holding a control byte, or
  // headers without "Host", queue nothing and set error EINVAL.
  void MakeRequest(const char* path, bool post, const std::map<std::string, std::string>& headers,
                   const char* body, int body_length, const char* local_file);
  // One step: sends what the socket takes, reads at most 64 KB, parses status and header lines
  // (interim 1xx blocks dropped whole) and writes body bytes to the file, decoding a chunked
  // body. A body longer than body_limit or than its Content-Length, a malformed chunk, or any
  // byte after the end of the response fails the exchange (error EFBIG or EPROTO) without
  // writing the excess. Never waits.
  void DoProcessing();
  // True when this connection can carry the next request to address and port: same peer,
  // still connected, the peer has not closed its side, nothing unread is waiting on it (a
  // server that sent more than its response cannot be trusted with the next one), and the
  // last response did not say "Connection: close" (in any case).
  bool ConnectedTo(unsigned long address, unsigned short port);

  // The values of a failure report.
  int IsDone();
  int IsComplete() const { return content_length == received; }
  int IsErr();
  // 0 no socket, 1 connecting, 2 socket failed, 3 socket closed or body complete, 4 request
  // being sent, 6 headers not complete, 5 body being received.
  int GetStat();
  // error, else the socket's OS error, else 20009 without a socket.
  int GetOSErr();

  unsigned long address;
  unsigned short port;
  PCSBSocket* socket = nullptr;
  std::vector<char> send_buffer;
  std::vector<char> receive_buffer;
  bool headers_done = false;
  int status_code = 0;  // -1 while connecting, 0 after each new request, then the last status
  std::string reason;
  std::map<std::string, std::string, http_nocase_less> response_headers;  // first value wins
  FILE* body_file = nullptr;
  std::string local_file;
  int error = 0;  // 0, 20011, EINVAL, EMSGSIZE, EFBIG, EPROTO, or the errno of the body file
  // The errno met making, writing or closing the body file (then also in error), or 0: a full
  // or read-only local folder, not the server.
  int file_error = 0;
  int64_t content_length = -1; // -1 until the final response's "Content-Length"
  int64_t received = 0;        // body bytes written to the file
  float last_activity = 0;     // frame-clock seconds of the request or the last body data
  int64_t response_bytes = 0;  // bytes read since the request, headers included
  int64_t header_bytes = 0;    // bytes of header lines of this response, interim blocks included
                               // (the chunked body's lines are bounded on their own)
  // Most body bytes the caller takes (-1: no bound); a declared length above it fails at once.
  // Kept across requests; the slots set it for each one.
  int64_t body_limit = -1;
  // While set, a successful (2xx) response is read up to the end of its headers only: its body
  // stays unread (in the socket) until the flag is cleared, so the caller may decide, knowing
  // the server answers, whether it wants the body at all. Any other response is read whole.
  bool hold_body = false;
  // The headers of a 2xx response are in, and hold_body keeps its body back.
  bool holding() const {
    return hold_body && headers_done && error == 0 && status_code >= 200 && status_code <= 299;
  }

  // Chunked transfer coding of the response being read.
  enum chunk_state_t { chunk_size, chunk_data, chunk_data_end, chunk_trailer, chunk_done };
  bool chunked = false;
  chunk_state_t chunk_state = chunk_size;
  int64_t chunk_left = 0;
  int64_t trailer_bytes = 0;  // bytes of the trailer lines read so far

  // Longest chunk-size line, extensions and CR LF included; a longer one fails the transfer
  // (EPROTO). The trailer section as a whole has the header bound.
  static const int64_t kMaxChunkLineBytes = 4096;

  // Longest header section of one response; a longer one fails the transfer (EMSGSIZE).
  static const int64_t kMaxHeaderBytes = 64 * 1024;

 private:
  void close_body_file();
  void start_body();
  bool write_body(const char* data, int64_t n);
  void plain_body();
  void chunked_body();
};

// The download slots.
class http_class {
 public:
  struct dns_lookup_t {
    std::string host;
    unsigned long address = 0;
  };

  ~http_class();

  // One step of the slot's download of path (beginning "/") from host (a name or dotted
  // address, no "/") into local_file: 0 busy, 1 done (2xx, whole body written), 2 failed (a
  // report in the log). Call again with the same arguments until 1 or 2; the next call starts
  // the slot's next request. A host or path holding a control byte is refused (2) before any
  // look-up or request. A host ending in "/" or a path not beginning with "/" is a programming
  // error (crash alert): check outside data with net_host_ok / net_path_ok first. Main thread.
  // body_limit bounds the body (bytes; a larger or longer one fails the transfer and nothing
  // past the bound is written). A name that cannot be looked up fails this request only: the
  // next request looks it up again. A connection not made within kConnectSeconds, or no answer
  // for 60 seconds, fails the request (frame clock).
  int net_check(int slot, const std::string& host, const std::string& path,
                const std::string& local_file, int64_t body_limit = kSmallBodyLimit);
  // A connection not made within this many seconds of the frame clock fails the request.
  static constexpr float kConnectSeconds = 20.0f;
  // The bound for small files (the server list, the directory archive).
  static const int64_t kSmallBodyLimit = 8 * 1024 * 1024;
  // Why the slot's last transfer failed, in English words for a page or the log ("HTTP 404 Not
  // Found", "Connection refused", ...); empty before any failure.
  std::string last_error(int slot) const;
  // The system's error (errno) met making or writing the local file in the slot's last failed
  // transfer; 0 when it failed for any other reason (or has not failed). Main thread.
  int local_file_error(int slot) const;
  // The HTTP status of the answer that the slot's last failed transfer got (404: the server
  // has no such file); 0 when it got none, or has not failed. Main thread.
  int failed_status(int slot) const;
  // Grows the tables so that the slot exists. Main thread.
  void make_stream_if_needed(int slot);
  // The slot's connection (null when none): its content_length and received give progress.
  down_class* connection(int slot) const;
  // Whether the slot's transfers hold back the body of a successful answer (down_class's
  // hold_body) until this is called again with false. Main thread.
  void net_hold_body(int slot, bool hold);
  // Abandons the slot's transfer: closes its connection (and body file). A look-up in flight is
  // kept and collected later. Main thread.
  void net_cancel(int slot);
  // Closes every connection and forgets the cached addresses; empties the slot tables unless a
  // look-up is pending. Main thread.
  void net_reset();
  // Run by a look-up call: stores LookupAddress(record->host) in the record; returns null.
  static void* async_dns_lookup(void* record);

  // What net_check accepts from outside data without an alert: a host that is not empty, holds
  // no control byte, space or "/"; a path that begins with "/" and holds no control byte.
  static bool net_host_ok(const std::string& host);
  static bool net_path_ok(const std::string& path);

  const char* ProxyHost(const char* def) const;
  unsigned short ProxyPort(unsigned short def) const;

  std::string proxy_host;  // empty: no proxy
  std::string proxy_port;  // the port as text, kept for the preferences
  int proxy_port_int = 0;  // 0: none (port 80); its low 16 bits are the port used

  std::vector<down_class*> connections;  // one per slot, owned
  std::vector<THREAD_call*> lookups;     // one per slot, null when no look-up is pending
  // One per slot. Held by pointer: a pending look-up writes into its record, which must not move
  // when the tables grow for a higher slot.
  std::vector<std::unique_ptr<dns_lookup_t>> records;
  std::map<std::string, unsigned long> address_cache;  // 0 marks a failed look-up

  // Per slot: the host the pending look-up is for, and whether the transfer in flight went out
  // on a kept connection and may be sent once more on a fresh one.
  struct slot_state {
    std::string lookup_for;
    bool may_resend = false;
    bool hold_body = false;
    std::string last_error;
    int file_error = 0;
    int failed_status = 0;
  };
  std::vector<slot_state> slots;

 private:
  void start_request(int slot, const std::string& host, const std::string& path,
                     const std::string& local_file, unsigned long address, unsigned short port,
                     int64_t body_limit);
  void fail_report(int slot, down_class* c, const std::string& host, const std::string& path,
                   const std::string& local_file);
  void drop(int slot);
};

extern http_class http;

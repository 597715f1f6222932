// HTTP download engine.
//
// Sections:
//   Connection     down_class: request text, the step function, the report queries
//   Slots          http_class: look-ups, reuse of kept connections, the end of a transfer
#include "http.h"

#include <errno.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "FILE_paths.h"
#include "hl_string.h"
#include "PCSBSocket.h"
#include "hl_alert.h"
#include "hl_thread.h"
#include "hl_types.h"
#include "xtim.h"

http_class http;

bool http_nocase_less::operator()(const std::string& a, const std::string& b) const {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  int c = ascii_compare_nocase(a.data(), b.data(), n);
  return c != 0 ? c < 0 : a.size() < b.size();
}

static bool has_control_byte(const std::string& s) {
  for (unsigned char ch : s)
    if (ch < 0x20 || ch == 0x7F) return true;
  return false;
}

// Text from outside for a log line: control bytes shown as '?', so a name cannot forge lines.
static std::string printable(const std::string& s) {
  std::string out = s;
  for (char& ch : out)
    if ((unsigned char)ch < 0x20 || ch == 0x7F) ch = '?';
  return out;
}

static std::string trim_blanks(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// "HTTP/" + version, a blank, three digits, then the end or a blank and the reason.
static bool parse_status_line(const std::string& line, int& code, std::string& reason) {
  if (line.compare(0, 5, "HTTP/") != 0) return false;
  size_t sp = line.find(' ');
  if (sp == std::string::npos || sp + 4 > line.size()) return false;
  for (size_t i = sp + 1; i <= sp + 3; ++i)
    if (line[i] < '0' || line[i] > '9') return false;
  if (sp + 4 < line.size() && line[sp + 4] != ' ') return false;
  code = (line[sp + 1] - '0') * 100 + (line[sp + 2] - '0') * 10 + (line[sp + 3] - '0');
  reason = sp + 5 <= line.size() ? line.substr(sp + 5) : std::string();
  return true;
}

// The leading number of a text as atoi reads it, 64 bits wide; -1 when it does not fit.
static int64_t parse_length(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  int64_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    if (v > (INT64_MAX - 9) / 10) return -1;
    v = v * 10 + (s[i] - '0');
  }
  return neg ? -v : v;
}

// ============================================================================================
// Connection
// ============================================================================================

down_class::down_class(unsigned long addr, unsigned short p) : address(addr), port(p) {
  last_activity = xtim.run_time;
  if (address == 0) {
    error = 20011;
    return;
  }
  status_code = -1;
  socket = new PCSBSocket(0, false);
  socket->Connect(address, port);
}

down_class::~down_class() {
  close_body_file();
  delete socket;
}

void down_class::close_body_file() {
  if (!body_file) return;
  if (fclose(body_file) != 0 && error == 0) file_error = error = errno ? errno : EIO;
  body_file = nullptr;
}

void down_class::MakeRequest(const char* path, bool post,
                             const std::map<std::string, std::string>& headers, const char* body,
                             int body_length, const char* local) {
  close_body_file();
  send_buffer.clear();
  receive_buffer.clear();
  response_headers.clear();
  reason.clear();
  content_length = -1;
  status_code = 0;
  received = 0;
  response_bytes = 0;
  header_bytes = 0;
  headers_done = false;
  error = 0;
  file_error = 0;
  last_activity = xtim.run_time;
  local_file = local ? local : "";
  if (!local_file.empty()) set_path_to_full(local_file);

  // Nothing from the inputs may end a line of the request early or start a new one.
  std::string p = path ? path : "";
  bool ok = !has_control_byte(p) && headers.count("Host");
  for (const auto& kv : headers)
    if (kv.first.empty() || has_control_byte(kv.first) || has_control_byte(kv.second)) ok = false;
  if (!ok) {
    error = EINVAL;
    return;
  }

  std::string r = post ? "POST " : "GET ";
  r += "http://" + headers.at("Host");
  for (char ch : p) {
    if (ch == ' ')
      r += "%20";
    else
      r += ch;
  }
  r += " HTTP/1.1\r\n";
  for (const auto& kv : headers) r += kv.first + ": " + kv.second + "\r\n";
  if (body) r += "Content-Length: " + std::to_string(body_length) + "\r\n";
  r += "\r\n";
  send_buffer.insert(send_buffer.end(), r.begin(), r.end());
  if (body && body_length > 0) send_buffer.insert(send_buffer.end(), body, body + body_length);
}

void down_class::DoProcessing() {
  if (!socket) return;
  int st = socket->GetStatus();
  if (st != 3) {
    if (st == 4 || st == 5) close_body_file();
    return;
  }
  if (holding()) return;
  if (!send_buffer.empty()) {
    long n = socket->http_WriteData(send_buffer.data(), (long)send_buffer.size());
    if (n > 0) send_buffer.erase(send_buffer.begin(), send_buffer.begin() + n);
  }

  // One chunk for every connection: all of them are stepped on the main thread.
  static char chunk[65536];
  long n = socket->ReadData(chunk, sizeof chunk);
  if (n > 0) {
    response_bytes += n;
    receive_buffer.insert(receive_buffer.end(), chunk, chunk + n);
  } else if (!headers_done || receive_buffer.empty()) {
    // Nothing new, and no body bytes held back (hold_body) that are still to be written.
    return;
  }

  size_t pos = 0;
  while (!headers_done && error == 0) {
    const char* base = receive_buffer.data();
    size_t size = receive_buffer.size();
    const char* end = nullptr;
    for (size_t i = pos; i + 1 < size; ++i)
      if (base[i] == '\r' && base[i + 1] == '\n') {
        end = base + i;
        break;
      }
    if (!end) {
      if (header_bytes + (int64_t)(size - pos) > kMaxHeaderBytes) error = EMSGSIZE;
      break;
    }
    std::string line(base + pos, end);
    pos += line.size() + 2;
    header_bytes += (int64_t)line.size() + 2;
    if (header_bytes > kMaxHeaderBytes) {
      error = EMSGSIZE;
      break;
    }
    if (line.empty()) {
      if (status_code < 200) {
        // An interim block (or one without a status line): dropped whole, its headers too; the
        // final response may follow in the same bytes.
        response_headers.clear();
        continue;
      }
      headers_done = true;
      start_body();
      if (error != 0) break;
      if (!local_file.empty()) {
        if (FILE_in_temp(local_file)) {
          int fd = FILE_temp_create(local_file);
          if (fd < 0) {
            file_error = error = -fd;
          } else if (!(body_file = fdopen(fd, "wb"))) {
            file_error = error = errno;
            close(fd);
          }
        } else if (!(body_file = fopen(local_file.c_str(), "wb"))) {
          file_error = error = errno;
        }
      }
      break;
    }
    int code;
    std::string why;
    if (parse_status_line(line, code, why)) {
      status_code = code;
      reason = why;
      continue;
    }
    size_t colon = line.find(": ");
    if (colon != std::string::npos)
      response_headers.emplace(line.substr(0, colon), trim_blanks(line.substr(colon + 2)));
  }
  receive_buffer.erase(receive_buffer.begin(), receive_buffer.begin() + pos);
  if (!headers_done || error != 0) return;

  if (n > 0) last_activity = xtim.run_time;
  if (!body_file || holding()) return;
  if (chunked)
    chunked_body();
  else
    plain_body();
  if (error != 0) {
    // What is left is not part of this response: never written, and the connection is not
    // used again (the slot drops it with the failure).
    receive_buffer.clear();
    close_body_file();
  } else if (content_length == received) {
    close_body_file();
  }
}

// The headers are complete: how the body is framed, and whether it may be taken at all.
void down_class::start_body() {
  chunked = false;
  chunk_state = chunk_size;
  chunk_left = 0;
  trailer_bytes = 0;
  auto te = response_headers.find("Transfer-Encoding");
  if (te != response_headers.end()) {
    // Only the chunked coding is understood (the request asks for no other); the framing then
    // ignores any Content-Length.
    if (!ascii_equal_nocase(te->second.c_str(), "chunked")) {
      error = EPROTO;
      return;
    }
    chunked = true;
    return;
  }
  auto it = response_headers.find("Content-Length");
  if (it != response_headers.end()) {
    content_length = parse_length(it->second);
    if (content_length < 0 || (body_limit >= 0 && content_length > body_limit)) {
      error = content_length < 0 ? EPROTO : EFBIG;
      content_length = -1;
    }
  }
}

// Appends n body bytes to the file unless they would pass the bound. False on an error.
bool down_class::write_body(const char* data, int64_t n) {
  if (n <= 0) return true;
  if (body_limit >= 0 && received + n > body_limit) {
    error = EFBIG;
    return false;
  }
  received += n;
  size_t w = fwrite(data, 1, (size_t)n, body_file);
  if (w != (size_t)n && error == 0) file_error = error = errno ? errno : EIO;
  return error == 0;
}

// A body framed by its length, or (without one) by the end of the connection.
void down_class::plain_body() {
  int64_t n = (int64_t)receive_buffer.size();
  if (n == 0) return;
  bool excess = content_length >= 0 && n > content_length - received;
  if (excess) n = content_length - received;
  if (write_body(receive_buffer.data(), n) && excess) error = EPROTO;
  receive_buffer.clear();
}

// Decodes what the receive buffer holds of a chunked body: size lines (hex, extensions
// ignored), data, the CR LF after each chunk, the last chunk and its trailer lines.
void down_class::chunked_body() {
  size_t pos = 0;
  const size_t size = receive_buffer.size();
  const char* b = receive_buffer.data();
  auto line_end = [&](size_t from) -> size_t {
    for (size_t i = from; i + 1 < size; ++i)
      if (b[i] == '\r' && b[i + 1] == '\n') return i;
    return std::string::npos;
  };
  while (error == 0 && pos < size) {
    if (chunk_state == chunk_size || chunk_state == chunk_trailer) {
      // Each size line is bounded on its own and the trailer lines together, so a body of
      // many small chunks is never mistaken for an endless line; a long run without a line end
      // is not a size line or a trailer.
      const bool trailer = chunk_state == chunk_trailer;
      const int64_t room = trailer ? kMaxHeaderBytes - trailer_bytes : kMaxChunkLineBytes;
      size_t e = line_end(pos);
      int64_t taken = e == std::string::npos ? (int64_t)(size - pos) : (int64_t)(e - pos) + 2;
      if (taken > room) {
        error = EPROTO;
        break;
      }
      if (e == std::string::npos) break;
      std::string line(b + pos, b + e);
      pos = e + 2;
      if (trailer) {
        trailer_bytes += taken;
        if (line.empty()) chunk_state = chunk_done, content_length = received;
        continue;
      }
      int64_t v = 0;
      size_t i = 0, digits = 0;
      for (; i < line.size(); ++i, ++digits) {
        char c = line[i];
        int d = c >= '0' && c <= '9' ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
        if (d < 0) break;
        if (v > (INT64_MAX >> 4)) {
          error = EPROTO;
          break;
        }
        v = v * 16 + d;
      }
      if (error != 0) break;
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      if (digits == 0 || (i < line.size() && line[i] != ';')) {
        error = EPROTO;
        break;
      }
      if (v == 0) {
        chunk_state = chunk_trailer;
      } else if (body_limit >= 0 && received + v > body_limit) {
        error = EFBIG;
      } else {
        chunk_left = v;
        chunk_state = chunk_data;
      }
    } else if (chunk_state == chunk_data) {
      int64_t n = (int64_t)(size - pos) < chunk_left ? (int64_t)(size - pos) : chunk_left;
      if (!write_body(b + pos, n)) break;
      pos += (size_t)n;
      chunk_left -= n;
      if (chunk_left == 0) chunk_state = chunk_data_end;
    } else if (chunk_state == chunk_data_end) {
      if (size - pos < 2) break;
      if (b[pos] != '\r' || b[pos + 1] != '\n') {
        error = EPROTO;
        break;
      }
      pos += 2;
      chunk_state = chunk_size;
    } else {
      error = EPROTO;  // bytes after the last chunk's trailer
    }
  }
  receive_buffer.erase(receive_buffer.begin(), receive_buffer.begin() + (long)pos);
}

bool down_class::ConnectedTo(unsigned long addr, unsigned short p) {
  auto it = response_headers.find("Connection");
  if (it != response_headers.end() && ascii_equal_nocase(it->second.c_str(), "close")) return false;
  if (!(p == port && addr == address && socket && socket->GetStatus() == 3 &&
        !socket->ReceivedRelease() && receive_buffer.empty()))
    return false;
  // Bytes (or an end of stream) waiting after a complete response would be read as the start
  // of the next one.
  char byte;
  ssize_t n = recv(socket->GetDescriptor(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

int down_class::IsDone() {
  if (!socket) return 0;
  int st = socket->GetStatus();
  if (st == 2 || st == 5) return 0;
  return st == 4 || (send_buffer.empty() && headers_done && IsComplete()) ? 1 : 0;
}

int down_class::IsErr() {
  return error != 0 || !socket || socket->GetStatus() == 5 ? 1 : 0;
}

int down_class::GetStat() {
  if (!socket) return 0;
  int st = socket->GetStatus();
  if (st == 2) return 1;
  if (st == 5) return 2;
  if (st == 4 || IsComplete()) return 3;
  if (!send_buffer.empty()) return 4;
  if (!headers_done) return 6;
  return 5;
}

int down_class::GetOSErr() {
  if (error != 0) return error;
  if (socket) return socket->GetOSError();
  return 20009;
}

// ============================================================================================
// Slots
// ============================================================================================

static const char* const kUserAgent = "Installer-LIN/Vantrel DVD Installer 2.06r1";

http_class::~http_class() {
  // Pending look-ups are left alone: a pool thread may still write their records.
  for (down_class* c : connections) delete c;
}

void http_class::make_stream_if_needed(int slot) {
  while ((int)connections.size() <= slot) {
    connections.push_back(nullptr);
    lookups.push_back(nullptr);
    records.push_back(std::make_unique<dns_lookup_t>());
    slots.emplace_back();
  }
}

down_class* http_class::connection(int slot) const {
  return slot >= 0 && slot < (int)connections.size() ? connections[slot] : nullptr;
}

void http_class::drop(int slot) {
  delete connections[slot];
  connections[slot] = nullptr;
  slots[slot].may_resend = false;
}

void http_class::net_hold_body(int slot, bool hold) {
  if (slot < 0) return;
  make_stream_if_needed(slot);
  slots[slot].hold_body = hold;
}

void http_class::net_cancel(int slot) {
  if (slot >= 0 && slot < (int)connections.size()) drop(slot);
}

void http_class::net_reset() {
  for (int s = 0; s < (int)connections.size(); ++s) drop(s);
  address_cache.clear();
  for (THREAD_call* c : lookups)
    if (c) return;  // a pending look-up still writes into its record
  connections.clear();
  lookups.clear();
  records.clear();
  slots.clear();
}

void* http_class::async_dns_lookup(void* record) {
  dns_lookup_t* r = static_cast<dns_lookup_t*>(record);
  r->address = PCSBSocket::LookupAddress(r->host.c_str());
  return nullptr;
}

bool http_class::net_host_ok(const std::string& host) {
  if (host.empty() || has_control_byte(host)) return false;
  return host.find_first_of(" /") == std::string::npos;
}

bool http_class::net_path_ok(const std::string& path) {
  return !path.empty() && path[0] == '/' && !has_control_byte(path);
}

const char* http_class::ProxyHost(const char* def) const {
  return proxy_host.empty() ? def : proxy_host.c_str();
}

unsigned short http_class::ProxyPort(unsigned short def) const {
  return proxy_port_int != 0 ? (unsigned short)(proxy_port_int & 0xFFFF) : def;
}

void http_class::start_request(int slot, const std::string& host, const std::string& path,
                               const std::string& local_file, unsigned long address,
                               unsigned short port, int64_t body_limit) {
  std::map<std::string, std::string> headers;
  headers["Host"] = host;
  headers["User-agent"] = kUserAgent;
  down_class*& c = connections[slot];
  if (c && !c->ConnectedTo(address, port)) {
    delete c;
    c = nullptr;
  }
  slots[slot].may_resend = c != nullptr;
  if (!c) c = new down_class(address, port);
  c->body_limit = body_limit;
  c->MakeRequest(path.c_str(), false, headers, nullptr, 0, local_file.c_str());
}

std::string http_class::last_error(int slot) const {
  return slot >= 0 && slot < (int)slots.size() ? slots[slot].last_error : std::string();
}

int http_class::local_file_error(int slot) const {
  return slot >= 0 && slot < (int)slots.size() ? slots[slot].file_error : 0;
}

int http_class::failed_status(int slot) const {
  return slot >= 0 && slot < (int)slots.size() ? slots[slot].failed_status : 0;
}

// The words for a failed transfer, most telling cause first.
static std::string failure_words(down_class* c) {
  if (c->error == EFBIG) return "the server sent more than the file can hold";
  if (c->error == EPROTO) return "the server's answer is malformed";
  int e = c->GetOSErr();
  if (e > 0 && e < 20000) return strerror(e);
  if (e != 0) return "Error code " + std::to_string(e);
  if (c->status_code > 0 && (c->status_code < 200 || c->status_code > 299))
    return "HTTP " + std::to_string(c->status_code) + " " + printable(c->reason);
  return "the server closed the connection before the file was complete";
}

void http_class::fail_report(int slot, down_class* c, const std::string& host,
                             const std::string& path, const std::string& local_file) {
  slots[slot].last_error = failure_words(c);
  slots[slot].file_error = c->file_error;
  slots[slot].failed_status = c->status_code > 0 ? c->status_code : 0;
  xer << "HTTP Error for " << printable(local_file) << "\n"
      << "   server     =" << printable(host) << "\n"
      << "   file       =" << printable(path) << "\n"
      << "   IsDone     =" << c->IsDone() << "\n"
      << "   IsComplete =" << c->IsComplete() << "\n"
      << "   IsErr      =" << c->IsErr() << "\n"
      << "   GetStat    =" << c->GetStat() << "\n"
      << "   GetOSErr   =" << c->GetOSErr() << "\n"
      << "   response   =" << printable(c->reason) << " (#" << c->status_code << ")\n\n";
}

int http_class::net_check(int slot, const std::string& host, const std::string& path,
                          const std::string& local_file, int64_t body_limit) {
  if (slot < 0)
    MACIBM_alert(0, "net_check error! A download slot cannot be negative!", "-", "-",
                 std::to_string(slot), t_crash);
  make_stream_if_needed(slot);
  static bool networking = false;
  if (!networking) networking = PCSBSocket::StartupNetworking(true);

  down_class* c = connections[slot];
  if (!c || c->content_length == c->received) {
    slots[slot].file_error = 0;  // a new transfer: no local file has failed it yet
    slots[slot].failed_status = 0;
    // Outside text never reaches a request line or header, nor the resolver.
    if (host.empty() || has_control_byte(host) || has_control_byte(path)) {
      slots[slot].last_error = "the server name or the path cannot be requested";
      xer << "HTTP Error for " << printable(local_file) << "\n"
          << "   refused: the server name or the path holds a control character or is empty\n"
          << "   server     =" << printable(host) << "\n"
          << "   file       =" << printable(path) << "\n\n";
      return 2;
    }
    slot_state& st = slots[slot];
    if (!lookups[slot] && !address_cache.count(host)) {
      dns_lookup_t& r = *records[slot];
      r.host = proxy_host.empty() ? host : proxy_host;
      r.address = 0;
      st.lookup_for = host;
      lookups[slot] = THREAD_run_async(async_dns_lookup, &r);
    }
    if (lookups[slot] && THREAD_is_done(lookups[slot], 0)) {
      THREAD_cleanup(lookups[slot]);
      lookups[slot] = nullptr;
      address_cache[st.lookup_for] = records[slot]->address;
    }
    auto it = address_cache.find(host);
    if (it == address_cache.end()) return 0;
    if (it->second == 0) {
      // Not kept: a resolver that failed once (no network yet, a server name briefly missing)
      // is asked again by the next request.
      address_cache.erase(it);
      st.last_error = "the server name " + printable(host) + " cannot be found";
      return 2;
    }

    if (host.back() == '/')
      MACIBM_alert(0, "net_check error! You have a dirchar at the end of the server name!",
                   "You should not!",
                   "Our convention is that a server name is simply a server name... with no slash!",
                   host, t_crash);
    if (path.empty() || path[0] != '/')
      MACIBM_alert(0,
                   "net_check error! You do not have a dirchar at the beginning of the directory "
                   "name!",
                   "You should!",
                   "Our convention is that a directory name does start with a slash because it "
                   "must include the hard drive,which is a dir char on unix!",
                   path, t_crash);
    unsigned short port = proxy_port_int != 0 ? (unsigned short)(proxy_port_int & 0xFFFF) : 80;
    start_request(slot, host, path, local_file, it->second, port, body_limit);
    c = connections[slot];
  }

  if (!c) return 0;
  c->hold_body = slots[slot].hold_body;
  c->DoProcessing();

  PCSBSocket* s = c->socket;
  int st = s ? s->GetStatus() : 0;
  bool complete = c->IsComplete();
  // The peer closing its side ends the transfer: nothing more will come.
  bool peer_closed = s && s->ReceivedRelease();
  if (complete || st == 4 || st == 5 || !s || c->error != 0 || peer_closed) {
    if (c->status_code >= 200 && c->status_code <= 299 && complete && c->error == 0 && s &&
        st != 5)
      return 1;
    if (slots[slot].may_resend && c->response_bytes == 0 && c->error == 0 && !complete) {
      // A kept connection the server closed while it stood idle: send once more on a new one.
      unsigned long address = c->address;
      unsigned short port = c->port;
      xer << "HTTP: the server closed a kept connection; sending again for "
          << printable(local_file) << "\n";
      drop(slot);
      start_request(slot, host, path, local_file, address, port, body_limit);
      slots[slot].may_resend = false;
      return 0;
    }
    fail_report(slot, c, host, path, local_file);
    drop(slot);
    return 2;
  }
  if (st == 2 && xtim.run_time > c->last_activity + kConnectSeconds) {
    // A host whose address drops packets never refuses: without this the request would wait
    // out the answer's whole time-out before anything says that it failed.
    slots[slot].last_error = "no connection within " + std::to_string((int)kConnectSeconds) +
                             " seconds";
    xer << "Connect timeout for " << printable(local_file) << "\n"
        << "   server     =" << printable(host) << "\n"
        << "   file       =" << printable(path) << "\n\n";
    drop(slot);
    return 2;
  }
  if (xtim.run_time > c->last_activity + 60.0f) {
    slots[slot].last_error = "no answer for 60 seconds";
    xer << "Timeout for " << printable(local_file) << "\n"
        << "   server     =" << printable(host) << "\n"
        << "   file       =" << printable(path) << "\n\n";
    drop(slot);
    return 2;
  }
  return 0;
}

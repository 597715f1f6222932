// HTTP connection and download slots against a server on 127.0.0.1 that the test drives byte by
// byte. The slots reach it through a proxy port without a proxy host: the connection goes to the
// named host itself on that port, with the absolute URI in the request line.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <errno.h>
#include <unistd.h>

#include <sys/socket.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "OGL_extensions.h"
#include "PCSBSocket.h"
#include "UTL_threadpool.h"
#include "harness/http_server.h"
#include "harness/log_test.h"
#include "hl_thread.h"
#include "http.h"
#include "xtim.h"

namespace {

const char* kAgent = "User-agent: Installer-LIN/Vantrel DVD Installer 2.06r1\r\n";

uint64_t fake_now = 0;
uint64_t fake_source() { return fake_now; }

struct Http : vt_log_test {
  vt_loop_listener srv;
  std::string file;
  Http() : vt_log_test("http"), file(dir / "body.bin") {}
  void SetUp() override {
    vt_log_test::SetUp();
    fake_now = 1000000000ull;
    xtim_class::set_time_source(fake_source);
    xtim_class::reset_for_test();
    xtim.xtim_update();
    http.net_reset();
    http.proxy_host.clear();
    http.proxy_port_int = srv.port;
  }
  void TearDown() override {
    http.net_reset();
    http.proxy_port_int = 0;
    http.proxy_host.clear();
    xtim_class::set_time_source(nullptr);
    vt_log_test::TearDown();
  }
  // Moves the frame clock on.
  void advance(double seconds) {
    fake_now += (uint64_t)(seconds * 1e6);
    xtim.xtim_update();
  }
  int64_t limit = http_class::kSmallBodyLimit;  // the body bound check() passes
  int check(int slot, const std::string& path, const std::string& host = "127.0.0.1") {
    return http.net_check(slot, host, path, file, limit);
  }
  // Steps the slot until its request has reached the server; `fd` is the server's end (an open
  // one is read from, -1 accepts a new connection). Returns the request bytes.
  std::string request(int slot, const std::string& path, int& fd,
                      const std::string& host = "127.0.0.1") {
    std::string got;
    for (int i = 0; i < 3000 && got.find("\r\n\r\n") == std::string::npos; ++i) {
      EXPECT_EQ(check(slot, path, host), 0);
      if (fd < 0) fd = srv.accept_one(1);
      if (fd >= 0) got += vt_read_some(fd, 1, "\r\n\r\n");
    }
    return got;
  }
  // A fresh start (no connection, empty file and log), then slot 3's request for "/x.zip"
  // answered with response. Returns the server's end of the connection (-1 when none came).
  int exchange(const std::string& response) {
    http.net_reset();
    vt_write_file(file, "");
    xer.close();
    xer.open(log_path);
    int fd = -1;
    request(3, "/x.zip", fd);
    if (fd >= 0) vt_send_all(fd, response);
    return fd;
  }
  // Steps the slot until it reports an end (bounded); 0 when it never did.
  int finish(int slot, const std::string& path, const std::string& host = "127.0.0.1") {
    for (int i = 0; i < 3000; ++i) {
      int r = check(slot, path, host);
      if (r != 0) return r;
      usleep(500);
    }
    return 0;
  }
};

std::string get_line(const std::string& host, const std::string& uri_path) {
  return "GET http://" + host + uri_path + " HTTP/1.1\r\nHost: " + host + "\r\n" + kAgent + "\r\n";
}

// The exact request, and a response parsed whether it arrives whole or one byte per read: an
// interim block dropped with its headers, header names in any case (first value wins), a
// header without ": " ignored.
TEST_F(Http, RequestBytesAndResponseParsing) {
  const std::string response =
      "HTTP/1.1 100 Continue\r\nX-Interim: 1\r\n\r\n"
      "HTTP/1.1 200 OK\r\ncontent-LENGTH: 5\r\nX-Dup: first\r\nx-dup: second\r\n"
      "NoSpace:x\r\n\r\nhello";
  for (bool split : {false, true}) {
    SCOPED_TRACE(split ? "one byte per read" : "whole");
    http.net_reset();
    int fd = -1;
    EXPECT_EQ(request(5, "/dir/a b.zip", fd), get_line("127.0.0.1", "/dir/a%20b.zip"));
    EXPECT_EQ(http.connections.size(), 6u);  // slots 0 to 4 exist, empty
    EXPECT_EQ(http.connections[4], nullptr);
    down_class* c = http.connection(5);
    ASSERT_NE(c, nullptr);
    int r = 0;
    if (!split) {
      ASSERT_TRUE(vt_send_all(fd, response));
      r = finish(5, "/dir/a b.zip");
    } else {
      for (size_t i = 0; i < response.size(); ++i) {
        ASSERT_TRUE(vt_send_all(fd, response.substr(i, 1)));
        ASSERT_TRUE(vt_readable(c->socket->GetDescriptor(), 2000));
        r = check(5, "/dir/a b.zip");
        if (i + 1 < response.size()) {
          ASSERT_EQ(r, 0) << "byte " << i;
        }
      }
    }
    ASSERT_EQ(r, 1);  // a slot that failed has freed its connection
    EXPECT_EQ(vt_read_file(file), "hello");
    EXPECT_EQ(c, http.connection(5));  // kept for the next request
    EXPECT_EQ(c->status_code, 200);
    EXPECT_EQ(c->reason, "OK");
    EXPECT_EQ(c->content_length, 5);
    EXPECT_EQ(c->received, 5);
    EXPECT_EQ(c->response_headers.count("X-Interim"), 0u);
    EXPECT_EQ(c->response_headers.at("X-DUP"), "first");
    EXPECT_EQ(c->response_headers.count("NoSpace"), 0u);
    close(fd);
  }
}

// How a transfer ends. Every failure ends when the server answers or closes, never on the
// time-out (the frame clock stands still here), and writes the failure report.
TEST_F(Http, EndsOfATransfer) {
  struct row {
    const char* name;
    std::string response;
    bool close_after;
    int result;
    std::string report;  // expected part of the log ("" for success)
    std::string body;    // expected file contents
  };
  const row rows[] = {
      {"status line without reason", "HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nok", false, 1, "",
       "ok"},
      {"404 with a complete body", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot here!",
       false, 2,
       "   IsDone     =1\n   IsComplete =1\n   IsErr      =0\n   GetStat    =3\n"
       "   GetOSErr   =0\n   response   =Not Found (#404)\n\n",
       "not here!"},
      {"no length, server closes", "HTTP/1.1 200 OK\r\n\r\nsome bytes", true, 2,
       "   IsComplete =0\n", "some bytes"},
      {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", true, 2,
       "   IsComplete =0\n", "abc"},
      // The excess is not written, and the response fails as malformed.
      {"more than announced", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdef", false, 2,
       "   GetOSErr   =" + std::to_string(EPROTO) + "\n", "abc"},
      {"closed before any answer", "", true, 2, "   response   = (#0)\n\n", ""},
      {"header block over 64 KB",
       "HTTP/1.1 200 OK\r\nX-Big: " + std::string(66 * 1024, 'a') + "\r\nContent-Length: 1\r\n\r\nx",
       false, 2, "   GetOSErr   =" + std::to_string(EMSGSIZE) + "\n", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    int fd = exchange(r.response);
    ASSERT_GE(fd, 0);
    if (r.close_after) close(fd);
    EXPECT_EQ(finish(3, "/x.zip"), r.result);
    if (!r.close_after) close(fd);
    std::string l = log();
    if (r.result == 1) {
      EXPECT_EQ(l, "");
      EXPECT_NE(http.connection(3), nullptr);
    } else {
      EXPECT_NE(l.find("HTTP Error for " + file + "\n   server     =127.0.0.1\n"
                       "   file       =/x.zip\n"),
                std::string::npos)
          << l;
      EXPECT_NE(l.find(r.report), std::string::npos) << l;
      EXPECT_EQ(l.find("Timeout"), std::string::npos);
      EXPECT_EQ(http.connection(3), nullptr);  // a failed slot starts anew
    }
    if (!r.body.empty()) {
      EXPECT_EQ(vt_read_file(file), r.body);
    }
  }
}

// A slot that holds bodies back reads a successful answer up to its headers and takes none of
// its body (however much the server sent) until it is let go; then the body arrives whole. Any
// other answer is read and fails as usual.
TEST_F(Http, HeldBodyWaitsUntilLetGo) {
  // (exchange starts the slot afresh; its answer is read by the checks below.)
  int fd = exchange("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello");
  ASSERT_GE(fd, 0);
  http.net_hold_body(3, true);
  down_class* c = nullptr;
  for (int i = 0; i < 3000 && !(c && c->holding()); ++i) {
    ASSERT_EQ(check(3, "/x.zip"), 0);
    c = http.connection(3);
    usleep(200);
  }
  ASSERT_TRUE(c && c->holding());
  for (int i = 0; i < 20; ++i) EXPECT_EQ(check(3, "/x.zip"), 0);
  EXPECT_EQ(http.connection(3)->received, 0);
  EXPECT_EQ(vt_read_file(file), "");
  http.net_hold_body(3, false);
  EXPECT_EQ(finish(3, "/x.zip"), 1);
  EXPECT_EQ(vt_read_file(file), "hello");
  close(fd);

  fd = exchange("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot here!");
  ASSERT_GE(fd, 0);
  http.net_hold_body(3, true);
  EXPECT_EQ(finish(3, "/x.zip"), 2);
  EXPECT_NE(log().find("   response   =Not Found (#404)\n"), std::string::npos) << log();
  close(fd);
  http.net_hold_body(3, false);
}

// A response without "Connection: close" leaves the socket for the slot's next request; after
// that header (in any case, in every locale: a Turkish one lowers no "I" to "i") the next
// request goes out on a new connection.
TEST_F(Http, KeptConnectionReusedUntilCloseInAnyCase) {
  for (const std::string& locale : vt_name_locales()) {
    SCOPED_TRACE(locale);
    vt_locale_scope in_locale(locale);
    int fd = -1;
    request(3, "/one", fd);
    vt_send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n1");
    ASSERT_EQ(finish(3, "/one"), 1);

    int same = fd;
    EXPECT_EQ(request(3, "/two", same), get_line("127.0.0.1", "/two"));
    EXPECT_EQ(same, fd);
    EXPECT_EQ(srv.accept_one(0), -1);  // no second connection
    vt_send_all(fd, "HTTP/1.1 200 OK\r\nCONNECTION: CLOSE\r\nContent-Length: 1\r\n\r\n2");
    ASSERT_EQ(finish(3, "/two"), 1);
    EXPECT_EQ(vt_read_file(file), "2");

    int fresh = -1;
    EXPECT_EQ(request(3, "/three", fresh), get_line("127.0.0.1", "/three"));
    EXPECT_GE(fresh, 0);
    EXPECT_NE(fresh, fd);
    EXPECT_EQ(vt_read_some(fd, 2000), "");  // the old connection was closed
    // The slot ends with no connection kept, for the next locale's round.
    vt_send_all(fresh, "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 1\r\n\r\n3");
    EXPECT_EQ(finish(3, "/three"), 1);
    close(fd);
    close(fresh);
  }
}

// The server drops a kept connection while it stands idle: the request goes out on a new
// connection (seen before sending, or sent once more after the old one failed); when the new
// one fails too, the request fails.
TEST_F(Http, KeptConnectionClosedMeanwhileIsSentAgainOnce) {
  int fd = -1;
  request(3, "/one", fd);
  vt_send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n1");
  ASSERT_EQ(finish(3, "/one"), 1);
  close(fd);

  int fresh = -1;
  EXPECT_EQ(request(3, "/two", fresh), get_line("127.0.0.1", "/two"));
  vt_send_all(fresh, "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n2");
  EXPECT_EQ(finish(3, "/two"), 1);
  EXPECT_EQ(vt_read_file(file), "2");

  // Again, and now nothing listens any more: one new attempt, then the failure report.
  close(fresh);
  srv.close_now();
  EXPECT_EQ(finish(3, "/three"), 2);
  std::string l = log();
  EXPECT_NE(l.find("HTTP Error for " + file), std::string::npos) << l;
  EXPECT_NE(l.find("   file       =/three\n"), std::string::npos) << l;
}

// Chunked bodies are stored decoded, byte-exact, whether they arrive whole or one byte per read
// (size lines in either case, extensions and trailers passed over, a Content-Length beside the
// coding ignored); the connection stays for the next request.
TEST_F(Http, ChunkedBodyDecoded) {
  std::string payload;
  for (int i = 0; i < 3000; ++i) payload += (char)(i * 7 + i / 251);
  std::string body = "a;name=value\r\n" + payload.substr(0, 10) + "\r\n" + "B5A\r\n" +
                     payload.substr(10, 0xB5A) + "\r\n" + "0\r\nX-Trailer: 1\r\n\r\n";
  ASSERT_EQ(10 + 0xB5A, 2916);
  payload.resize(2916);
  const std::string response =
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\nContent-Length: 5\r\n\r\n" + body;
  for (bool split : {false, true}) {
    SCOPED_TRACE(split ? "one byte per read" : "whole");
    http.net_reset();
    int fd = -1;
    request(3, "/c.zip", fd);
    ASSERT_GE(fd, 0);
    down_class* c = http.connection(3);
    int r = 0;
    if (!split) {
      ASSERT_TRUE(vt_send_all(fd, response));
      r = finish(3, "/c.zip");
    } else {
      for (size_t i = 0; i < response.size() && r == 0; ++i) {
        ASSERT_TRUE(vt_send_all(fd, response.substr(i, 1)));
        ASSERT_TRUE(vt_readable(c->socket->GetDescriptor(), 2000));
        r = check(3, "/c.zip");
        if (i + 1 < response.size()) {
          ASSERT_EQ(r, 0) << "byte " << i;
        }
      }
    }
    ASSERT_EQ(r, 1) << log();  // a slot that failed has freed its connection
    EXPECT_EQ(vt_read_file(file), payload);
    EXPECT_EQ(c->received, 2916);
    EXPECT_EQ(c, http.connection(3));
    close(fd);
  }
}

// A large file through a chunking proxy: 100,000 small chunks whose size lines add up to far
// more than a header block arrive byte-exact, and the connection stays for the next request.
TEST_F(Http, ManySmallChunksArriveWhole) {
  std::string payload, body;
  for (int i = 0; i < 100000; ++i) {
    int n = 1 + i % 31;  // one and two hex digits
    std::string data;
    for (int k = 0; k < n; ++k) data += (char)((i * 13 + k * 7) & 0xFF);
    char size_line[16];
    snprintf(size_line, sizeof size_line, i % 2 ? "%x\r\n" : "%X\r\n", n);
    body += size_line + data + "\r\n";
    payload += data;
  }
  body += "0\r\n\r\n";
  int fd = -1;
  request(3, "/big.zip", fd);
  ASSERT_GE(fd, 0);
  std::atomic<bool> poured{false};
  std::thread pour([&] {
    vt_send_all(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + body);
    poured = true;
  });
  down_class* c = http.connection(3);
  int r = 0;
  // Bounded by steps that found nothing to read once every byte was sent: before that, nothing
  // to read only means the pouring thread has not been run yet.
  for (int idle = 0; r == 0 && idle < 200;) {
    r = check(3, "/big.zip");
    if (r == 0 && !vt_readable(c->socket->GetDescriptor(), 100) && poured) ++idle;
  }
  // A slot that ended in failure has freed its connection: only a whole body leaves one to read.
  if (r != 1) shutdown(fd, SHUT_RDWR);  // lets a send blocked on a full socket go
  pour.join();
  if (r != 1) close(fd);
  ASSERT_EQ(r, 1) << log();
  EXPECT_TRUE(vt_read_file(file) == payload) << "the file differs from the chunks' data";
  EXPECT_EQ(c->received, (int64_t)payload.size());
  EXPECT_EQ(c, http.connection(3));
  close(fd);
}

// A size line longer than any real one, and a trailer section above the header bound, fail as
// malformed even though each chunk is small.
TEST_F(Http, OverlongSizeLineOrTrailerFails) {
  const std::string head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  std::string trailer;
  while (trailer.size() < 70 * 1024) trailer += "X-T: " + std::string(100, 't') + "\r\n";
  const std::string rows[] = {
      head + "3;" + std::string(5000, 'e') + "\r\nabc\r\n0\r\n\r\n",
      head + "3\r\nabc\r\n0\r\n" + trailer + "\r\n",
  };
  for (const std::string& response : rows) {
    int fd = exchange(response);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(finish(3, "/x.zip"), 2);
    EXPECT_NE(log().find("   GetOSErr   =" + std::to_string(EPROTO) + "\n"), std::string::npos)
        << log();
    close(fd);
  }
}

// Bodies that would fill the disk or break the framing fail the response, write nothing past
// the bound and drop the connection: a chunk or a declared length above the bound, malformed
// chunk lines, bytes after the last chunk, a coding other than chunked.
TEST_F(Http, BadOrOversizedBodiesFail) {
  struct row {
    const char* name;
    std::string response;
    int err;
    std::string body;  // what the file may hold
  };
  const std::string head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  const row rows[] = {
      {"declared length above the bound", "HTTP/1.1 200 OK\r\nContent-Length: 1001\r\n\r\nab",
       EFBIG, ""},
      {"chunk above the bound", head + "10\r\n0123456789abcdef\r\n3E0\r\nxyz", EFBIG,
       "0123456789abcdef"},
      {"chunks adding up above the bound",
       head + "1F4\r\n" + std::string(500, 'a') + "\r\n1F5\r\n" + std::string(501, 'b') + "\r\n",
       EFBIG, std::string(500, 'a')},
      {"size line not hex", head + "zz\r\nabc\r\n", EPROTO, ""},
      {"empty size line", head + "\r\nabc\r\n", EPROTO, ""},
      {"size that overflows", head + "10000000000000000\r\nabc", EPROTO, ""},
      {"data longer than its chunk", head + "3\r\nabcdef\r\n0\r\n\r\n", EPROTO, "abc"},
      {"bytes after the last chunk", head + "3\r\nabc\r\n0\r\n\r\nHTTP/1.1 200 OK\r\n", EPROTO,
       "abc"},
      {"size line without an end", head + std::string(70 * 1024, '1'), EPROTO, ""},
      {"another coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n3\r\nabc",
       EPROTO, ""},
  };
  limit = 1000;
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    int fd = exchange(r.response);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(finish(3, "/x.zip"), 2);  // on its own: the server keeps the connection open
    EXPECT_NE(log().find("   GetOSErr   =" + std::to_string(r.err) + "\n"), std::string::npos)
        << log();
    EXPECT_EQ(vt_read_file(file), r.body);
    EXPECT_EQ(http.connection(3), nullptr);
    EXPECT_EQ(vt_read_some(fd, 2000), "");  // the client closed its end
    close(fd);
  }
}

// A body without a length from a server that never stops: the transfer fails once the bound is
// reached, and the file never holds more than the bound.
TEST_F(Http, EndlessBodyStopsAtTheBound) {
  limit = 256 * 1024;
  int fd = -1;
  request(3, "/endless", fd);
  ASSERT_GE(fd, 0);
  std::atomic<bool> stop{false};
  std::thread pour([&] {
    vt_send_all(fd, "HTTP/1.1 200 OK\r\n\r\n");
    std::string block(16 * 1024, 'z');
    while (!stop && vt_send_all(fd, block)) {
    }
  });
  int r = 0;
  for (int i = 0; i < 20000 && r == 0; ++i) {
    r = check(3, "/endless");
    if (r == 0) usleep(200);
  }
  stop = true;
  shutdown(fd, SHUT_RDWR);
  pour.join();
  close(fd);
  EXPECT_EQ(r, 2);
  EXPECT_LE((int64_t)vt_read_file(file).size(), limit);
  EXPECT_NE(log().find("   GetOSErr   =" + std::to_string(EFBIG) + "\n"), std::string::npos)
      << log();
  EXPECT_EQ(http.last_error(3), "the server sent more than the file can hold");
}

// A server that pads its responses: bytes that arrive after a complete response are never read
// as the next response; the next request goes out on a new connection and gets its own file.
TEST_F(Http, PaddingAfterAResponseIsNotTheNextResponse) {
  int fd = -1;
  request(3, "/one", fd);
  vt_send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\none");
  ASSERT_EQ(finish(3, "/one"), 1);
  // The padding arrives once the response has been taken whole.
  down_class* c = http.connection(3);
  ASSERT_NE(c, nullptr);
  vt_send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nBAD");
  ASSERT_TRUE(vt_readable(c->socket->GetDescriptor(), 5000));

  int fresh = -1;
  EXPECT_EQ(request(3, "/two", fresh), get_line("127.0.0.1", "/two"));
  ASSERT_GE(fresh, 0);
  EXPECT_NE(fresh, fd);
  vt_send_all(fresh, "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\ntwo");
  EXPECT_EQ(finish(3, "/two"), 1);
  EXPECT_EQ(vt_read_file(file), "two");
  EXPECT_EQ(vt_read_some(fd, 2000), "");  // the padded connection was closed
  close(fd);
  close(fresh);
}

// A server that takes the request and never answers fails on the frame clock's 60 seconds.
TEST_F(Http, SilentServerTimesOut) {
  int fd = -1;
  request(3, "/slow.zip", fd);
  ASSERT_GE(fd, 0);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(check(3, "/slow.zip"), 0);
  advance(59.5);
  EXPECT_EQ(check(3, "/slow.zip"), 0);
  advance(1.0);
  EXPECT_EQ(check(3, "/slow.zip"), 2);
  EXPECT_EQ(log(), "Timeout for " + file + "\n   server     =127.0.0.1\n   file       =/slow.zip\n\n");
  EXPECT_EQ(http.connection(3), nullptr);
  close(fd);
}

// A host that drops packets never answers the connection request: the request fails on the
// frame clock's 20 seconds, well before the answer's time-out, with its own report.
TEST_F(Http, BlackHoledConnectFailsAfterTwentySeconds) {
  vt_black_hole hole;
  ASSERT_TRUE(hole.ok);
  http.proxy_port_int = hole.port;
  for (int i = 0; i < 20; ++i) EXPECT_EQ(check(3, "/x.zip"), 0);
  ASSERT_NE(http.connection(3), nullptr);
  EXPECT_EQ(http.connection(3)->GetStat(), 1);  // still connecting
  advance(19.5);
  EXPECT_EQ(check(3, "/x.zip"), 0);
  advance(1.0);
  EXPECT_EQ(check(3, "/x.zip"), 2);
  EXPECT_EQ(log(), "Connect timeout for " + file +
                       "\n   server     =127.0.0.1\n   file       =/x.zip\n\n");
  EXPECT_EQ(http.last_error(3), "no connection within 20 seconds");
  EXPECT_EQ(http.connection(3), nullptr);
}

TEST_F(Http, RefusedConnectFailsAtOnce) {
  srv.close_now();
  testing::internal::CaptureStderr();
  int r = finish(3, "/x.zip");
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(r, 2);
  std::string l = log();
  EXPECT_NE(l.find("   GetOSErr   =" + std::to_string(ECONNREFUSED) + "\n"), std::string::npos) << l;
  EXPECT_EQ(l.find("Timeout"), std::string::npos);
}

// With a proxy host the proxy is looked up and connected to; the request names the server.
TEST_F(Http, ProxyHostGetsTheAbsoluteUri) {
  http.proxy_host = "127.0.0.1";
  int fd = -1;
  EXPECT_EQ(request(4, "/a.zip", fd, "files.example"), get_line("files.example", "/a.zip"));
  EXPECT_EQ(http.address_cache.at("files.example"), htonl(INADDR_LOOPBACK));
  vt_send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nab");
  EXPECT_EQ(finish(4, "/a.zip", "files.example"), 1);
  close(fd);
}

// Hostile names: a control byte in the host or path would end the request line early and let
// the rest forge headers. Refused before any look-up or connection.
TEST_F(Http, ControlBytesRefusedBeforeAnything) {
  struct row {
    std::string host, path, shown;
  };
  const row rows[] = {{"127.0.0.1\r\nX-Evil: 1", "/a.zip", "127.0.0.1??X-Evil: 1"},
                      {"127.0.0.1", "/a.zip\r\nX-Evil: 1", "/a.zip??X-Evil: 1"},
                      {"127.0.0.1", "/a\tb.zip", "/a?b.zip"},
                      {"", "/a.zip", "   server     ="}};
  for (const row& r : rows) {
    EXPECT_EQ(http.net_check(3, r.host, r.path, file), 2) << r.shown;
    EXPECT_NE(log().find(r.shown + "\n"), std::string::npos) << r.shown;
  }
  EXPECT_EQ(srv.accept_one(50), -1);
  EXPECT_EQ(log().find('\t'), std::string::npos);
  EXPECT_TRUE(http.address_cache.empty());

  // What a reader of outside server entries checks before it hands them to net_check.
  EXPECT_TRUE(http_class::net_host_ok("files.example"));
  EXPECT_FALSE(http_class::net_host_ok("files.example/"));
  EXPECT_FALSE(http_class::net_host_ok("files example"));
  EXPECT_FALSE(http_class::net_host_ok(""));
  EXPECT_TRUE(http_class::net_path_ok("/Vantrel 10/"));
  EXPECT_FALSE(http_class::net_path_ok("Vantrel 10/"));
  EXPECT_FALSE(http_class::net_path_ok("/a\nb/"));
}

// A host that does not resolve fails that request only: the failure is not remembered, so the
// next request looks the name up again (a resolver that failed once may answer later).
TEST_F(Http, UnresolvedHostLookedUpAgain) {
  EXPECT_EQ(check(3, "/a.zip", "bad..name"), 2);
  EXPECT_EQ(http.address_cache.count("bad..name"), 0u);
  EXPECT_EQ(http.last_error(3), "the server name bad..name cannot be found");
  EXPECT_EQ(check(6, "/b.zip", "bad..name"), 2);
  EXPECT_EQ(http.records[6]->host, "bad..name");  // its own, new look-up
  EXPECT_EQ(log(), "");
}

// Look-ups on a pool thread: the tables grow for a higher slot while two look-ups wait; each
// look-up still writes into its own record (AddressSanitizer would see a moved one).
TEST_F(Http, LookUpsOnAPoolThreadSurviveTableGrowth) {
  struct blocker : UTL_pool_task {
    std::atomic<bool> started{false}, go{false};
    int do_it(int) override {
      started = true;
      while (!go) usleep(200);
      return 0;
    }
    const char* get_debug_name() override { return "blocker"; }
  } block;
  glExt.threaded_avail = 0;  // pool threads without GL, as the capability probe leaves it
  g_threadpool = new UTL_threadpool(1);
  g_threadpool->queue_task(&block, 0);
  for (int i = 0; i < 4000 && !block.started; ++i) usleep(500);
  ASSERT_TRUE(block.started);

  EXPECT_EQ(check(0, "/a.zip"), 0);
  ASSERT_NE(http.lookups[0], nullptr);  // waiting behind the blocker
  EXPECT_EQ(http.net_check(40, "bad..name", "/b.zip", file), 0);
  EXPECT_EQ(http.records.size(), 41u);
  block.go = true;
  int fd = -1;
  request(0, "/a.zip", fd);
  EXPECT_EQ(http.address_cache.at("127.0.0.1"), htonl(INADDR_LOOPBACK));
  for (int i = 0; i < 4000 && http.lookups[40]; ++i) {
    http.net_check(40, "bad..name", "/b.zip", file);
    usleep(500);
  }
  delete g_threadpool;
  g_threadpool = nullptr;
  if (fd >= 0) close(fd);
}

}  // namespace

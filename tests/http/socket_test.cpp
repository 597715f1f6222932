// The non-blocking TCP socket, both sides, on 127.0.0.1 only.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "PCSBSocket.h"
#include "harness/http_server.h"

namespace {

const unsigned long kLoopback = htonl(INADDR_LOOPBACK);

// Polls GetStatus until it leaves `from` (bounded); returns the last status.
int status_after(PCSBSocket& s, int from) {
  int st = s.GetStatus();
  for (int i = 0; i < 2000 && st == from; ++i) {
    usleep(500);
    st = s.GetStatus();
  }
  return st;
}

// Reads until n bytes came or the bound ran out.
std::string read_bytes(PCSBSocket& s, size_t n) {
  std::string out;
  char buf[256];
  for (int i = 0; i < 2000 && out.size() < n; ++i) {
    long got = s.ReadData(buf, sizeof buf);
    if (got > 0)
      out.append(buf, (size_t)got);
    else
      usleep(500);
  }
  return out;
}

// A client connected to a loopback listener, and the server's end of it.
struct connected_pair {
  PCSBSocket listener{0, true, kLoopback};
  PCSBSocket client{0, false};
  PCSBSocket* server = nullptr;
  unsigned short port = 0;
  connected_pair() {
    PCSBSocket::ConnectionData d;
    listener.GetAddresses(&d);
    port = d.local_port;
    client.Connect(kLoopback, port);
  }
  ~connected_pair() { delete server; }
};

TEST(Socket, ListenAcceptExchangeAndPeerClose) {
  connected_pair p;
  ASSERT_EQ(status_after(p.client, 2), 3);
  ASSERT_EQ(status_after(p.listener, 1), 2);  // a connection is waiting
  p.server = p.listener.Accept();
  ASSERT_NE(p.server, nullptr);
  EXPECT_EQ(p.server->GetStatus(), 3);
  EXPECT_EQ(p.listener.GetStatus(), 1);

  PCSBSocket::ConnectionData d;
  p.client.GetAddresses(&d);
  EXPECT_EQ(d.remote_address, kLoopback);
  EXPECT_EQ(d.remote_port, p.port);
  EXPECT_EQ(d.local_address, (unsigned long)INADDR_LOOPBACK);

  char buf[16];
  EXPECT_EQ(p.client.ReadData(buf, sizeof buf), 0);  // nothing yet: would block
  EXPECT_EQ(p.server->http_WriteData("ping", 4), 4);
  EXPECT_EQ(read_bytes(p.client, 4), "ping");

  // The peer closes its sending side after its data: a read returns 0 and flags it, and the
  // socket stays connected (this side may still send).
  p.server->Release();
  long got = 1;
  for (int i = 0; i < 2000 && !p.client.ReceivedRelease(); ++i) {
    got = p.client.ReadData(buf, sizeof buf);
    usleep(200);
  }
  EXPECT_EQ(got, 0);
  EXPECT_TRUE(p.client.ReceivedRelease());
  EXPECT_EQ(p.client.GetStatus(), 3);
  EXPECT_EQ(p.client.http_WriteData("pong", 4), 4);
  EXPECT_EQ(read_bytes(*p.server, 4), "pong");

  // Once this side is released too, the end of stream closes the socket.
  p.client.Release();
  EXPECT_EQ(p.client.ReadData(buf, sizeof buf), -1);
  EXPECT_EQ(p.client.GetStatus(), 4);
}

// A refused connect must never pass for a connected socket (writable alone is not enough).
TEST(Socket, RefusedConnectNeverCountsAsConnected) {
  vt_loop_listener closed;
  unsigned short port = closed.port;
  closed.close_now();
  PCSBSocket s(0, false);
  testing::internal::CaptureStderr();
  s.Connect(kLoopback, port);
  int st = status_after(s, 2);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(st == 4 || st == 5) << st;
  EXPECT_EQ(s.GetOSError(), ECONNREFUSED);
  EXPECT_EQ(s.GetStatus(), st);  // nothing moves it back
}

TEST(Socket, ResetClosesQuietlyAndBrokenPipeFailsLoudly) {
  {
    // The server aborts the connection (RST): the read fails with ECONNRESET, status 4, silent.
    vt_loop_listener srv;
    PCSBSocket client(0, false);
    client.Connect(kLoopback, srv.port);
    int fd = srv.accept_one(2000);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(status_after(client, 2), 3);
    linger l = {1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    close(fd);
    testing::internal::CaptureStderr();
    char buf[4];
    long got = 0;
    for (int i = 0; i < 2000 && got == 0; ++i) {
      got = client.ReadData(buf, sizeof buf);
      if (got == 0) usleep(500);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(got, -1);
    EXPECT_EQ(client.GetStatus(), 4);
  }
  {
    // Writing after this side shut its sending down: EPIPE, status 5, the sending line.
    connected_pair p;
    ASSERT_EQ(status_after(p.client, 2), 3);
    p.client.Release();
    testing::internal::CaptureStderr();
    EXPECT_EQ(p.client.http_WriteData("x", 1), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "LINUX: NET: Some sort of error while sending! 32\n");
    EXPECT_EQ(p.client.GetStatus(), 5);
    EXPECT_EQ(p.client.GetOSError(), EPIPE);
  }
}

TEST(Socket, BindToAPortInUseFails) {
  PCSBSocket first(0, true, kLoopback);
  PCSBSocket::ConnectionData d;
  first.GetAddresses(&d);
  testing::internal::CaptureStderr();
  PCSBSocket second(d.local_port, true, kLoopback);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "LINUX: NET: I could not even bind the socket! Uh-oh!\n");
  EXPECT_EQ(second.GetStatus(), 5);
  EXPECT_EQ(second.GetOSError(), EADDRINUSE);
}

TEST(Socket, LookupAddress) {
  // Dotted addresses are taken as they stand (no resolver call); a name whose labels cannot be
  // encoded fails before any query could be sent.
  EXPECT_EQ(PCSBSocket::LookupAddress("127.0.0.1"), kLoopback);
  EXPECT_EQ(PCSBSocket::LookupAddress("10.1.2.3"), (unsigned long)inet_addr("10.1.2.3"));
  EXPECT_EQ(PCSBSocket::LookupAddress("bad..name"), 0u);
  EXPECT_TRUE(PCSBSocket::StartupNetworking(true));
}

}  // namespace

// Non-blocking IPv4 TCP socket (Linux).
#include "PCSBSocket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

// Errors that mean the connection is gone rather than that something is wrong here: the socket
// turns "closed" and nothing is printed.
static bool is_closing_error(int err) {
  // This list decides between status 4, which is quiet, and status 5, which is traced, in
  // GetStatus, http_WriteData and ReadData.
  switch (err) {
    case ENETDOWN:
    case ENETUNREACH:
    case ENETRESET:
    case ECONNABORTED:
    case ECONNRESET:
    case ETIMEDOUT:
    case ECONNREFUSED:
    case EHOSTUNREACH:
      return true;
    default:
      return false;
  }
}

static void set_non_blocking(int fd) {
  int on = 1;
  ioctl(fd, FIONBIO, &on);
}

// Callers pass errno straight after the call that failed, before anything else can change it, and
// GetOSError reports it later.
void PCSBSocket::fail(int err) {
  status = 5;
  os_error = err;
}

PCSBSocket::PCSBSocket(unsigned short port, bool listen_flag, unsigned long bind_address) {
  // SOCK_CLOEXEC keeps the descriptor out of any child program started with exec.
  descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) {
    fprintf(stderr, "LINUX: NET: I could not even create the socket! Uh-oh!\n");
    fail(errno);
    return;
  }
  int on = 1;
  // TCP_NODELAY sends small writes at once instead of gathering them; if it cannot be set, only a
  // line is printed and the socket goes on.
  if (setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0)
    printf("-----------------------Could not set TCP_NODELAY on port %d-------------\n", port);
  sockaddr_in a;
  memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = (in_addr_t)bind_address;
  if (bind(descriptor, (sockaddr*)&a, sizeof a) != 0) {
    fprintf(stderr, "LINUX: NET: I could not even bind the socket! Uh-oh!\n");
    fail(errno);
    return;
  }
  // After a failed bind the descriptor stays open and blocking, and the destructor closes it.
  set_non_blocking(descriptor);
  if (listen_flag) {
    listening = true;
    if (listen(descriptor, 128) != 0) {
      fprintf(stderr, "LINUX: NET: I could not start listening! Uh-oh!\n");
      fail(errno);
    }
  }
}

// accept4 does not pass non-blocking mode on to the new descriptor, so it is set here; listening
// stays false.
PCSBSocket::PCSBSocket(int fd) : descriptor(fd), status(3) { set_non_blocking(descriptor); }

PCSBSocket::~PCSBSocket() {
  // A constructor whose socket() call failed leaves -1, so there is nothing to shut down or close.
  if (descriptor < 0) return;
  shutdown(descriptor, SHUT_RDWR);
  close(descriptor);
}

void PCSBSocket::Connect(unsigned long address, unsigned short port) {
  if (descriptor < 0) return;
  status = 2;
  sockaddr_in a;
  memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = (in_addr_t)address;
  if (connect(descriptor, (sockaddr*)&a, sizeof a) == 0) {
    status = 3;
    return;
  }
  // A non-blocking connect normally stops here with EINPROGRESS; status stays 2 and GetStatus
  // polls for the outcome.
  if (errno == EAGAIN || errno == EINPROGRESS) return;
  fprintf(stderr, "LINUX: NET: Some sort of connect error! %d\n", errno);
  fail(errno);
}

int PCSBSocket::GetStatus() {
  // On a listening socket, readable means a connection is waiting: status becomes 2 until Accept
  // sets it back to 1.
  if (status == 1) {
    if (!listening) return 1;
    pollfd p = {descriptor, POLLIN, 0};
    int r = poll(&p, 1, 0);
    if (r > 0) return status = 2;
    if (r == 0) return 1;
    // An interrupted poll leaves the status as it was, so the next call simply polls again.
    if (errno == EINTR) return status;
    fprintf(stderr, "LINUX: NET: Some sort of socket error! %d\n", r);
    fail(errno);
    return status;
  }
  if (status == 2 && !listening) {
    pollfd p = {descriptor, POLLOUT, 0};
    int r = poll(&p, 1, 0);
    if (r == 0) return 2;
    if (r < 0) {
      if (errno == EINTR) return status;
      fprintf(stderr, "LINUX: NET: Some sort of socket error while connecting! %d (errno=%d sock=%d)\n",
              r, errno, descriptor);
      fail(errno);
      return status;
    }
    // Writable alone does not mean connected: a refused connect is writable too, with its
    // error waiting in SO_ERROR.
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    // For example, err 0 with POLLHUP set fails this test, and the next one turns it into status 4
    // with os_error 0.
    if (err == 0 && (p.revents & POLLOUT) && !(p.revents & (POLLERR | POLLHUP))) return status = 3;
    if (err == 0 || is_closing_error(err)) {
      status = 4;
      os_error = err;
    } else {
      fprintf(stderr, "LINUX: NET: Some sort of connect error! %d\n", err);
      fail(err);
    }
    return status;
  }
  return status;
}

long PCSBSocket::http_WriteData(const void* data, long length) {
  // MSG_NOSIGNAL: a peer that has gone gives EPIPE here whatever the process does with SIGPIPE.
  ssize_t n = send(descriptor, data, (size_t)length, MSG_NOSIGNAL);
  if (n >= 0) return (long)n;
  int err = errno;
  // Would-block and interrupted sends return 0 and leave the status alone, so the caller just
  // tries again on a later pass.
  if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR) return 0;
  if (is_closing_error(err)) {
    status = 4;
    return -1;
  }
  fprintf(stderr, "LINUX: NET: Some sort of error while sending! %d\n", err);
  fail(err);
  return -1;
}

long PCSBSocket::ReadData(void* buffer, long size) {
  ssize_t n = recv(descriptor, buffer, (size_t)size, 0);
  if (n > 0) return (long)n;
  // A 0 from recv is the peer's orderly close: it is reported as 0 until this side has called
  // Release, then as -1 with status 4.
  if (n == 0) {
    received_release = true;
    if (released) {
      status = 4;
      return -1;
    }
    return 0;
  }
  int err = errno;
  if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR) return 0;
  if (is_closing_error(err)) {
    status = 4;
    return -1;
  }
  fprintf(stderr, "LINUX: NET: Some sort of error while recving! %d\n", err);
  fail(err);
  return -1;
}

void PCSBSocket::Release() {
  released = true;
  // released is set before shutdown, so even a failed shutdown makes a later end-of-stream read
  // report the close.
  if (shutdown(descriptor, SHUT_WR) != 0) fail(errno);
}

void PCSBSocket::Disconnect() {
  // The descriptor stays open until the destructor closes it.
  if (descriptor >= 0) shutdown(descriptor, SHUT_RDWR);
  status = 4;
}

PCSBSocket* PCSBSocket::Accept() {
  // Status goes back to 1 first, so the next GetStatus polls again; with nothing waiting, accept4
  // fails on the non-blocking socket and null is returned.
  status = 1;
  int fd = accept4(descriptor, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return nullptr;
  return new PCSBSocket(fd);
}

void PCSBSocket::GetAddresses(ConnectionData* record) {
  sockaddr_in a;
  socklen_t len = sizeof a;
  // The record is zeroed first, so an end whose address cannot be read stays 0.
  memset(record, 0, sizeof *record);
  memset(&a, 0, sizeof a);
  if (getpeername(descriptor, (sockaddr*)&a, &len) == 0) {
    // The remote address keeps network byte order and the local one is turned to host order, as
    // ConnectionData's fields state.
    record->remote_address = a.sin_addr.s_addr;
    record->remote_port = ntohs(a.sin_port);
  }
  len = sizeof a;
  memset(&a, 0, sizeof a);
  if (getsockname(descriptor, (sockaddr*)&a, &len) == 0) {
    record->local_address = ntohl(a.sin_addr.s_addr);
    record->local_port = ntohs(a.sin_port);
  }
}

unsigned long PCSBSocket::LookupAddress(const char* name) {
  if (!name) return 0;
  in_addr_t dotted = inet_addr(name);
  if (dotted != INADDR_NONE) return dotted;
  // getaddrinfo rather than gethostbyname: the look-up may run on a pool thread, and
  // gethostbyname's static result is not safe there.
  addrinfo hints;
  memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &res) != 0 || !res) return 0;
  // Only the first result is used; with AF_INET in the hints, every entry is a sockaddr_in.
  unsigned long address = ((sockaddr_in*)res->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(res);
  return address;
}

bool PCSBSocket::StartupNetworking(bool) { return true; }

void PCSBSocket::ShutdownNetworking(bool) {}

int printf_null(const char*, ...) { return 0; }

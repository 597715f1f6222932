#pragma once
// One IPv4 TCP socket in non-blocking mode behind a small status machine, so that downloads can
// be driven from the frame loop without ever waiting, and the blocking host-name look-up.
//
// Status: 1 idle (bound) or listening, 2 connecting (on a listening socket: a connection is
// waiting), 3 connected, 4 closed, 5 failed. A failure is recorded in the status and the OS error;
// nothing here throws or raises an alert. Unexpected errors are traced on standard error with
// lines that begin "LINUX: NET: ". A socket belongs to one thread; LookupAddress may run on any.
#include <netinet/in.h>

class PCSBSocket {
 public:
  struct ConnectionData {
    unsigned long local_address;   // host byte order
    unsigned short local_port;     // host byte order
    unsigned long remote_address;  // network byte order, as the system returns it
    unsigned short remote_port;    // host byte order
  };

  // Creates a socket bound to the port (0: any) on bind_address (network byte order; any local
  // address unless given), non-blocking; with listen it listens (backlog 128). On failure the
  // status is 5 with the OS error set.
  PCSBSocket(unsigned short port, bool listen, unsigned long bind_address = INADDR_ANY);
  // Wraps an already connected descriptor (owned from now on): status 3, non-blocking.
  explicit PCSBSocket(int descriptor);
  // Shuts the connection down both ways and closes the descriptor.
  virtual ~PCSBSocket();
  PCSBSocket(const PCSBSocket&) = delete;
  PCSBSocket& operator=(const PCSBSocket&) = delete;

  // Starts connecting to address (network byte order) and port (host byte order). A refused
  // connect that the system reports at once leaves status 5.
  void Connect(unsigned long address, unsigned short port);
  // The status, after polling a connecting or listening socket (zero time-out). A connecting
  // socket counts as connected only when the system reports no pending error (SO_ERROR 0);
  // a refused or reset connect becomes 4, any other error 5.
  int GetStatus();
  // One send: the bytes accepted, 0 when the socket would block, -1 on failure (status 4 for the
  // closing errors, else 5). A peer that has gone fails with EPIPE (status 5), never a signal.
  long http_WriteData(const void* data, long length);
  // One receive: the bytes read; 0 when nothing is waiting, or when the peer closed its side
  // (ReceivedRelease then turns true) and this side has not been released; -1 on failure or
  // close.
  long ReadData(void* buffer, long size);
  // Shuts the sending side down.
  void Release();
  // Shuts both directions down; status 4.
  void Disconnect();
  // Takes a waiting connection from a listening socket: a new connected socket (the caller owns
  // it), or null.
  PCSBSocket* Accept();
  // The address and port of both ends.
  void GetAddresses(ConnectionData* record);
  int GetOSError() const { return os_error; }
  bool ReceivedRelease() const { return received_release; }
  int GetDescriptor() const { return descriptor; }

  // The IPv4 address (network byte order) of a dotted address or host name, or 0. Blocks for as
  // long as the resolver takes. Any thread.
  static unsigned long LookupAddress(const char* name);
  // Nothing needs starting or stopping on this platform.
  static bool StartupNetworking(bool flag);
  static void ShutdownNetworking(bool flag);

 private:
  void fail(int err);

  int descriptor = -1;
  int status = 1;
  int os_error = 0;
  bool received_release = false;
  bool released = false;
  bool listening = false;
};

// A printf-shaped function that prints nothing and returns 0.
int printf_null(const char* format, ...);

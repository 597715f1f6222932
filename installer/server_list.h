#pragma once
// The update servers' list and the directory download of the web flows. The list
// "/serverlist9.txt" comes from the maker's web host on HTTP slot 0; the chosen server's
// "directory.txt.zip" comes on slot 1 and only its "directory.txt" is unpacked into the private
// temporary folder, where the install engine reads it. Main thread only; nothing here waits.
#include <set>
#include <string>

// The maker's web host that serves the list. Tests reach a loopback server through the proxy
// preferences ("_proxy_host", "_proxy_port_int"), which carry the absolute request there.
extern const char* const kServerListHost;
// No more servers than this are kept, whatever the list and the options add.
const int kMaxServers = 16;
// Installers newer than this version are announced by the list's INS_VERSION record.
const int kInstallerVersion = 20603;

// Reads the records of a list (the header already checked; [p, end) from the first record)
// into `servers` and `install_name`, with the beta flag choosing BETA or FINAL. Returns 0 when
// the list ended (ENDOFLIST or its end), or 1 at an INS_VERSION record above this installer's
// version, with its web address in `address` (reading stops there).
int read_server_records(const char* p, const char* end, int beta, std::string& address);

// Applies "--install_name", "--server", "--add_server" and "--server_clone" in that order.
// A refused value (a bad name, a server without "/" or with a bad host or path, no room) is
// logged and changes nothing.
void apply_server_options();

// One slice of the web flows' wait: fetches and reads the list while `servers` is empty, then
// downloads, unpacks and reads the current server's directory, moving stg's directory state
// from 0 to 1 and on to 2 (header refused) or 3 (read). States 2 and 3 are left alone.
void UTL_download_directory();

// --- Retries of the list and the directory -------------------------------------------------
// A failed attempt (no answer, an error status, a bad archive, a list without servers) is
// followed by a pause before the next one: 1, 2, 4 ... seconds, at most web_retry_max_seconds,
// measured on the frame clock, so the steps keep drawing and taking input meanwhile. A directory
// attempt that a server failed (no archive, or one that cannot be unpacked) is followed by one
// at another server, drawn at random among the others; one that failed writing into the
// temporary folder asks the same server again.
struct web_retry_t {
  int failures = 0;         // failed attempts in a row; 0 after a success
  float next_attempt = 0;   // frame-clock seconds before which nothing is asked
  std::string last_error;   // why the last attempt failed, in English words
  // The last attempt failed on this computer (its answer could not be written into the
  // temporary folder), not at the server.
  bool local = false;
  // Why the directory archive could not be unpacked (the unpack's codes), each told once in a
  // notice since the last success: a captive portal's page answers every attempt alike.
  std::set<int> told;
};
extern web_retry_t web_retry;
// The longest pause between two attempts, in seconds (lowered by tests).
extern float web_retry_max_seconds;
// After this many failed attempts in a row the steps say that the servers cannot be reached.
const int kUnreachableAfter = 3;
// Forgets the failures: the next call asks at once. Main thread.
void web_retry_reset();
// True once kUnreachableAfter attempts in a row have failed.
bool web_servers_unreachable();
// The frame-clock time of the next attempt while the list or the directory waits for it after
// a failure (nothing to poll meanwhile), else -1.
float web_retry_due();

// The local files of the list and the directory (in the private temporary folder).
std::string server_list_local_path();
std::string directory_zip_local_path();
std::string directory_local_path();

#pragma once
// Result codes of the file layer and their sentences. A result is 0 (success), a POSIX errno
// value, or one of the layer's own codes below. The sentences are English and never translated;
// callers put them into a translated message of their own through a placeholder.
#include <string>

enum file_error_code {
  err_zip_open = 20001,            // a zip or 7z archive cannot be opened
  err_zip_short_read = 20002,      // short read of a zip entry
  err_zip_create = 20003,          // a zip archive cannot be created
  err_zip_short_write = 20004,     // short write of a 7z item
  err_zip_fork_too_big = 20005,    // nothing raises it
  err_file_open_read = 20006,      // a file cannot be opened for reading
  err_net_reconnect = 20007,       // nothing raises it
  err_net_bad_state = 20008,       // nothing raises it
  err_net_no_connection = 20009,   // a download slot has no connection
  err_net_write_file = 20010,      // nothing raises it
  err_net_no_host = 20011,         // a host name gives no address
  err_zip_bad_fork = 20012,        // nothing raises it
  err_no_mz_header = 20013,        // make_file_large_address_aware: no "MZ"
  err_no_pe_signature = 20014,     // make_file_large_address_aware: no "PE\0\0"
  err_not_regular_file = 20025,    // a named pipe, device or socket where a file was expected
  err_unpacked_missing = 20026,    // an archive unpacked without error but lacked the wanted file
  err_unpacked_md5 = 20027,        // an unpacked file's MD5 differs from the wanted signature
  err_folder_replaced = 20030      // the folder being written into was removed or replaced
};

struct err_msg_t {
  int code;
  const char* text;
};
// 50 rows (own codes 20001-20012, then 38 errno rows) and a terminating {0, nullptr}.
extern const err_msg_t kErrMsgs[51];

// "" for 0; the text of the first kErrMsgs row with this code (or of the layer's later codes);
// otherwise "Error code %d" filled with the code. Any thread.
std::string error_str(int code);

#pragma once
// Unpacking zip and 7z archives into a folder, and writing a one-file zip archive.
//
// Every operation returns 0 or a result code whose sentence error_str gives: the file layer's
// own codes (below and in the error table), an errno value, or a zip library code (negative).
// A failure is also written to the log `xer` with the source file and line of the step that
// failed and the entry concerned. Entries are checked at the door: a name that is absolute or has
// an empty, "." or ".." part, a link that could point outside the destination, or an entry path
// that would pass through an existing symbolic link below the destination folder is refused,
// and nothing is written outside the destination folder. (The destination folder itself is
// reached as its caller's rules say: by its path, or walked from a base folder as
// item_check_t::base_fd tells.) Each file is written under a temporary name beside its place
// and renamed over it only once complete, so a failed unpack never leaves a half-written file
// behind.
// Several unpacks may run at once on different threads.
#include <cstdint>
#include <functional>
#include <string>

class folder_walk;

// Result codes of the archive operations beyond errno values and the file layer's codes (20001
// archive cannot be opened, 20002 entry cannot be read to its end, 20003 zip cannot be created,
// 20004 writing into a zip archive failed, 20006 source file cannot be opened or read).
enum archive_code_t {
  ARC_ERR_UNSAFE_NAME = 20015,   // entry name absolute, empty, or with "", "." or ".." parts
  ARC_ERR_LINK_OUT = 20016,      // link entry whose target could leave the destination
  ARC_ERR_THROUGH_LINK = 20017,  // entry path passes through an existing symbolic link
  ARC_ERR_SHORT_WRITE = 20018,   // an unpacked file could not be written completely
  ARC_ERR_CLOSE = 20019,         // closing an unpacked file failed
  ARC_ERR_7Z_DATA = 20020,       // 7z data cannot be decoded
  ARC_ERR_7Z_CRC = 20021,        // 7z checksum mismatch
  ARC_ERR_7Z_METHOD = 20022,     // 7z compression method or filter not supported
  ARC_ERR_7Z_READ = 20023,       // 7z archive cannot be read (truncated, I/O error)
  ARC_ERR_7Z_MEMORY = 20024,     // not enough memory to decode a 7z block
  ARC_ERR_NO_ENTRY = 20028,      // the archive holds no plain file of the name asked for
  ARC_ERR_TOO_LARGE = 20029,     // the item is larger than the caller's limit (max_bytes)
  ARC_ERR_ZIP_BAD = -103,        // minizip: the zip archive is damaged
  ARC_ERR_ZIP_CRC = -105,        // minizip: an entry's checksum does not match
};

// The sentence for one of the archive codes above (never translated), or null for any other code.
// error_str consults it for the codes its own table lacks. Any thread.
const char* archive_error_text(int code);

// The system's error (an errno value) behind a code an unpack on this thread just returned: the
// code itself when it is one; for ARC_ERR_SHORT_WRITE and ARC_ERR_CLOSE, what the write or close
// met (no space, over quota...), kept when either was returned; 0 for every other code. A caller
// that must tell a failure that will repeat for every file (a full disk) from a damaged archive
// asks this right after the unpack, on the same thread. Any thread.
int archive_failure_errno(int code);

// What a caller asks of the one file it unpacks with archive_item_to_file. The checks are made
// on the bytes as they are written, before the file is renamed into place: a file that fails
// them is discarded, and whatever was at its place stays.
struct item_check_t {
  std::string want_md5;    // wanted MD5 signature (32 hexadecimal digits); empty: any bytes
  uint64_t max_bytes = 0;  // a larger file fails with ARC_ERR_TOO_LARGE; 0: any size
  std::string label;       // how log lines name the archive; empty: by its path
  std::string got_md5;     // out: the signature of the bytes unpacked (empty when none were)
  // With a folder's descriptor here, out_dir is a path relative to that folder ("" for the
  // folder itself, else ending in '/'), and the file lands below that very folder even when
  // another folder has taken its path since. out_dir is walked one folder at a time from there
  // (FILE_open_folder_at), each folder matched without regard to case as the path rules match
  // it and opened relative to its parent. -1: out_dir is a path of its own.
  int base_fd = -1;
  // With base_fd: the walk of the pass writing below base_fd, which records each folder of
  // out_dir as first met and refuses one replaced since (err_folder_replaced, nothing
  // unpacked). Null: folders are matched and followed only.
  folder_walk* folders = nullptr;
  // Asked before the unpack begins and again right before the file is renamed into place: a
  // non-zero code is the unpack's result, and the file is discarded (whatever was at its place
  // stays). Empty: always placed.
  std::function<int()> may_place;
};

// While on, every unpack shares one listing of each destination folder for the case-insensitive
// match, read once and kept up to date with the names the unpacks make, instead of reading each
// folder again for every new file. Turn it on for a pass that alone writes into its
// destination, and off when the pass ends (which drops the listings). Any thread; an unpack
// already running keeps the listings it began with.
void FILE_share_folder_listings(bool on);

// Unpacks every entry of a zip archive (folders, files, unix symbolic links; "__MACOSX" entries
// are skipped) into out_dir, which ends in '/'. Files keep their unix mode (& 0777; 0644 when the
// archive has none) and their stored date. With rename non-zero the first entry is written as
// *name; a non-null name receives the first entry's stored name. Stops at the first failing
// entry (entries before it stay); a damaged list of contents gives ARC_ERR_ZIP_BAD. Any thread.
int zip_to_file(const std::string& zip_path, const std::string& out_dir, std::string* name,
                int rename);

// Unpacks every file item of a 7z archive into out_dir (ending in '/'); folder items are skipped,
// so the folders must exist. Items keep a stored unix mode (else 0644) and date. With rename
// non-zero the first file item is written as *name; a non-null name receives each item's output
// path. 7z decoding failures give the ARC_ERR_7Z_* codes. Any thread.
int p7z_to_file(const std::string& p7z_path, const std::string& out_dir, std::string* name,
                int rename);

// Unpacks from a zip archive, or from a 7z archive when the path ends in ".7z", only the plain
// file stored exactly as item_name, to out_dir + item_name (out_dir ends in '/'), under the
// rules above. The file replaces what is at its place only when it is whole and passes `check`
// (when given); every other item (other names, folders, links, a second item of the same name)
// is skipped and logged with the archive's name. Returns 0; ARC_ERR_NO_ENTRY when the archive
// holds no such plain file; err_unpacked_md5 when the bytes are not check->want_md5;
// ARC_ERR_TOO_LARGE when the file is larger than check->max_bytes (no more than max_bytes of it
// is ever written, whatever size the archive lists); or another code of the unpack. Any thread.
int archive_item_to_file(const std::string& archive, const std::string& item_name,
                         const std::string& out_dir, item_check_t* check = nullptr);

// The same for an archive already read into memory (bytes): `archive` tells its kind (a 7z
// archive when it ends in ".7z") and names it in log lines; no file is read. Any thread.
int archive_bytes_item_to_file(const std::string& archive, const std::string& bytes,
                               const std::string& item_name, const std::string& out_dir,
                               item_check_t* check = nullptr);

// Writes src as the only entry of a new zip archive at zip_path (deflate, default level), named by
// the part of src after its last '/', with src's date and mode; a partial archive is removed on
// failure. Does not follow a symbolic link at zip_path. Any thread.
int file_to_zip(const std::string& src, const std::string& zip_path);

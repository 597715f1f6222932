#pragma once
// Fixtures for the archive and MD5 tests: archives written entry by entry (for names the
// command-line tools refuse to store), tree snapshots, the 7-Zip program, random bytes.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct raw_entry {
  std::string name;
  std::string data;
  uint32_t unix_mode = 0100644;  // upper half of the external attributes; 0 for none
  bool store = false;            // stored instead of deflated
};
// Writes a zip archive with exactly these names (minizip). Returns false on failure.
bool write_raw_zip(const std::string& path, const std::vector<raw_entry>& entries);
// Writes a 7z archive with exactly these names (libarchive's 7z writer); an entry whose mode is
// a link type stores data as the link target.
bool write_raw_7z(const std::string& path, const std::vector<raw_entry>& entries);

// The bytes of a zip archive made by the zip program (links stored as links) in a scratch folder
// below `work` (a folder path ending in '/'), holding these files (name, content) and then these
// links (name, target).
typedef std::vector<std::pair<std::string, std::string>> named_texts;
std::string zip_tool_archive(const std::string& work, const named_texts& files,
                             const named_texts& links = {});

// Everything below root (not following links): relative path -> "type:mode:size:content-digest"
// (links: target). Used to show that nothing outside a destination changed.
std::map<std::string, std::string> snapshot_tree(const std::string& root);

// The 7-Zip command-line program ("7zz" or "7z"), empty when none is installed.
std::string seven_zip();
// The MD5 signature of bytes, in the directory's form (32 lower-case hexadecimal digits).
std::string md5_of(const std::string& bytes);
// Deterministic pseudo-random bytes (compressible when text is true).
std::string random_bytes(size_t n, uint32_t seed, bool text = false);
// Reads the whole log written to path after flushing `xer`.
std::string read_log(const std::string& path);

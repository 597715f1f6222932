/*
 * Helpers for the archive tests. They write zip archives through minizip and 7z archives through
 * libarchive, one entry at a time, and build zip archives with the zip program. They also snapshot
 * a folder tree, find the 7-Zip program, compute MD5 text, make repeatable pseudo-random bytes and
 * read the log. The helpers share no state except the global log `xer`, which read_log flushes
 * before reading.
 */
#include "archive_fixtures.h"

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstring>
#include <ctime>
#include <functional>

#include "harness/test_env.h"
#include "hl_types.h"
#include "md5.h"

bool write_raw_zip(const std::string& path, const std::vector<raw_entry>& entries) {
  zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zf) return false;
  bool ok = true;
  for (const raw_entry& e : entries) {
    zip_fileinfo zi;
    memset(&zi, 0, sizeof zi);
    zi.tmz_date.tm_year = 2021;
    zi.tmz_date.tm_mday = 1;
    // The Unix mode goes in the upper 16 bits of the external attributes, so a mode of 0 leaves
    // the entry with no Unix mode at all.
    zi.external_fa = (uLong)e.unix_mode << 16;
    // Stored entries use method 0 at level 0; the others use raw deflate (-MAX_WBITS) at level 6.
    // The "version made by" value (3 << 8) | 20 marks a Unix host, so readers take the upper half
    // of external_fa as the mode. Once ok is false, the && skips every later library call.
    ok = ok && zipOpenNewFileInZip4_64(zf, e.name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr,
                                       e.store ? 0 : Z_DEFLATED, e.store ? 0 : 6, 0, -MAX_WBITS,
                                       DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                       (3u << 8) | 20, 0, 0) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zf, e.data.data(), (unsigned)e.data.size()) == ZIP_OK;
    ok = ok && zipCloseFileInZip(zf) == ZIP_OK;
  }
  // zipClose runs even after a failed entry, so the archive handle is always released.
  return zipClose(zf, nullptr) == ZIP_OK && ok;
}

bool write_raw_7z(const std::string& path, const std::vector<raw_entry>& entries) {
  archive* a = archive_write_new();
  archive_write_set_format_7zip(a);
  archive_write_set_format_option(a, "7zip", "compression", "store");
  bool ok = archive_write_open_filename(a, path.c_str()) == ARCHIVE_OK;
  for (const raw_entry& e : entries) {
    archive_entry* ent = archive_entry_new();
    archive_entry_set_pathname(ent, e.name.c_str());
    archive_entry_set_mode(ent, e.unix_mode);
    archive_entry_set_mtime(ent, 1600000000, 0);
    // A link entry stores its data as the link target, with size 0.
    if ((e.unix_mode & S_IFMT) == S_IFLNK) {
      archive_entry_set_symlink(ent, e.data.c_str());
      archive_entry_set_size(ent, 0);
    } else {
      archive_entry_set_size(ent, (la_int64_t)e.data.size());
    }
    ok = ok && archive_write_header(a, ent) == ARCHIVE_OK;
    // Data is written only for regular files with bytes. A mode of 0 (no type bits) or a folder
    // mode writes the header alone; 0100000 still counts as a regular file.
    if ((e.unix_mode & S_IFMT) == S_IFREG && !e.data.empty())
      ok = ok && archive_write_data(a, e.data.data(), e.data.size()) == (la_ssize_t)e.data.size();
    archive_entry_free(ent);
  }
  ok = archive_write_close(a) == ARCHIVE_OK && ok;
  archive_write_free(a);
  return ok;
}

std::string zip_tool_archive(const std::string& work, const named_texts& files,
                             const named_texts& links) {
  std::string src = work + "src/", zip = work + "out.zip";
  // Clears the source folder and the archive left by an earlier call with the same `work`.
  vt_sh("rm -rf '" + src + "' '" + zip + "'");
  vt_mkdirs(src);
  std::string names;
  for (const auto& f : files) {
    vt_write_file(src + f.first, f.second);
    names += " '" + f.first + "'";
  }
  for (const auto& l : links) {
    if (symlink(l.second.c_str(), (src + l.first).c_str()) != 0) return std::string();
    names += " '" + l.first + "'";
  }
  // -y stores links as links and -X leaves out extra file attributes. A failed link or zip run
  // returns an empty string.
  if (vt_sh("cd '" + src + "' && zip -q -X -y ../out.zip" + names) != 0) return std::string();
  return vt_read_file(zip);
}

std::map<std::string, std::string> snapshot_tree(const std::string& root) {
  std::map<std::string, std::string> out;
  // Held in a std::function so the lambda can call itself for subfolders.
  std::function<void(const std::string&)> walk = [&](const std::string& rel) {
    std::string full = root + rel;
    DIR* d = opendir(full.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
      if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
      std::string r = rel + e->d_name;
      struct stat st;
      // lstat does not follow links, so a link to a folder is recorded as a link and never walked
      // into.
      if (lstat((root + r).c_str(), &st) != 0) continue;
      // Example: a 3-byte regular file with mode 0100644 gives "33188:3:" followed by the hash of
      // its content.
      std::string v = std::to_string(st.st_mode) + ":" + std::to_string(st.st_size);
      if (S_ISLNK(st.st_mode)) {
        char t[4096];
        ssize_t n = readlink((root + r).c_str(), t, sizeof t);
        // If readlink fails, the target is recorded as empty.
        v += ":" + std::string(t, n > 0 ? (size_t)n : 0);
      } else if (S_ISREG(st.st_mode)) {
        v += ":" + std::to_string(std::hash<std::string>()(vt_read_file(root + r)));
      }
      out[r] = v;
      if (S_ISDIR(st.st_mode)) walk(r + "/");
    }
    closedir(d);
  };
  walk("");
  return out;
}

std::string seven_zip() {
  // Returns the first executable found, in this fixed order.
  for (const char* p : {"/usr/bin/7zz", "/usr/bin/7z", "/usr/local/bin/7zz", "/usr/local/bin/7z"})
    if (access(p, X_OK) == 0) return p;
  return "";
}

std::string md5_of(const std::string& bytes) {
  MD5_CTX ctx;
  MD5Init(&ctx);
  MD5UpdateWide(&ctx, (const unsigned char*)bytes.data(), (uint32_t)bytes.size());
  MD5Final(&ctx);
  return MD5_digest_text(ctx.digest);
}

std::string random_bytes(size_t n, uint32_t seed, bool text) {
  std::string s(n, '\0');
  // Seed 0 starts from state 1. The three shift steps below are a 32-bit xorshift, a generator
  // that stays at 0 forever if its state is 0.
  uint32_t x = seed * 2654435761u + 1;
  static const char words[] = "the quick brown fox jumps over lazy dogs 0123456789\n";
  for (size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // sizeof words - 1 leaves out the terminating NUL, so text output uses only the listed
    // characters. Binary output takes the top byte of the state.
    s[i] = text ? words[x % (sizeof words - 1)] : (char)(x >> 24);
  }
  return s;
}

std::string read_log(const std::string& path) {
  // Flushes first so lines still buffered in xer are in the file before it is read.
  xer.flush();
  return vt_read_file(path);
}

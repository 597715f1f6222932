// STAND-IN: zip and 7z extraction through libarchive, replaced by the archives/MD5 issue.
#include "FILE_compress_standin.h"

#include <archive.h>
#include <archive_entry.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Accepts a relative entry name with no ".." part, while "." and empty parts pass. The loop runs
// until s passes the end, so the last part is checked even when empty: "a/b/" yields "a", "b" and
// "" and passes, while "a/../b" fails.
static bool entry_name_safe(const std::string& n) {
  if (n.empty() || n[0] == '/') return false;
  size_t s = 0;
  while (s <= n.size()) {
    size_t e = n.find('/', s);
    if (e == std::string::npos) e = n.size();
    std::string c = n.substr(s, e - s);
    if (c == "..") return false;
    s = e + 1;
  }
  return true;
}

// Reads each zip or 7z entry into dest, the format being found from the archive's content, and
// stops at the first failure, leaving earlier entries in place. Returns 0, 20001 when the archive
// cannot be opened, EINVAL for a refused name, an errno value, 20004 or 20002.
static int extract_all(const std::string& archive, const std::string& dest) {
  struct archive* a = archive_read_new();
  archive_read_support_format_zip(a);
  archive_read_support_format_7zip(a);
  archive_read_support_filter_all(a);
  if (archive_read_open_filename(a, archive.c_str(), 65536) != ARCHIVE_OK) {
    archive_read_free(a);
    return 20001;
  }
  int rc = 0;
  archive_entry* e;
  int r;
  while ((r = archive_read_next_header(a, &e)) == ARCHIVE_OK) {
    std::string name = archive_entry_pathname(e) ? archive_entry_pathname(e) : "";
    if (!entry_name_safe(name)) { rc = EINVAL; break; }
    std::string out = dest + name;
    if (archive_entry_filetype(e) == AE_IFDIR) {
      if (out.back() == '/') out.pop_back();
      if (mkdir(out.c_str(), 0755) != 0 && errno != EEXIST) { rc = errno; break; }
      continue;
    }
    // Removing what is there first lets open create a fresh file, and O_NOFOLLOW makes open fail
    // rather than follow a link put there in between.
    unlink(out.c_str());
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
    if (fd < 0) { rc = errno; break; }
    const void* buf;
    size_t size;
    la_int64_t off;
    int dr;
    while ((dr = archive_read_data_block(a, &buf, &size, &off)) == ARCHIVE_OK)
      if (write(fd, buf, size) != (ssize_t)size) { rc = errno ? errno : 20004; break; }
    // Data that ends in anything but ARCHIVE_EOF means the entry was not read to its end.
    if (!rc && dr != ARCHIVE_EOF) rc = 20002;
    if (close(fd) != 0 && !rc) rc = errno;
    // Any execute bit in the stored mode makes the file 0755; otherwise it keeps the 0644 given to
    // open, less the umask.
    if (!rc && (archive_entry_perm(e) & 0111)) chmod(out.c_str(), 0755);
    if (rc) break;
  }
  // A header loop that stops other than at ARCHIVE_EOF is reported as 20002.
  if (!rc && r != ARCHIVE_EOF) rc = 20002;
  archive_read_free(a);
  return rc;
}

// name and flag are ignored, and both formats go through the same reader.
int zip_to_file(const std::string& archive, const std::string& dest, std::string*, int) {
  return extract_all(archive, dest);
}
int p7z_to_file(const std::string& archive, const std::string& dest, std::string*, int) {
  return extract_all(archive, dest);
}

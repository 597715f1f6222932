/*
 * Turns the file layer's result codes into English sentences. The kErrMsgs table pairs codes with
 * texts and ends in a {0, nullptr} row, which error_str's scan stops on. error_str tries, in turn:
 * zero, the table, the later own codes one by one, the archive layer's texts, and last a generic
 * "Error code N" sentence.
 */
#include "FILE_errors.h"

#include "FILE_compress.h"

#include <cerrno>
#include <cstdio>

// error_str's scan stops at the first null text, not at the declared size. The {0, nullptr} row
// must therefore stay last, and the size must grow with any new row.
const err_msg_t kErrMsgs[51] = {
    {20001, "We were unable to open a zip file. It may be missing or damaged"},
    {20002, "We were unable to read from a zip file (short-read error). It may be missing or damaged"},
    {20003, "We were unable to create a zip file"},
    {20004, "We were unable to write to a zip file. It may be missing or damaged"},
    {20005, "We cannot compress a zip file because its source file resource fork is more than 2 GB. The source file is probably damaged"},
    {20006, "We could not open a file to read from it"},
    {20007, "We were unable to connct to the network due to an internal reconnect error"},
    {20008, "We wre unable to connect to the network due to a bad state error"},
    {20009, "We could not allocate a connection to the network"},
    {20010, "We could not write the incoming file from the web to disk"},
    {20011, "We could not find the server over the network"},
    {20012, "Part of the downloaded zip file is corrupted (the resource fork header is bad)"},
    {EAGAIN, "Resource temporarily unavailable"},
    {EDEADLK, "Resource deadlock avoided"},
    {ENAMETOOLONG, "File name too long"},
    {ENOSYS, "Function not implemented"},
    {ENOTEMPTY, "Directory not empty"},
    {EILSEQ, "Wide character encoding error"},
    {E2BIG, "Argument list too long"},
    {EACCES, "Permission denied. Perhaps you do not have access to a directory or file system"},
    {EBADF, "Bad file descriptor"},
    {EBUSY, "Device busy"},
    {ECHILD, "No child processes"},
    {EDOM, "Numerical argument out of domain"},
    {EEXIST, "File exists"},
    {EFAULT, "Bad address"},
    {EFBIG, "File too large"},
    {EINTR, "Interrupted system call"},
    {EINVAL, "Invalid argument"},
    {EIO, "Input/output error"},
    {EISDIR, "Is a directory"},
    {EMFILE, "Too many open files"},
    {EMLINK, "Too many links"},
    {ENFILE, "Too many open files in system"},
    {ENODEV, "Operation not supported by device"},
    {ENOENT, "No such file or directory"},
    {ENOEXEC, "Exec format error"},
    {ENOLCK, "No locks available"},
    {ENOMEM, "Out of memory"},
    {ENOSPC, "No space left on device. Perhaps your hard drive is full"},
    {ENOTDIR, "Not a directory"},
    {ENOTTY, "Inappropriate ioctl for device"},
    {ENXIO, "Device not configured"},
    {EPERM, "Operation not permitted. Perhaps you do not have access to a directory or file system"},
    {EPIPE, "Broken pipe"},
    {ERANGE, "Result too large"},
    {EROFS, "The destination file system is read-only"},
    {ESPIPE, "Illegal seek"},
    {ESRCH, "No such process"},
    {EXDEV, "Cross-device link"},
    {0, nullptr}};

std::string error_str(int code) {
  // Success gives "", not "Error code 0". Without this check, 0 would fall through to the generic
  // text, because the scan stops at the terminating row before comparing its code.
  if (code == 0) return std::string();
  // When two rows share a value, the first row's text wins.
  for (const err_msg_t* r = kErrMsgs; r->text; ++r)
    if (r->code == code) return r->text;
  // Codes 20025 and above have no table rows, so each is matched here on its own.
  if (code == err_not_regular_file)
    return "This is not a regular file (it is a named pipe, a device or a socket), so we cannot "
           "read it";
  if (code == err_unpacked_missing)
    return "The archive did not hold the file it was meant to install";
  if (code == err_unpacked_md5)
    return "The unpacked file is not the one expected: its MD5 signature does not match";
  if (code == err_folder_replaced)
    return "The folder being written into was removed or replaced";
  // The archive layer's own failures (hostile entries, write failures, 7z damage).
  if (const char* t = archive_error_text(code)) return t;
  // 48 bytes holds "Error code " plus the longest int, e.g. "-2147483648", plus the terminator, so
  // the text is never cut. For example, 99999 gives "Error code 99999".
  char buf[48];
  std::snprintf(buf, sizeof buf, "Error code %d", code);
  return buf;
}

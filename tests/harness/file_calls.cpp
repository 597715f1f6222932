/*
 * Forks the test process; the child asks to be traced and stops itself, and the parent steps it
 * from one system call stop to the next with ptrace. The child's marks raise a signal that the
 * tracer takes to open or close a stretch. While a stretch is open, each call entry whose number
 * names a file call adds one to that stretch's count under that name.
 */
#include "harness/file_calls.h"

// <linux/ptrace.h> rather than <sys/ptrace.h>: only the kernel's header describes
// PTRACE_GET_SYSCALL_INFO's record, and the two headers cannot be included together.
#include <errno.h>
#include <linux/ptrace.h>
#include <signal.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

namespace {

// Goes through syscall rather than a libc wrapper, so the return value is the kernel's own (for
// PTRACE_GET_SYSCALL_INFO, the size of its record), with -1 and errno on failure.
long trace(long request, pid_t pid, unsigned long addr, unsigned long data) {
  return syscall(SYS_ptrace, request, pid, addr, data);
}

// The name of a call that reaches files, folders or descriptors; null for any other (memory,
// signals, threads), whose count is the allocator's and the runtime's business.
const char* file_call_name(long nr) {
  // Built once, on first use; the old path calls are listed only where the platform defines
  // SYS_open.
  static const std::map<long, const char*> names = {
#define VT_CALL(n) {SYS_##n, #n},
#ifdef SYS_open
      VT_CALL(open) VT_CALL(creat) VT_CALL(stat) VT_CALL(lstat) VT_CALL(access)
      VT_CALL(readlink) VT_CALL(mkdir) VT_CALL(rename) VT_CALL(unlink) VT_CALL(rmdir)
      VT_CALL(dup2) VT_CALL(symlink) VT_CALL(link)
#endif
#ifdef SYS_openat2
      VT_CALL(openat2)
#endif
#ifdef SYS_faccessat2
      VT_CALL(faccessat2)
#endif
#ifdef SYS_close_range
      VT_CALL(close_range)
#endif
      VT_CALL(openat) VT_CALL(close) VT_CALL(dup) VT_CALL(dup3) VT_CALL(fcntl) VT_CALL(fstat)
      VT_CALL(newfstatat) VT_CALL(statx) VT_CALL(faccessat) VT_CALL(readlinkat)
      VT_CALL(getdents64) VT_CALL(mkdirat) VT_CALL(renameat) VT_CALL(renameat2)
      VT_CALL(unlinkat) VT_CALL(symlinkat) VT_CALL(linkat) VT_CALL(read) VT_CALL(pread64)
      VT_CALL(write) VT_CALL(pwrite64) VT_CALL(lseek) VT_CALL(fchmod) VT_CALL(fchmodat)
      VT_CALL(utimensat) VT_CALL(fsync) VT_CALL(fdatasync) VT_CALL(syncfs)
      VT_CALL(copy_file_range) VT_CALL(fchdir) VT_CALL(chdir) VT_CALL(statfs) VT_CALL(fstatfs)
      VT_CALL(truncate) VT_CALL(ftruncate) VT_CALL(fallocate)
#undef VT_CALL
  };
  auto it = names.find(nr);
  return it == names.end() ? nullptr : it->second;
}

// The stretches are begun and ended by this signal, which the tracer takes and never delivers.
const int kMarkSignal = SIGUSR2;

// Retries waits cut short by a signal; returns 0, or the errno of a failed wait.
int wait_for(pid_t pid, int& st) {
  for (;;) {
    if (waitpid(pid, &st, __WALL) == pid) return 0;
    if (errno != EINTR) return errno;
  }
}

}  // namespace

bool vt_count_file_calls(const std::function<int(const std::function<void()>& mark)>& body,
                         std::vector<vt_file_calls>& stretches, int& status, std::string& why) {
  stretches.clear();
  status = -1;
  pid_t pid = fork();
  if (pid < 0) {
    why = std::string("fork: ") + strerror(errno);
    return false;
  }
  // The child stops itself so that the parent can set its options before body runs; exit code 126
  // tells the parent that PTRACE_TRACEME failed.
  if (pid == 0) {
    if (trace(PTRACE_TRACEME, 0, 0, 0) != 0) _exit(126);
    raise(SIGSTOP);
    int rc = body([] { raise(kMarkSignal); });
    // No exit handlers: they belong to the test process, not to this copy of it.
    _exit(rc & 0xff);
  }
  int st = 0;
  if (wait_for(pid, st) != 0 || !WIFSTOPPED(st)) {
    why = WIFEXITED(st) && WEXITSTATUS(st) == 126 ? "PTRACE_TRACEME refused"
                                                  : "the child did not stop for its tracer";
    kill(pid, SIGKILL);
    wait_for(pid, st);
    return false;
  }
  // TRACESYSGOOD adds 0x80 to the signal at system call stops, so they differ from a real SIGTRAP;
  // EXITKILL ends the child if the tracer goes away.
  if (trace(PTRACE_SETOPTIONS, pid, 0, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0) {
    why = std::string("PTRACE_SETOPTIONS: ") + strerror(errno);
    kill(pid, SIGKILL);
    wait_for(pid, st);
    return false;
  }
  bool counting = false;
  int deliver = 0;
  for (;;) {
    // Resumes the child, passing on the signal held from the last stop (0 for none).
    if (trace(PTRACE_SYSCALL, pid, 0, (unsigned long)deliver) != 0) {
      why = std::string("PTRACE_SYSCALL: ") + strerror(errno);
      kill(pid, SIGKILL);
      wait_for(pid, st);
      return false;
    }
    deliver = 0;
    if (wait_for(pid, st) != 0) {
      why = std::string("waitpid: ") + strerror(errno);
      return false;
    }
    if (WIFEXITED(st)) {
      status = WEXITSTATUS(st);
      break;
    }
    if (WIFSIGNALED(st)) break;
    int sig = WSTOPSIG(st);
    // Each call stops twice, on entry and on exit; only entries are counted.
    if (sig == (SIGTRAP | 0x80)) {
      if (!counting) continue;
      ptrace_syscall_info info;
      memset(&info, 0, sizeof info);
      if (trace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, (unsigned long)&info) <= 0) {
        why = std::string("PTRACE_GET_SYSCALL_INFO: ") + strerror(errno);
        kill(pid, SIGKILL);
        wait_for(pid, st);
        return false;
      }
      if (info.op == PTRACE_SYSCALL_INFO_ENTRY)
        if (const char* name = file_call_name((long)info.entry.nr)) ++stretches.back()[name];
    } else if (sig == kMarkSignal) {
      // The mark signal is never delivered. Example: mark, openat, close, mark leaves one stretch,
      // {close 1, openat 1}.
      counting = !counting;
      if (counting) stretches.emplace_back();
    } else {
      deliver = sig;
    }
  }
  return true;
}

std::string vt_file_calls_text(const vt_file_calls& calls) {
  std::ostringstream out;
  // Writes the names in the map's order, with a comma before each one but the first.
  for (const auto& c : calls) out << (out.tellp() > 0 ? ", " : "") << c.first << " " << c.second;
  return out.str();
}

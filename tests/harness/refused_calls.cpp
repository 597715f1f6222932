/*
 * Blocks chosen system calls in the calling process with a classic BPF seccomp filter, and gives
 * the path of the launcher program that does the same for another program. Call names are first
 * turned into this architecture's numbers, so a name not in the table returns EINVAL before
 * anything is installed. The filter checks the architecture, loads the call number, then checks
 * each number in turn: a match returns err, and anything unmatched is allowed. Setting
 * no_new_privs must come before installing the filter.
 */
#include "harness/refused_calls.h"

#include <errno.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "harness/test_env.h"

#if defined(__x86_64__)
#define VT_AUDIT_ARCH AUDIT_ARCH_X86_64
#elif defined(__aarch64__)
#define VT_AUDIT_ARCH AUDIT_ARCH_AARCH64
#endif

int vt_refuse_calls(const std::vector<std::string>& calls, int err) {
#ifndef VT_AUDIT_ARCH
  (void)calls;
  (void)err;
  // Only x86-64 and AArch64 have an audit architecture set above, so elsewhere nothing is
  // installed.
  return ENOTSUP;
#else
  std::vector<unsigned> numbers;
  for (const std::string& c : calls) {
    // An empty list is accepted and gives a filter that allows every call.
    if (c == "statx") numbers.push_back(__NR_statx);
    else if (c == "name_to_handle_at") numbers.push_back(__NR_name_to_handle_at);
    else return EINVAL;
  }
  // Calls of another architecture's table pass; each named call returns err; the rest pass.
  std::vector<sock_filter> prog = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, VT_AUDIT_ARCH, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
  };
  for (unsigned nr : numbers) {
    // A match (jt 0) falls into the return on the next line, and a miss (jf 1) skips it to the
    // next compare. For {"statx"} the program is 4 + 2 + 1 = 7 instructions.
    prog.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, nr, 0, 1));
    // Only the low bits that fit SECCOMP_RET_DATA are kept, so a larger err is cut down.
    prog.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ((unsigned)err & SECCOMP_RET_DATA)));
  }
  prog.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  sock_fprog fprog = {(unsigned short)prog.size(), prog.data()};
  // Without no_new_privs, a process lacking CAP_SYS_ADMIN cannot install a filter.
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return errno;
  if (syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, 0, &fprog) != 0) return errno;
  return 0;
#endif
}

std::string vt_refuse_calls_launcher() { return vt_binary_dir() + "/tests/harness/vt_refuse_calls"; }

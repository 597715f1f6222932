#pragma once
// System calls refused as an older or stricter kernel refuses them, by a real seccomp filter (no
// hook in the program): the filter holds for the calling process and every program it starts
// from then on, and cannot be lifted. A test installs it in a forked child, or starts a program
// through the vt_refuse_calls launcher built beside this harness.
#include <string>
#include <vector>

// Makes every call of the system calls named in calls ("statx", "name_to_handle_at") fail with
// err in this process and its children from now on. ENOSYS for statx answers as a kernel before
// 4.11 does: the C library then emulates statx with fstatat, which gives no mount id, as kernels
// before 5.8 give none. 0, EINVAL for a name this file does not know, or the errno of prctl.
int vt_refuse_calls(const std::vector<std::string>& calls, int err);

// The launcher: `vt_refuse_calls <errno> <call>[,<call>...] <program> [args...]` installs the
// filter, then execs the program.
std::string vt_refuse_calls_launcher();

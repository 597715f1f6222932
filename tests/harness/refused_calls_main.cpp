// vt_refuse_calls <errno> <call>[,<call>...] <program> [args...]: the program runs with those
// system calls failing with that errno (see refused_calls.h).
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <cstdlib>

#include "harness/refused_calls.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: %s <errno> <call>[,<call>...] <program> [args...]\n", argv[0]);
    return 2;
  }
  std::vector<std::string> calls;
  std::string list = argv[2];
  // Using <= takes the last piece after the final comma. "statx,name_to_handle_at" gives two
  // names, and "statx," gives "statx" and "", and the empty name makes vt_refuse_calls return
  // EINVAL.
  for (size_t from = 0; from <= list.size();) {
    size_t comma = list.find(',', from);
    if (comma == std::string::npos) comma = list.size();
    calls.push_back(list.substr(from, comma - from));
    from = comma + 1;
  }
  // atoi turns a non-numeric errno into 0.
  if (int e = vt_refuse_calls(calls, atoi(argv[1]))) {
    fprintf(stderr, "%s: cannot refuse %s: %s\n", argv[0], argv[2], strerror(e));
    return 2;
  }
  // execv does not search PATH, so argv[3] must be a path. argv + 3 ends with the null that
  // argv[argc] always holds.
  execv(argv[3], argv + 3);
  fprintf(stderr, "%s: cannot start %s: %s\n", argv[0], argv[3], strerror(errno));
  // This is the shell's status for a command that could not be started.
  return 127;
}

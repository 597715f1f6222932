#pragma once
// What the benchmarks need to time the engine's install pass as the program runs it: the same
// checks on every file placed, and a process of its own for each pass.
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "hl_event.h"
#include "ins_globals.h"
#include "ins_tasks.h"
#include "utils.h"

// Waits between two polls of the pass as the program's frame pump does while it waits for input:
// until one of the pass's pools has retired a task (the pump's wake, which the pools write), or
// at most a frame's pace; the wake is emptied before the next poll. So both sides hand tasks
// between the pools alike.
inline void wait_as_the_program_does() {
  struct pollfd p = {frame_wake_fd(), POLLIN, 0};
  poll(&p, 1, (int)(frame_work_pace_us / 1000));
  frame_wake_take();
}

// The copy folder watched as the program's own pass watches it (from its folders made on): each
// file placed is checked against the folders as they stood when the pass began. Without it the
// engine's side would skip calls the program makes for every file.
inline void watch_copy_folder_as_the_program_does() {
  pass_root = copy_root::open(dest_dir_path);
  if (pass_root) pass_root->meet(pass_folders());
}

// Runs pass in a child process of its own, which fills results (sized by the caller); true with
// the child's results copied back. peak_kb, when given, gets the child's peak resident size. A
// pass run after others in one process finds the memory they left in the allocator and skips
// page faults the program pays for in every run: the later rounds gained up to a tenth from
// that alone.
inline bool in_fresh_process(const std::function<void(std::vector<double>&)>& pass,
                             std::vector<double>& results, long* peak_kb = nullptr) {
  int fd[2];
  if (pipe(fd) != 0) {
    perror("pipe");
    return false;
  }
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid < 0) {
    perror("fork");
    close(fd[0]);
    close(fd[1]);
    return false;
  }
  const ssize_t size = (ssize_t)(results.size() * sizeof(double));
  if (pid == 0) {
    close(fd[0]);
    pass(results);
    fflush(stdout);
    fflush(stderr);
    _exit(write(fd[1], results.data(), (size_t)size) == size ? 0 : 1);
  }
  close(fd[1]);
  ssize_t got = 0;
  while (got < size) {
    ssize_t n = read(fd[0], (char*)results.data() + got, (size_t)(size - got));
    if (n <= 0) break;
    got += n;
  }
  close(fd[0]);
  int status = 0;
  struct rusage usage = {};
  wait4(pid, &status, 0, &usage);
  if (peak_kb) *peak_kb = usage.ru_maxrss;
  return got == size && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

#pragma once
// The frame clock held by the test: it moves only when the test moves it, so a rule about the
// frames' pace, or a press and its release that mean a click rather than a hold, holds however
// long the machine takes to draw the frames between. It starts at the system clock's reading;
// when it is let go the system clock has caught up with it, so the frame clock never runs back.
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>

#include "xtim.h"

class clock_held_by_test {
 public:
  clock_held_by_test() {
    now() = system_us();
    xtim_class::set_time_source(read);
  }
  ~clock_held_by_test() {
    while (system_us() <= now()) usleep(1000);
    xtim_class::set_time_source(nullptr);
  }
  clock_held_by_test(const clock_held_by_test&) = delete;
  clock_held_by_test& operator=(const clock_held_by_test&) = delete;

  // Moves the held clock on by us microseconds (static: a plain callback of the test may move it).
  static void advance(uint64_t us) { now() += us; }

 private:
  static uint64_t& now() {
    static uint64_t us = 0;
    return us;
  }
  static uint64_t read() { return now(); }
  static uint64_t system_us() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return (uint64_t)tv.tv_sec * 1000000ull + (uint64_t)tv.tv_usec;
  }
};

#pragma once
// `xtim`: the framework's clock. Once per frame xtim_update measures the time since start and the
// frame time, raises one-frame periodic flags, derives the mouse timing words of mnw, pulses a few
// palette colours and advances the simulated time of day and date. All clock values are
// differences from one time base, fixed by the first clock call of the run. Main thread only,
// except microsecs, which any thread may call.
#include <cstdint>
#include <string>

class xtim_class {
 public:
  xtim_class();

  int frame_count;     // xtim_update calls
  int year, month, day;  // local date: year - 2000, 1-12, day of month
  float time_rate;     // real to simulated frame time
  float frame_time;    // smoothed frame time, seconds
  float sim_frame_time;
  float frame_time_lo, frame_time_hi;  // decaying minimum and maximum of the frame time
  float run_time;      // seconds since the first update
  float sim_time;      // sum of sim_frame_time
  float zulu_sec;      // simulated time of day, 0..86400
  float local_sec;     // equal to zulu_sec after every update
  float day_of_year;   // 0-based, 90 = 1 April
  int sim_ticks[9];    // one-frame periodic flags on sim_time: 10, 5, 2, 1, 0.5, 0.2, 0.1, 0.05,
  int act_ticks[9];    // 0.025 s; act_ticks the same on run_time

  // Microseconds since the time base. Any thread (the base is set once, guarded).
  static uint64_t microsecs();
  // Microseconds since the previous call on the same mark (null: a shared mark), as a 32-bit
  // difference of the low words; the mark then holds the current reading. Main thread.
  static int del_time(unsigned long long* mark);
  // One frame-profiling mark in the log; nothing unless mnw.frame_profile is set. Main thread.
  static void profile_chart(const std::string& label, int end);
  // Once per frame, after the frame's X events. Main thread.
  void xtim_update();
  float locl_from_zulu() { return zulu_sec; }
  float zulu_from_locl() { return local_sec; }
  // month 0-11 and day of month from 1, from day_of_year (kept in 0..359).
  void current_month_day(int* month, int* day);
  static void xtim_hrs_min_sec(float seconds, float* h, float* m, float* s);

  // The clock's time source: absolute microseconds. The default reads gettimeofday; tests drive
  // the clock by installing their own before the first clock call. Null restores the default.
  static void set_time_source(uint64_t (*source)());
  // Tests only: forgets the time base and every static of xtim_update, and rebuilds xtim as at
  // load, so that the next update is a first one again.
  static void reset_for_test();
};

extern xtim_class xtim;

// The pulse of the palette's pulsing colours and of the caret at a clock time in seconds:
// 0.8 + 0.2 x sin(15 t), 0.6 to 1.0 over a period of 2 pi / 15 s (about 0.42 s).
float xtim_pulse(float seconds);

// The frame-time clamp: 999.9 down to 19.9 frames per second.
const float xtim_min_frame = 0.0010001f;
const float xtim_max_frame = 0.050251256f;

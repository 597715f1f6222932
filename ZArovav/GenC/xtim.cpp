#include "xtim.h"

#include <sys/time.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <iomanip>
#include <atomic>
#include <mutex>
#include <sstream>

#include "butn.h"
#include "butn_focus.h"
#include "colr.h"
#include "cons.h"
#include "hl_types.h"
#include "wins.h"

xtim_class xtim;

namespace {
uint64_t wall_microsecs() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return (uint64_t)tv.tv_sec * 1000000ull + (uint64_t)tv.tv_usec;
}

uint64_t (*time_source)() = wall_microsecs;
// The time base, set once by the first clock call of any thread.
std::mutex base_lock;
std::atomic<bool> base_set{false};
uint64_t init_call = 0;

// The statics of xtim_update, kept here so that tests can start the clock afresh.
struct update_statics {
  bool started = false;
  float start_time = 0;
  float last_time_FM = 0, last_time_UI = 0;
  bool have_prev_locl = false;
  float prev_locl_time = 0;
  float mx = 999, my = 999;
  float sim_ot[9] = {};
  float act_ot[9] = {};
  bool had_press = false;  // the clock's own record of the previous press
  float last_press = 0;
  unsigned long last_stamp = 0;  // the X server's time of that press, 0 when it had none
};
update_statics st;
unsigned long long old = 0;      // del_time's shared mark
float chart_last_time = 0;       // profile_chart: time of the previous end mark
bool chart_had_end = false;

const float tick_period[9] = {10.0f, 5.0f, 2.0f, 1.0f, 0.5f, 0.2f, 0.1f, 0.05f, 0.025f};
const int days_in_month[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

float clamp_frame(float d) {
  if (d < xtim_min_frame) return xtim_min_frame;
  if (d > xtim_max_frame) return xtim_max_frame;
  return d;
}
}  // namespace

xtim_class::xtim_class() {
  std::memset(static_cast<void*>(this), 0, sizeof(*this));
  time_rate = 1.0f;
  frame_time = sim_frame_time = frame_time_lo = frame_time_hi = 0.02f;
  zulu_sec = local_sec = 43200.0f;
  day_of_year = 90.0f;
}

uint64_t xtim_class::microsecs() {
  if (!base_set.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> g(base_lock);
    if (!base_set.load(std::memory_order_relaxed)) {
      init_call = time_source();
      base_set.store(true, std::memory_order_release);
    }
  }
  return time_source() - init_call;
}

int xtim_class::del_time(unsigned long long* mark) {
  unsigned long long& m = mark ? *mark : old;
  unsigned long long now = microsecs();
  int d = (int)((uint32_t)now - (uint32_t)m);
  m = now;
  return d;
}

void xtim_class::profile_chart(const std::string& label, int end) {
  if (!mnw.frame_profile) return;
  std::ostringstream line;
  line << std::fixed << label << "=" << std::setw(6) << std::setprecision(0)
       << del_time(nullptr) * 0.1 << " | ";
  if (end) {
    float now = microsecs() / 1000000.0f;
    float since = chart_had_end ? now - chart_last_time : 0.0f;
    chart_last_time = now;
    chart_had_end = true;
    line << "   total: " << std::setw(5) << std::setprecision(3) << since << "\n";
  }
  xer << line.str();
}

void xtim_class::xtim_update() {
  frame_count += 1;
  float now = microsecs() / 1000000.0f;
  if (!st.started) {
    st.started = true;
    st.start_time = now;
  }
  run_time = now - st.start_time;

  // Frame time: smoothed on the main screen, frozen in the modal dialogs (no jump afterwards),
  // raw elsewhere.
  int cw = wins.cur_win;
  if (cw == 0 || cons.num_cons(-1) == 2) {
    float d = clamp_frame(run_time - st.last_time_FM);
    frame_time = 0.75f * frame_time + 0.25f * d;
    st.last_time_FM = run_time;
    sim_frame_time = frame_time * time_rate;
    if (time_rate != 0.0f) sim_frame_time = clamp_frame(sim_frame_time);
    frame_time_lo = std::min(d, (1.0f - frame_time) * frame_time_lo + frame_time * frame_time);
    frame_time_hi = std::max(d, (1.0f - frame_time) * frame_time_hi + frame_time * frame_time);
    st.last_time_UI = run_time;
  } else if (cw >= 994 && cw <= 999) {
    st.last_time_FM = st.last_time_UI = run_time;
  } else {
    float d = clamp_frame(run_time - st.last_time_UI);
    frame_time = sim_frame_time = d;
    st.last_time_FM = st.last_time_UI = run_time;
  }

  for (int i = 0; i < 9; ++i) {
    sim_ticks[i] = std::fabs(sim_time - st.sim_ot[i]) > tick_period[i];
    if (sim_ticks[i]) st.sim_ot[i] = sim_time;
    act_ticks[i] = std::fabs(run_time - st.act_ot[i]) > tick_period[i];
    if (act_ticks[i]) st.act_ot[i] = run_time;
  }

  // Mouse timing, from the words as they stood before this step.
  int held = mnw.mouse_held, down = mnw.mouse_down_now, up = mnw.mouse_up_now;
  float down_time = mnw.mouse_down_time;
  mnw.mouse_held_long = held && run_time > down_time + 0.25f;
  // A double-click compares with the previous press the clock saw, before this press is
  // recorded (the menus and pop-up owners also write the press time, and a first press has no
  // previous one).
  // Two presses the X server stamped are compared by its times: a frame that runs late (a busy
  // machine) neither makes two quick presses slow nor two slow ones quick.
  unsigned long stamp = down ? mnw.mouse_press_stamp : 0;
  if (stamp && st.last_stamp)
    mnw.mouse_dbl_click = st.had_press && (uint32_t)(stamp - st.last_stamp) < 250u;
  else
    mnw.mouse_dbl_click = down && st.had_press && run_time - st.last_press < 0.25f;
  mnw.mouse_press_stamp = 0;
  if (down) {
    st.had_press = true;
    st.last_press = run_time;
    st.last_stamp = stamp;
    mnw.mouse_held = 1;
    mnw.mouse_active_time = mnw.mouse_down_time = run_time;
    BTN_unfocus_any();
  }
  if (up) {
    mnw.mouse_held = 0;
    mnw.mouse_held_long = 0;
  }
  if (std::fabs(mnw.mouse_x - st.mx) > 0.5f || std::fabs(mnw.mouse_y - st.my) > 0.5f)
    mnw.mouse_active_time = run_time;
  st.mx = mnw.mouse_x;
  st.my = mnw.mouse_y;

  float L = xtim_pulse(run_time);
  colr.col_assign(89, L, L, L);
  colr.col_assign(90, L, 0.5f * L, 0);
  colr.col_assign(91, L, 0.3f * L, 0.3f * L);
  colr.col_assign(92, 0.3f * L, 0.3f * L, L);
  colr.col_assign(93, 0.2f * L, 0.8f * L, 0.2f * L);
  colr.col_assign(94, 0.7f * L, 0.7f * L, 0.2f * L);
  colr.blink_alpha = L;

  sim_time += sim_frame_time;
  zulu_sec += sim_frame_time;
  while (zulu_sec < 0) zulu_sec += 86400.0f;
  while (zulu_sec > 86400.0f) zulu_sec -= 86400.0f;
  local_sec = zulu_sec;

  time_t t = time(nullptr);
  struct tm lt;
  localtime_r(&t, &lt);
  year = lt.tm_year + 1900 - 2000;
  month = lt.tm_mon + 1;
  day = lt.tm_mday;

  if (!st.have_prev_locl) {
    st.have_prev_locl = true;
    st.prev_locl_time = local_sec;
  }
  if (st.prev_locl_time > 86160.0f && local_sec < 240.0f) {
    day_of_year = std::floor(day_of_year + 1);
    if (day_of_year > 359) day_of_year -= 360;
  } else if (st.prev_locl_time < 240.0f && local_sec > 86160.0f) {
    day_of_year = std::floor(day_of_year - 1);
    if (day_of_year < 0) day_of_year += 360;
  }
  st.prev_locl_time = local_sec;
}

void xtim_class::current_month_day(int* m, int* d) {
  int start = 0, i = 0;
  while (i < 11 && day_of_year >= start + days_in_month[i]) {
    start += days_in_month[i];
    ++i;
  }
  *m = i;
  *d = (int)day_of_year - start + 1;
}

void xtim_class::xtim_hrs_min_sec(float t, float* h, float* m, float* s) {
  *h = std::trunc(t / 3600.0f);
  *m = std::trunc(t / 60.0f) - std::trunc(*h * 60.0f);
  *s = t - 3600.0f * *h - 60.0f * *m;
}

float xtim_pulse(float seconds) { return 0.2f * std::sin(15.0f * seconds) + 0.8f; }

void xtim_class::set_time_source(uint64_t (*source)()) {
  time_source = source ? source : wall_microsecs;
}

void xtim_class::reset_for_test() {
  std::lock_guard<std::mutex> g(base_lock);
  base_set.store(false);
  init_call = 0;
  st = update_statics();
  old = 0;
  chart_last_time = 0;
  chart_had_end = false;
  xtim = xtim_class();
}

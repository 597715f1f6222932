// Rate and time texts of the web install steps, and the bar's fraction.
#include "web_texts.h"

#include <climits>
#include <cmath>

#include "UTL_translate.h"

int web_whole(double v) {
  if (std::isnan(v)) return 0;
  if (v >= (double)INT_MAX) return INT_MAX;
  if (v <= (double)INT_MIN) return INT_MIN;
  return (int)v;  // truncation toward zero
}

// The chosen form of a one-placeholder text, filled with the whole number n.
static std::string counted(int n, const char* singular, const char* plural) {
  return UTL_string_sub(UTL_translate_plural(n, singular, plural), std::to_string(n));
}

std::string rate_str(float r) {
  return counted(web_whole(r), "%1:rate% kilobyte/second", "%1:rate% kilobytes/second");
}

std::string time_str(float t) {
  // A NaN fails both comparisons and lands in the hours row, as the table reads.
  if (t < 120) return counted(web_whole(t), "%1:seconds% second", "%1:seconds% seconds");
  if (t < 7200) return counted(web_whole(t / 60.0), "%1:minutes% minute", "%1:minutes% minutes");
  return counted(web_whole(t / 3600.0), "%1:hours% hour", "%1:hours% hours");
}

std::string web_time_left(float remaining_kb, float kb_per_second) {
  if (!(remaining_kb > 0)) return time_str(0);
  float t = remaining_kb / kb_per_second;
  if (!(kb_per_second > 0) || !std::isfinite(t)) return UTL_translate_string("an unknown time");
  return time_str(t);
}

static float clamp01(float v) {
  if (std::isnan(v)) return 0;
  return v < 0 ? 0 : (v > 1 ? 1 : v);
}

float web_fraction(float done, float need) {
  if (!(need > 0)) return 1;  // nothing to install: the update is complete
  return clamp01(done / need);
}

float web_smooth(float previous, float target, float dt) {
  previous = clamp01(previous);
  float k = 5.0f * dt;
  float v = (1.0f - k) * previous + k * clamp01(target);
  if (!std::isfinite(v)) return previous;
  return clamp01(v);
}

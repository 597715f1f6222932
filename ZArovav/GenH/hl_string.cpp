#include "hl_string.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// Writes magnitude v (already without sign) as digits, padded to width under the style. Digit
// positions run from 10^19 down, so no digit of a 64-bit value is ever dropped.
static void put_digits(uint64_t v, std::string& s, int width, str_format_type style) {
  const bool pad = style == str_zero_pad || style == str_blank_pad || style == str_plus_pad;
  uint64_t pow10[20];
  pow10[0] = 1;
  for (int k = 1; k < 20; ++k) pow10[k] = pow10[k - 1] * 10;
  for (int k = 19; k >= 1; --k) {
    const bool below = v < pow10[k];
    const char digit = (char)('0' + (v / pow10[k]) % 10);
    if (pad && width > k) {
      if (style == str_blank_pad) s += below ? ' ' : digit;
      else s += digit;  // '0' while v is below 10^k
    } else if (!below) {
      s += digit;
    }
  }
  s += (char)('0' + v % 10);
}

// Sign, then the digits. magnitude is |value|; negative says the value was below zero.
static void signed_text(uint64_t magnitude, bool negative, std::string* out, int width,
                        str_format_type style, int force_minus) {
  std::string s;
  if (negative || force_minus) s += '-';
  else if (style == str_plus_pad) s += '+';
  put_digits(magnitude, s, width, style);
  *out = s;
}

void int_to_str(int value, std::string* out, int width, str_format_type style, int force_minus) {
  if (width > 10) width = 10;  // an int has at most 10 digits
  // Through 64 bits: the magnitude of the most negative int does not fit an int.
  int64_t v = value;
  signed_text((uint64_t)(v < 0 ? -v : v), v < 0, out, width, style, force_minus);
}

// The 64-bit form behind flt_to_str: the integer part of a float may exceed an int.
static void int64_to_str(int64_t v, std::string* out, int width, str_format_type style,
                         int force_minus) {
  if (width > 19) width = 19;
  uint64_t mag = v < 0 ? (uint64_t)0 - (uint64_t)v : (uint64_t)v;
  signed_text(mag, v < 0, out, width, style, force_minus);
}

// Largest magnitude handled as an integer; beyond it the exponent form is used.
static const double int64_limit = 9.0e18;

void flt_to_str(float x, std::string* out, int width, int decimals, str_format_type style) {
  if (std::isnan(x)) {
    *out = "nan";
    return;
  }
  if (std::isinf(x)) {
    *out = x < 0 ? "-inf" : "inf";
    return;
  }
  if (decimals > 9) decimals = 9;

  if (decimals != 0) {
    int64_t scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;  // stays 1 for negative decimals
    float product = x * (float)scale;                // rounded to single precision
    if (std::fabs((double)product) < int64_limit) {
      int64_t n = std::llround(product);  // halves away from zero
      int64_t ip = n / scale;             // truncation
      int64_t frac = n % scale;
      if (frac < 0) frac = -frac;
      std::string a, b;
      int64_to_str(ip, &a, width - decimals, style, x < 0 ? 1 : 0);
      int64_to_str(frac, &b, decimals, str_zero_pad, 0);
      *out = a + "." + b;
      return;
    }
    // Too large for an integer part: fall through to the exponent form below.
  } else {
    static const double fit[9] = {9.5,       99.5,       999.5,       9999.5,      99999.5,
                                  999999.5,  9999999.5,  99999999.5,  0};
    const double ax = std::fabs((double)x);
    const bool fits = width > 8 ? ax < int64_limit : ax <= fit[width < 1 ? 0 : width - 1];
    if (fits) {
      int64_to_str((int64_t)std::trunc((double)x), out, width, style, 0);
      return;
    }
  }

  // Mantissa and power of ten.
  int count = 0;
  float m = x;
  while (std::fabs(m) >= 10.0f) {
    m /= 10.0f;
    ++count;
  }
  int mw = width - 2;
  if (mw < 2) mw = 2;
  std::string mant;
  flt_to_str(m, &mant, mw, mw - 1, style);
  // The whole count: a power above 9 is written in full rather than cut to one digit.
  *out = mant + "x" + std::to_string(count);
}

std::string ascii_lower(std::string s) {
  for (char& c : s) c = ascii_lower(c);
  return s;
}

int ascii_compare_nocase(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = (unsigned char)ascii_lower(a[i]), y = (unsigned char)ascii_lower(b[i]);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) break;
  }
  return 0;
}

bool ascii_equal_nocase(const char* a, const char* b) {
  return ascii_compare_nocase(a, b, (size_t)-1) == 0;
}

bool ascii_equal_nocase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

bool ascii_ends_with_nocase(const std::string& s, const char* suffix) {
  const size_t n = strlen(suffix);
  return s.size() >= n && ascii_compare_nocase(s.c_str() + s.size() - n, suffix, n) == 0;
}

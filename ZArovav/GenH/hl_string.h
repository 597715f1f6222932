#pragma once
// Number texts for number widgets and for numbers inside messages, and the letter case of names.
// No state: any thread.
#include <cstddef>
#include <string>

// Padding of a number text. The width counts digits only; sign and decimal point are extra.
enum str_format_type : int {
  str_no_pad = 0,     // only the digits the value needs
  str_zero_pad = 1,   // leading zeros up to the width
  str_blank_pad = 2,  // leading blanks up to the width
  str_plus_pad = 3    // leading zeros, and "+" before a value that is not negative
};

// Replaces *out with the decimal text of value: every digit is written (a width smaller than the
// number is ignored); force_minus writes '-' whatever the sign. Widths above 10 act as 10.
void int_to_str(int value, std::string* out, int width, str_format_type style, int force_minus);

// Replaces *out with the text of value. With decimals > 0: rounded (halves away from zero) to that
// many decimals, the integer part padded to width - decimals, the fraction zero-padded; a negative
// value keeps its '-' also when its integer part is 0. With 0 decimals: the value truncated toward
// zero when it fits the width, else mantissa, "x" and the power of ten ("1.2x4" for 12345 at
// width 4). Decimals above 9 act as 9. NaN gives "nan", infinities "inf" and "-inf".
void flt_to_str(float value, std::string* out, int width, int decimals, str_format_type style);

// Names the program matches in any letter case (files and folders, archive suffixes, a copy's
// folders, header and key names) fold ASCII letters only, the same in every locale: the C
// library's case functions follow the user's locale, and in a Turkish one 'I' does not lower to
// 'i'. Other bytes, UTF-8 included, match only themselves.
inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; }
std::string ascii_lower(std::string s);
// <0, 0 or >0 as a sorts before, with or after b, case folded, over at most n bytes (a 0 byte
// ends a string), as strncasecmp in the "C" locale.
int ascii_compare_nocase(const char* a, const char* b, size_t n);
// Equal but for ASCII letter case.
bool ascii_equal_nocase(const char* a, const char* b);
bool ascii_equal_nocase(const std::string& a, const std::string& b);
// s ends with suffix, but for ASCII letter case.
bool ascii_ends_with_nocase(const std::string& s, const char* suffix);

// UTF-8 helpers of the text widgets: see butn_utf8.h.
#include "butn_utf8.h"

#include "ZORB_VK.h"

// Writes 1 to 4 bytes to out, which must hold 4, and returns the count; negatives, values above
// 0x10FFFF and surrogates write nothing and return 0. Example: 0xE9 becomes 0xC3 0xA9.
int BTN_utf8_encode(int c, char* out) {
  if (c < 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  if (c < 0x80) {
    out[0] = (char)c;
    return 1;
  }
  if (c < 0x800) {
    out[0] = (char)(0xC0 | (c >> 6));
    out[1] = (char)(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = (char)(0xE0 | (c >> 12));
    out[1] = (char)(0x80 | ((c >> 6) & 0x3F));
    out[2] = (char)(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = (char)(0xF0 | (c >> 18));
  out[1] = (char)(0x80 | ((c >> 12) & 0x3F));
  out[2] = (char)(0x80 | ((c >> 6) & 0x3F));
  out[3] = (char)(0x80 | (c & 0x3F));
  return 4;
}

static bool cont(const char* p) { return BTN_utf8_cont((unsigned char)*p); }

// Backs up to the lead byte of p's character and then skips past it, so a p in the middle of a
// character still yields the start of the next one.
const char* BTN_utf8_after(const char* begin, const char* end, const char* p) {
  if (p >= end) return end;
  while (p > begin && cont(p)) --p;
  ++p;
  while (p < end && cont(p)) ++p;
  return p;
}

int BTN_utf8_next_pos(const char* begin, const char* end, int pos) {
  if (pos < 0) return 0;
  // Negative positions go to 0; positions at or beyond the end step on by one without reading the
  // text.
  if (pos >= (int)(end - begin)) return pos + 1;
  return (int)(BTN_utf8_after(begin, end, begin + pos) - begin);
}

int BTN_utf8_prev_pos(const char* begin, const char* end, int pos) {
  // Returns -1 at or before the start; positions past the end are treated as the end.
  if (pos <= 0) return -1;
  int len = (int)(end - begin);
  if (pos > len) pos = len;
  const char* p = begin + pos;
  while (p > begin && p < end && cont(p)) --p;  // to the first byte of pos's character
  if (p == begin) return -1;
  --p;
  while (p > begin && cont(p)) --p;
  return (int)(p - begin);
}

static bool space(char c) {
  unsigned char u = (unsigned char)c;
  return u == ' ' || (u >= '\t' && u <= '\r');
}

// Skips whitespace (space and tab through carriage return), then the word after it, and returns
// where that word ends.
const char* BTN_word_break(const char* p, const char* end) {
  if (p >= end) return end;
  while (p < end && space(*p)) ++p;
  while (p < end && !space(*p)) ++p;
  return p;
}

bool BTN_utf8_cut(std::string& text, size_t max_bytes) {
  if (text.size() <= max_bytes) return false;
  size_t n = max_bytes;
  // Step back to the first byte of the character that holds byte n (the first one cut off).
  while (n > 0 && BTN_utf8_cont((unsigned char)text[n])) --n;
  text.resize(n);
  return true;
}

// Keys that insert nothing: these and F1..F24.
bool BTN_key_without_text(int vkey) {
  switch (vkey) {
    case ZORB_VK_CLEAR:
    case ZORB_VK_PRIOR:
    case ZORB_VK_NEXT:
    case ZORB_VK_SELECT:
    case ZORB_VK_PRINT:
    case ZORB_VK_EXECUTE:
    case ZORB_VK_SNAPSHOT:
    case ZORB_VK_INSERT:
    case ZORB_VK_HELP:
      return true;
    default:
      return vkey >= ZORB_VK_F1 && vkey <= ZORB_VK_F24;
  }
}

// Covers C0 controls, DEL and the C1 range 0x80..0x9F.
bool BTN_is_control_char(int c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// STAND-IN: MD5 of a file (RFC 1321), replaced by the archives/MD5 issue.
#include "md5_standin.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {
// s holds the four chaining words, len the total bytes fed, and buf the first used bytes of a
// block not yet compressed.
struct md5_ctx {
  uint32_t s[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  uint64_t len = 0;
  unsigned char buf[64];
  size_t used = 0;
};
// The constant added in step i of block.
const uint32_t K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
// The left-rotation count of step i; each group of 16 steps repeats four counts.
const int R[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                   5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                   4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                   6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
void block(md5_ctx& c, const unsigned char* p) {
  uint32_t w[16];
  for (int i = 0; i < 16; ++i)
    w[i] = p[i * 4] | (p[i * 4 + 1] << 8) | (p[i * 4 + 2] << 16) | ((uint32_t)p[i * 4 + 3] << 24);
  uint32_t a = c.s[0], b = c.s[1], cc = c.s[2], d = c.s[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    // g picks the message word for the step: for i=17 it is (5*17+1)%16 = 6, for i=33 it is
    // (3*33+5)%16 = 8, and for i=49 it is 7*49%16 = 7.
    if (i < 16) { f = (b & cc) | (~b & d); g = i; }
    else if (i < 32) { f = (d & b) | (~d & cc); g = (5 * i + 1) % 16; }
    else if (i < 48) { f = b ^ cc ^ d; g = (3 * i + 5) % 16; }
    else { f = cc ^ (b | ~d); g = (7 * i) % 16; }
    // In each step the words change roles: a takes the old d, d takes c, c takes b, and only b
    // takes the new value.
    uint32_t t = d;
    d = cc;
    cc = b;
    uint32_t x = a + f + K[i] + w[g];
    b = b + ((x << R[i]) | (x >> (32 - R[i])));
    a = t;
  }
  c.s[0] += a; c.s[1] += b; c.s[2] += cc; c.s[3] += d;
}
void update(md5_ctx& c, const unsigned char* p, size_t n) {
  c.len += n;
  while (n) {
    // Copies as much as fits in the room left in buf and compresses each full block; from empty, a
    // 1 MB read gives 16384 blocks.
    size_t k = std::min(n, (size_t)64 - c.used);
    memcpy(c.buf + c.used, p, k);
    c.used += k; p += k; n -= k;
    if (c.used == 64) { block(c, c.buf); c.used = 0; }
  }
}
}  // namespace

int calc_file_md5(const std::string& path, std::string& out) {
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return 20006;
  md5_ctx c;
  std::vector<unsigned char> buf(1 << 20);
  for (;;) {
    ssize_t n = read(fd, buf.data(), buf.size());
    if (n < 0) { close(fd); return 20006; }
    if (n == 0) break;
    update(c, buf.data(), n);
  }
  close(fd);
  // The length is taken before padding, because update keeps adding the padding bytes to len.
  uint64_t bits = c.len * 8;
  unsigned char pad = 0x80, zero = 0;
  update(c, &pad, 1);
  while (c.used != 56) update(c, &zero, 1);
  unsigned char l[8];
  for (int i = 0; i < 8; ++i) l[i] = (unsigned char)(bits >> (8 * i));
  // These 8 bytes complete the last block, so s now holds the final state.
  update(c, l, 8);
  static const char* hx = "0123456789abcdef";
  std::string s;
  // Each state word is written low byte first, two hex digits per byte, 32 characters in all.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      unsigned v = (c.s[i] >> (8 * j)) & 0xff;
      s += hx[v >> 4];
      s += hx[v & 15];
    }
  out = s;
  return 0;
}

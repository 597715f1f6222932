// MD5 (RFC 1321) over a caller's context, and the signature of a whole file.
//
// The file is read in large chunks rather than mapped: a mapping of a file that shrinks while it
// is hashed kills the thread with SIGBUS, and files over 4 GB need no address space this way.
#include "md5.h"

// NOTE: the digest loop is optimised even in Debug builds: the tests hash files of several
// gigabytes, which unoptimised code under the sanitizers takes minutes for.
#pragma GCC optimize("O2")

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "FILE_layer.h"

namespace {

const unsigned char PADDING[64] = {0x80};

inline uint32_t load_le32(const unsigned char* p) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
#else
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
#endif
}

inline void store_le32(unsigned char* p, uint32_t v) {
  p[0] = (unsigned char)v;
  p[1] = (unsigned char)(v >> 8);
  p[2] = (unsigned char)(v >> 16);
  p[3] = (unsigned char)(v >> 24);
}

inline uint32_t rotl(uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

// The auxiliary functions in the forms that need the fewest operations.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
#define MD5_STEP(f, a, b, c, d, x, t, s) (a) = (b) + rotl((a) + f((b), (c), (d)) + (x) + (t), (s))
// G(b, c, d) = (b & d) | (c & ~d): the two halves never share a bit, so their sum is their or.
// Added one after the other, the half that does not wait for b (the previous step's result)
// is ready early, and the step's chain on b is one operation shorter: the processor overlaps
// more of each round.
#define MD5_STEP_G(a, b, c, d, x, t, s) \
  do {                                  \
    (a) += (x) + (t);                   \
    (a) += (c) & ~(d);                  \
    (a) += (b) & (d);                   \
    (a) = (b) + rotl((a), (s));         \
  } while (0)

// Compresses n consecutive blocks; the state stays in registers between blocks.
void md5_blocks(uint32_t state[4], const unsigned char* p, size_t n) {
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (; n; --n, p += 64) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = load_le32(p + 4 * i);
    const uint32_t sa = a, sb = b, sc = c, sd = d;
    MD5_STEP(MD5_F, a, b, c, d, x[0], 0xd76aa478, 7);
    MD5_STEP(MD5_F, d, a, b, c, x[1], 0xe8c7b756, 12);
    MD5_STEP(MD5_F, c, d, a, b, x[2], 0x242070db, 17);
    MD5_STEP(MD5_F, b, c, d, a, x[3], 0xc1bdceee, 22);
    MD5_STEP(MD5_F, a, b, c, d, x[4], 0xf57c0faf, 7);
    MD5_STEP(MD5_F, d, a, b, c, x[5], 0x4787c62a, 12);
    MD5_STEP(MD5_F, c, d, a, b, x[6], 0xa8304613, 17);
    MD5_STEP(MD5_F, b, c, d, a, x[7], 0xfd469501, 22);
    MD5_STEP(MD5_F, a, b, c, d, x[8], 0x698098d8, 7);
    MD5_STEP(MD5_F, d, a, b, c, x[9], 0x8b44f7af, 12);
    MD5_STEP(MD5_F, c, d, a, b, x[10], 0xffff5bb1, 17);
    MD5_STEP(MD5_F, b, c, d, a, x[11], 0x895cd7be, 22);
    MD5_STEP(MD5_F, a, b, c, d, x[12], 0x6b901122, 7);
    MD5_STEP(MD5_F, d, a, b, c, x[13], 0xfd987193, 12);
    MD5_STEP(MD5_F, c, d, a, b, x[14], 0xa679438e, 17);
    MD5_STEP(MD5_F, b, c, d, a, x[15], 0x49b40821, 22);

    MD5_STEP_G(a, b, c, d, x[1], 0xf61e2562, 5);
    MD5_STEP_G(d, a, b, c, x[6], 0xc040b340, 9);
    MD5_STEP_G(c, d, a, b, x[11], 0x265e5a51, 14);
    MD5_STEP_G(b, c, d, a, x[0], 0xe9b6c7aa, 20);
    MD5_STEP_G(a, b, c, d, x[5], 0xd62f105d, 5);
    MD5_STEP_G(d, a, b, c, x[10], 0x02441453, 9);
    MD5_STEP_G(c, d, a, b, x[15], 0xd8a1e681, 14);
    MD5_STEP_G(b, c, d, a, x[4], 0xe7d3fbc8, 20);
    MD5_STEP_G(a, b, c, d, x[9], 0x21e1cde6, 5);
    MD5_STEP_G(d, a, b, c, x[14], 0xc33707d6, 9);
    MD5_STEP_G(c, d, a, b, x[3], 0xf4d50d87, 14);
    MD5_STEP_G(b, c, d, a, x[8], 0x455a14ed, 20);
    MD5_STEP_G(a, b, c, d, x[13], 0xa9e3e905, 5);
    MD5_STEP_G(d, a, b, c, x[2], 0xfcefa3f8, 9);
    MD5_STEP_G(c, d, a, b, x[7], 0x676f02d9, 14);
    MD5_STEP_G(b, c, d, a, x[12], 0x8d2a4c8a, 20);

    MD5_STEP(MD5_H, a, b, c, d, x[5], 0xfffa3942, 4);
    MD5_STEP(MD5_H, d, a, b, c, x[8], 0x8771f681, 11);
    MD5_STEP(MD5_H, c, d, a, b, x[11], 0x6d9d6122, 16);
    MD5_STEP(MD5_H, b, c, d, a, x[14], 0xfde5380c, 23);
    MD5_STEP(MD5_H, a, b, c, d, x[1], 0xa4beea44, 4);
    MD5_STEP(MD5_H, d, a, b, c, x[4], 0x4bdecfa9, 11);
    MD5_STEP(MD5_H, c, d, a, b, x[7], 0xf6bb4b60, 16);
    MD5_STEP(MD5_H, b, c, d, a, x[10], 0xbebfbc70, 23);
    MD5_STEP(MD5_H, a, b, c, d, x[13], 0x289b7ec6, 4);
    MD5_STEP(MD5_H, d, a, b, c, x[0], 0xeaa127fa, 11);
    MD5_STEP(MD5_H, c, d, a, b, x[3], 0xd4ef3085, 16);
    MD5_STEP(MD5_H, b, c, d, a, x[6], 0x04881d05, 23);
    MD5_STEP(MD5_H, a, b, c, d, x[9], 0xd9d4d039, 4);
    MD5_STEP(MD5_H, d, a, b, c, x[12], 0xe6db99e5, 11);
    MD5_STEP(MD5_H, c, d, a, b, x[15], 0x1fa27cf8, 16);
    MD5_STEP(MD5_H, b, c, d, a, x[2], 0xc4ac5665, 23);

    MD5_STEP(MD5_I, a, b, c, d, x[0], 0xf4292244, 6);
    MD5_STEP(MD5_I, d, a, b, c, x[7], 0x432aff97, 10);
    MD5_STEP(MD5_I, c, d, a, b, x[14], 0xab9423a7, 15);
    MD5_STEP(MD5_I, b, c, d, a, x[5], 0xfc93a039, 21);
    MD5_STEP(MD5_I, a, b, c, d, x[12], 0x655b59c3, 6);
    MD5_STEP(MD5_I, d, a, b, c, x[3], 0x8f0ccc92, 10);
    MD5_STEP(MD5_I, c, d, a, b, x[10], 0xffeff47d, 15);
    MD5_STEP(MD5_I, b, c, d, a, x[1], 0x85845dd1, 21);
    MD5_STEP(MD5_I, a, b, c, d, x[8], 0x6fa87e4f, 6);
    MD5_STEP(MD5_I, d, a, b, c, x[15], 0xfe2ce6e0, 10);
    MD5_STEP(MD5_I, c, d, a, b, x[6], 0xa3014314, 15);
    MD5_STEP(MD5_I, b, c, d, a, x[13], 0x4e0811a1, 21);
    MD5_STEP(MD5_I, a, b, c, d, x[4], 0xf7537e82, 6);
    MD5_STEP(MD5_I, d, a, b, c, x[11], 0xbd3af235, 10);
    MD5_STEP(MD5_I, c, d, a, b, x[2], 0x2ad7d2bb, 15);
    MD5_STEP(MD5_I, b, c, d, a, x[9], 0xeb86d391, 21);
    a += sa;
    b += sb;
    c += sc;
    d += sd;
  }
  state[0] = a;
  state[1] = b;
  state[2] = c;
  state[3] = d;
}

// Feeds any length: fills the pending block, compresses whole blocks straight from the input,
// keeps the rest pending. The 64-bit bit count carries from the low word into the high word.
void md5_feed(MD5_CTX* ctx, const unsigned char* in, size_t len) {
  size_t pos = (ctx->count[0] >> 3) & 63;
  uint64_t bits = ((uint64_t)ctx->count[1] << 32 | ctx->count[0]) + ((uint64_t)len << 3);
  ctx->count[0] = (uint32_t)bits;
  ctx->count[1] = (uint32_t)(bits >> 32);
  if (pos) {
    size_t take = 64 - pos;
    if (len < take) {
      memcpy(ctx->buffer + pos, in, len);
      return;
    }
    memcpy(ctx->buffer + pos, in, take);
    md5_blocks(ctx->state, ctx->buffer, 1);
    in += take;
    len -= take;
  }
  if (len >= 64) {
    md5_blocks(ctx->state, in, len / 64);
    in += len & ~(size_t)63;
    len &= 63;
  }
  if (len) memcpy(ctx->buffer, in, len);
}

}  // namespace

void MD5Init(MD5_CTX* ctx) {
  ctx->count[0] = ctx->count[1] = 0;
  ctx->state[0] = 0x67452301;
  ctx->state[1] = 0xefcdab89;
  ctx->state[2] = 0x98badcfe;
  ctx->state[3] = 0x10325476;
}

void MD5Update(MD5_CTX* ctx, const unsigned char* input, unsigned short len) {
  md5_feed(ctx, input, len);
}

void MD5UpdateWide(MD5_CTX* ctx, const unsigned char* input, uint32_t len) {
  // One feed gives the same digest as 65535-byte pieces and skips the extra pending copies.
  md5_feed(ctx, input, len);
}

void MD5Final(MD5_CTX* ctx) {
  unsigned char bits[8];
  store_le32(bits, ctx->count[0]);
  store_le32(bits + 4, ctx->count[1]);
  size_t pos = (ctx->count[0] >> 3) & 63;
  md5_feed(ctx, PADDING, pos < 56 ? 56 - pos : 120 - pos);
  md5_feed(ctx, bits, 8);
  for (int i = 0; i < 4; ++i) store_le32(ctx->digest + 4 * i, ctx->state[i]);
}

void Transform(uint32_t state[4], const uint32_t in[16]) {
  unsigned char block[64];
  for (int i = 0; i < 16; ++i) store_le32(block + 4 * i, in[i]);
  md5_blocks(state, block, 1);
}

std::string MD5_digest_text(const unsigned char digest[16]) {
  static const char hex[] = "0123456789abcdef";
  std::string s(32, '0');
  for (int i = 0; i < 16; ++i) {
    s[2 * i] = hex[digest[i] >> 4];
    s[2 * i + 1] = hex[digest[i] & 15];
  }
  return s;
}

int calc_file_md5(const std::string& path, std::string& sig) {
  MD5_CTX ctx;
  MD5Init(&ctx);

  std::string name = path;
  if (UTL_path_is_resource(name)) {
    int size = 0;
    const char* mem = UTL_resource_get_memory(name, size);
    if (!mem) return err_file_open_read;
    md5_feed(&ctx, (const unsigned char*)mem, (size_t)size);
    MD5Final(&ctx);
    sig = MD5_digest_text(ctx.digest);
    return 0;
  }

  std::string full = path;
  set_path_to_full(full);
  // A named pipe or device would hold the reader (and the pass waiting for it) for ever.
  struct stat st;
  int fd = FILE_open_regular(full, &st);
  if (fd < 0) return err_file_open_read;
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

  // 1 MB chunks keep the read calls few; small files get a buffer of their own size.
  const size_t kChunk = 1u << 20;
  size_t want = kChunk;
  if (S_ISREG(st.st_mode) && (uint64_t)st.st_size < kChunk) want = (size_t)st.st_size + 1;
  if (want < 4096) want = 4096;
  std::unique_ptr<unsigned char[]> buf(new unsigned char[want]);

  uint64_t total = 0;
  for (;;) {
    ssize_t n = read(fd, buf.get(), want);
    if (n < 0) {
      if (errno == EINTR) continue;
      close(fd);
      return err_file_open_read;
    }
    if (n == 0) break;
    md5_feed(&ctx, buf.get(), (size_t)n);
    total += (uint64_t)n;
  }
  close(fd);
  // A regular file that ends before the size it had when opened was cut short (or replaced)
  // while being read: its bytes are no signature of any one state of the file.
  if (S_ISREG(st.st_mode) && total < (uint64_t)st.st_size) return err_file_open_read;

  MD5Final(&ctx);
  sig = MD5_digest_text(ctx.digest);
  return 0;
}

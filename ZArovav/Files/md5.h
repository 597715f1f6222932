#pragma once
// MD5 signatures (RFC 1321) of files and memory. The routines keep no state of their own: any
// number of contexts may be in use at once, on any threads.
#include <cstdint>
#include <string>

struct MD5_CTX {
  uint32_t count[2];         // bits fed so far, low word first
  uint32_t state[4];         // A, B, C, D
  unsigned char buffer[64];  // the pending, not yet complete block
  unsigned char digest[16];  // written by MD5Final
};

// Starts a digest: bit count 0, state at the RFC's initial values.
void MD5Init(MD5_CTX* ctx);
// Feeds len bytes (at most 65535).
void MD5Update(MD5_CTX* ctx, const unsigned char* input, unsigned short len);
// Feeds any length; the same result as a sequence of MD5Update pieces.
void MD5UpdateWide(MD5_CTX* ctx, const unsigned char* input, uint32_t len);
// Finishes the digest into ctx->digest.
void MD5Final(MD5_CTX* ctx);
// One MD5 compression of a 64-byte block given as 16 little-endian words.
void Transform(uint32_t state[4], const uint32_t in[16]);

// The signature text of a digest: 32 lower-case hexadecimal digits.
std::string MD5_digest_text(const unsigned char digest[16]);

// MD5 signature of a whole file (read in large chunks, any size), or of a built-in file for a
// "RESOURCE:" path. Returns 0 and assigns the 32-character text to sig; returns 20006 when the
// file cannot be opened or read to its end (missing, a folder, a named pipe or device, an I/O
// error, or cut short while being read), leaving sig unchanged. Any thread; shares nothing with other calls.
int calc_file_md5(const std::string& path, std::string& sig);

// MD5 signatures: the RFC 1321 digest and whole-file signatures checked against md5sum.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

#include "archive_fixtures.h"
#include "harness/test_env.h"
#include "md5.h"

namespace {

std::string md5sum_of(const std::string& path) {
  vt_run_result r = vt_run({"md5sum", path});
  EXPECT_EQ(r.status, 0) << r.output;
  return r.output.substr(0, 32);
}

}  // namespace

TEST(Md5, Rfc1321TestSuite) {
  const struct { const char* in; const char* md5; } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) EXPECT_EQ(md5_of(c.in), c.md5) << '"' << c.in << '"';
}

// Feeding in pieces of any size (16-bit updates, odd splits across block edges) changes nothing.
TEST(Md5, PiecesGiveTheSameDigest) {
  std::string data = random_bytes(200000, 7);
  std::string whole = md5_of(data);
  for (size_t piece : {1u, 3u, 55u, 63u, 64u, 65u, 4095u, 65535u}) {
    MD5_CTX ctx;
    MD5Init(&ctx);
    for (size_t at = 0; at < data.size(); at += piece) {
      size_t n = std::min(piece, data.size() - at);
      MD5Update(&ctx, (const unsigned char*)data.data() + at, (unsigned short)n);
    }
    MD5Final(&ctx);
    EXPECT_EQ(MD5_digest_text(ctx.digest), whole) << "piece " << piece;
  }
}

TEST(Md5, TransformIsOneCompression) {
  // The first block of "abc" padded by hand equals the digest of "abc".
  uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  uint32_t block[16] = {0x80636261, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 24, 0};
  Transform(state, block);
  unsigned char digest[16];
  for (int i = 0; i < 4; ++i) memcpy(digest + 4 * i, &state[i], 4);  // little-endian host
  EXPECT_EQ(MD5_digest_text(digest), "900150983cd24fb0d6963f7d28e17f72");
}

// Files at the padding and block edges and at the old 16-bit piece edges agree with md5sum.
TEST(Md5, FilesAgreeWithMd5sum) {
  vt_temp_dir dir("md5");
  for (size_t n : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 65535u, 65536u, 131071u,
                   (1u << 20) + 1u, (3u << 20) + 17u}) {
    std::string path = dir / ("f" + std::to_string(n));
    ASSERT_TRUE(vt_write_file(path, random_bytes(n, (uint32_t)n)));
    std::string sig = "unchanged";
    ASSERT_EQ(calc_file_md5(path, sig), 0) << n;
    EXPECT_EQ(sig, md5sum_of(path)) << n << " bytes";
    EXPECT_EQ(sig.size(), 32u);
    EXPECT_EQ(sig.find_first_of("ABCDEF"), std::string::npos);
  }
}

// A sparse file just over 4 GB: the 32-bit low word of the bit count wraps many times and the
// file is larger than any 32-bit length; data at both ends proves every byte counts.
TEST(Md5, SparseFileOver4GB) {
  vt_temp_dir dir("md5big");
  std::string path = dir / "big.bin";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const off_t size = (4ll << 30) + 1000;
  ASSERT_EQ(pwrite(fd, "head", 4, 0), 4);
  ASSERT_EQ(pwrite(fd, "tail", 4, size - 4), 4);
  ASSERT_EQ(close(fd), 0);
  std::string sig;
  ASSERT_EQ(calc_file_md5(path, sig), 0);
  EXPECT_EQ(sig, md5sum_of(path));
}

TEST(Md5, UnreadableGivesCodeAndLeavesSignature) {
  vt_temp_dir dir("md5err");
  std::string sig = "before";
  EXPECT_EQ(calc_file_md5(dir / "missing.bin", sig), 20006);
  EXPECT_EQ(sig, "before");
  // A folder opens but cannot be read as a file.
  EXPECT_EQ(calc_file_md5(dir.path, sig), 20006);
  EXPECT_EQ(calc_file_md5(dir / "missing_folder/x", sig), 20006);
  EXPECT_EQ(sig, "before");
}

// "RESOURCE:" names a file built into the binary, hashed from memory.
TEST(Md5, BuiltInResource) {
  std::string sig;
  ASSERT_EQ(calc_file_md5("RESOURCE:DejaVuSans.ttf", sig), 0);
  EXPECT_EQ(sig, md5sum_of("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  std::string none = "kept";
  EXPECT_EQ(calc_file_md5("RESOURCE:Italian.txt", none), 20006);
  EXPECT_EQ(none, "kept");
}

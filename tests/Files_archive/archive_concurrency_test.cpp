// Several unpacks at once on different threads, as the unpack pool runs them: each result is
// whole and right, failures keep their own codes and log lines, and (under ThreadSanitizer)
// the calls share no unlocked state.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "FILE_compress.h"
#include "FILE_ops.h"
#include "archive_fixtures.h"
#include "harness/test_env.h"
#include "hl_types.h"
#include "md5.h"

TEST(ArchiveConcurrency, ManyUnpacksAtOnce) {
  vt_temp_dir dir("conc");
  const int kArchives = 6;
  std::vector<std::string> payload;
  for (int i = 0; i < kArchives; ++i) {
    payload.push_back(random_bytes(200000 + 1000 * i, 100 + i, i % 2 == 0));
    std::vector<raw_entry> entries = {{"f" + std::to_string(i) + ".bin", payload[i]},
                                      {"same_name.txt", "from " + std::to_string(i)}};
    ASSERT_TRUE(write_raw_zip(dir / ("a" + std::to_string(i) + ".zip"), entries));
    ASSERT_TRUE(write_raw_7z(dir / ("a" + std::to_string(i) + ".7z"), entries));
  }
  // One hostile archive among them: its failure must stay its own.
  ASSERT_TRUE(write_raw_zip(dir / "bad.zip", {{"../escape.txt", "x"}}));
  xer.open(dir / "log.txt");

  const int kThreads = 8, kRounds = 3;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        int i = (t + r) % kArchives;
        std::string out = dir / ("out_" + std::to_string(t) + "_" + std::to_string(r) + "/");
        if (!vt_mkdirs(out)) ++failures;
        bool seven = (t + r) % 2;
        std::string arc = dir / ("a" + std::to_string(i) + (seven ? ".7z" : ".zip"));
        int rc = seven ? p7z_to_file(arc, out, nullptr, 0) : zip_to_file(arc, out, nullptr, 0);
        if (rc != 0) ++failures;
        std::string sig, want;
        if (calc_file_md5(out + "f" + std::to_string(i) + ".bin", sig) != 0) ++failures;
        MD5_CTX ctx;
        MD5Init(&ctx);
        MD5UpdateWide(&ctx, (const unsigned char*)payload[i].data(), (uint32_t)payload[i].size());
        MD5Final(&ctx);
        if (sig != MD5_digest_text(ctx.digest)) ++failures;
        if (t == 0 && zip_to_file(dir / "bad.zip", out, nullptr, 0) != ARC_ERR_UNSAFE_NAME)
          ++failures;
      }
    });
  }
  // Several unpacks into one shared folder at once too: every file arrives whole.
  std::string shared = dir / "shared/";
  ASSERT_TRUE(vt_mkdirs(shared));
  for (int t = 0; t < kArchives; ++t)
    threads.emplace_back([&, t] {
      if (zip_to_file(dir / ("a" + std::to_string(t) + ".zip"), shared, nullptr, 0) != 0)
        ++failures;
    });
  for (auto& th : threads) th.join();
  xer.close();
  EXPECT_EQ(failures.load(), 0);
  for (int i = 0; i < kArchives; ++i)
    EXPECT_TRUE(vt_read_file(shared + "f" + std::to_string(i) + ".bin") == payload[i]);
  std::string same = vt_read_file(shared + "same_name.txt");
  EXPECT_EQ(same.compare(0, 5, "from "), 0);
  EXPECT_FALSE(vt_exists(dir / "escape.txt"));

  // Every log line is whole: the refusal lines of thread 0 appear intact, once per round.
  std::string log = vt_read_file(dir / "log.txt");
  size_t count = 0;
  for (size_t at = log.find("Refused archive entry"); at != std::string::npos;
       at = log.find("Refused archive entry", at + 1)) {
    ++count;
    size_t end = log.find('\n', at);
    EXPECT_NE(log.substr(at, end - at).find("so it was not unpacked."), std::string::npos);
  }
  EXPECT_EQ(count, (size_t)kRounds);
}

// While a pass shares its folder listings, a name one unpack made is matched without regard to
// case by every later unpack, on any thread, so no second spelling of a file appears; once the
// pass ends the folder is read afresh and a file made meanwhile is found.
TEST(ArchiveConcurrency, SharedFolderListingsFollowThePassWrites) {
  vt_temp_dir dir("listings");
  std::string out = dir / "out/";
  ASSERT_TRUE(vt_mkdirs(out + "Data"));
  ASSERT_TRUE(write_raw_zip(dir / "first.zip", {{"data/Readme.txt", "first"}}));
  const int kThreads = 8;
  for (int t = 0; t < kThreads; ++t) {
    std::vector<raw_entry> entries = {{"DATA/README.TXT", "from " + std::to_string(t)},
                                      {"data/f" + std::to_string(t) + ".bin",
                                       random_bytes(50000, 300 + t)}};
    std::string name = dir / ("a" + std::to_string(t));
    ASSERT_TRUE(t % 2 ? write_raw_7z(name + ".7z", entries) : write_raw_zip(name + ".zip", entries));
  }
  FILE_share_folder_listings(true);
  ASSERT_EQ(zip_to_file(dir / "first.zip", out, nullptr, 0), 0);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      std::string name = dir / ("a" + std::to_string(t));
      int rc = t % 2 ? p7z_to_file(name + ".7z", out, nullptr, 0)
                     : zip_to_file(name + ".zip", out, nullptr, 0);
      if (rc != 0) ++failures;
    });
  for (auto& th : threads) th.join();
  FILE_share_folder_listings(false);
  EXPECT_EQ(failures.load(), 0);
  std::vector<std::string> names;
  std::vector<int> kinds;
  opensave_getitems(out + "Data/", 0, names, kinds);
  EXPECT_EQ(names.size(), (size_t)kThreads + 1);
  EXPECT_TRUE(vt_exists(out + "Data/Readme.txt"));
  EXPECT_FALSE(vt_exists(out + "Data/README.TXT"));

  ASSERT_TRUE(vt_write_file(out + "Data/Other.txt", "made outside"));
  ASSERT_TRUE(write_raw_zip(dir / "other.zip", {{"DATA/OTHER.TXT", "unpacked"}}));
  ASSERT_EQ(zip_to_file(dir / "other.zip", out, nullptr, 0), 0);
  EXPECT_EQ(vt_read_file(out + "Data/Other.txt"), "unpacked");
  EXPECT_FALSE(vt_exists(out + "Data/OTHER.TXT"));
}

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "FILE_ops.h"
#include "FILE_paths.h"
#include "harness/test_env.h"
#include "xmap.h"

namespace {

// Resolution, copies and views run on the install workers and the main thread at once: each
// keeps its own state (no shared buffer), so concurrent calls give the same answers as single
// ones.
TEST(FileThreads, ResolveCopyAndViewAtOnce) {
  vt_temp_dir dir("thr");
  const int kThreads = 6;
  for (int t = 0; t < kThreads; ++t) {
    std::string d = dir / ("Folder" + std::to_string(t) + "/Sub/");
    ASSERT_TRUE(vt_mkdirs(d));
    std::string data(200000 + t * 1000, (char)('a' + t));
    ASSERT_TRUE(vt_write_file(d + "Source.BIN", data));
  }
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::string base = dir / ("folder" + std::to_string(t) + "/SUB/");
      for (int i = 0; i < 20; ++i) {
        std::string p = base + "source.bin";
        set_path_to_full(p);
        if (p != dir / ("Folder" + std::to_string(t) + "/Sub/Source.BIN")) ++failures;
        std::string dst = base + "copy" + std::to_string(i % 3) + ".bin";
        if (copy_file(base + "source.bin", dst) != 0) ++failures;
        xmap_class v(dst);
        if (!v.begin || v.size() != 200000 + t * 1000 || v.begin[v.size() - 1] != (char)('a' + t))
          ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace

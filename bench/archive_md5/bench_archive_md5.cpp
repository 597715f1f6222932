// Times our MD5 and unpacking on given files; the script beside it times the command-line
// tools on the same files in the same run and prints both.
//
//   bench_archive_md5 md5 FILE              signature and seconds of calc_file_md5
//   bench_archive_md5 md5speed SECONDS      MB/s of the MD5 core on one core, on 16 KB blocks
//                                           in memory, each a whole digest, over the thread's
//                                           CPU time (as `openssl speed -bytes 16384 md5`
//                                           measures: a busy machine changes neither much)
//   bench_archive_md5 unzip OUTDIR ARCHIVE...  seconds of zip_to_file over all archives
//   bench_archive_md5 un7z OUTDIR ARCHIVE...   seconds of p7z_to_file over all archives
// Each archive goes to OUTDIR/<index>/, made (and synced) before the clock starts.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FILE_compress.h"
#include "md5.h"

static double cpu_now() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

static double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int main(int argc, char** argv) {
  if (argc >= 3 && !strcmp(argv[1], "md5")) {
    std::string sig;
    double t0 = now();
    int rc = calc_file_md5(argv[2], sig);
    double t = now() - t0;
    if (rc) {
      fprintf(stderr, "calc_file_md5 failed: %d\n", rc);
      return 1;
    }
    printf("%s %.3f\n", sig.c_str(), t);
    return 0;
  }
  if (argc >= 3 && !strcmp(argv[1], "md5speed")) {
    double seconds = atof(argv[2]);
    static unsigned char block[16384];
    for (size_t i = 0; i < sizeof block; ++i) block[i] = (unsigned char)(i * 131 + 7);
    double t0 = cpu_now(), t = 0;
    long long bytes = 0;
    unsigned char sink = 0;
    do {
      for (int i = 0; i < 64; ++i) {
        MD5_CTX ctx;
        MD5Init(&ctx);
        MD5UpdateWide(&ctx, block, sizeof block);
        MD5Final(&ctx);
        sink ^= ctx.digest[0];
        block[0] = ctx.digest[1];  // each digest depends on the last: nothing can be skipped
      }
      bytes += 64 * (long long)sizeof block;
      t = cpu_now() - t0;
    } while (t < seconds);
    printf("%.1f %u\n", bytes / t / 1e6, (unsigned)sink);
    return 0;
  }
  if (argc >= 4 && (!strcmp(argv[1], "unzip") || !strcmp(argv[1], "un7z"))) {
    bool seven = !strcmp(argv[1], "un7z");
    std::string out = argv[2];
    if (out.back() != '/') out += '/';
    mkdir(out.c_str(), 0755);
    // The folders are made before the clock starts, as the peers' are.
    for (int i = 3; i < argc; ++i) mkdir((out + std::to_string(i - 3) + "/").c_str(), 0755);
    sync();
    double t0 = now();
    for (int i = 3; i < argc; ++i) {
      std::string dest = out + std::to_string(i - 3) + "/";
      int rc = seven ? p7z_to_file(argv[i], dest, nullptr, 0) : zip_to_file(argv[i], dest, nullptr, 0);
      if (rc) {
        fprintf(stderr, "%s failed on %s: %d\n", argv[1], argv[i], rc);
        return 1;
      }
    }
    printf("%.3f\n", now() - t0);
    return 0;
  }
  fprintf(stderr, "usage: %s md5 FILE | md5speed SECONDS | unzip OUTDIR ARCHIVE... | un7z OUTDIR ARCHIVE...\n", argv[0]);
  return 2;
}

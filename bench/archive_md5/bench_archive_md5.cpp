// Times our MD5 and unpacking on given files; the script beside it times the command-line
// tools on the same files in the same run and prints both.
//
//   bench_archive_md5 md5 FILE              signature and seconds of calc_file_md5
//   bench_archive_md5 unzip OUTDIR ARCHIVE...  seconds of zip_to_file over all archives
//   bench_archive_md5 un7z OUTDIR ARCHIVE...   seconds of p7z_to_file over all archives
// Each archive goes to OUTDIR/<index>/, made before the clock starts.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "FILE_compress.h"
#include "md5.h"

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
  if (argc >= 4 && (!strcmp(argv[1], "unzip") || !strcmp(argv[1], "un7z"))) {
    bool seven = !strcmp(argv[1], "un7z");
    std::string out = argv[2];
    if (out.back() != '/') out += '/';
    mkdir(out.c_str(), 0755);
    // The folders are made before the clock starts, as the peers' are.
    for (int i = 3; i < argc; ++i) mkdir((out + std::to_string(i - 3) + "/").c_str(), 0755);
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
  fprintf(stderr, "usage: %s md5 FILE | unzip OUTDIR ARCHIVE... | un7z OUTDIR ARCHIVE...\n", argv[0]);
  return 2;
}

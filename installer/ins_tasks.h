#pragma once
// Install engine, worker side: the checksum pass and the installation from disc. The pass
// functions are called by the main thread (once a frame, or in a loop that shows the workers'
// errors between polls); the tasks run on the pools' threads and write only their own entries.
#include <string>
#include <vector>

#include "engine_deps.h"

// --- Checksum pass ---------------------------------------------------------------------------
extern UTL_worker_threads* checksum_workers;

// MD5 (or, in quick mode, presence) of the installed files of one batch of entries.
class checksum_task : public UTL_work_task {
 public:
  checksum_task(std::vector<int> batch, int quick);
  void do_it() override;
  int check_error(std::string& message) override;

  std::vector<int> entries;  // indices into sim_info
  int quick;
};

// Threads of the checksum pool the next pass makes; 0 (the default) makes one per processor.
// Benchmarks set it to measure how the pass scales.
extern int checksum_pass_workers;

// One step of the pass: 1 when complete (or nothing to do), 0 while it runs. cursor starts at
// 0 and belongs to the caller; it counts the entries handed out, which go largest first in
// batches of about 4 MB of reading; progress = share of the reading handed out. Never waits.
int checksum_directory(int& cursor, int quick, float& progress);
// Quit callback: waits for the tasks in flight (showing workers' fatal errors between polls,
// so a worker that died cannot hang it), destroys the pool, returns 1.
int checksum_directory_kill();
// Runs a whole pass inside one frame, showing workers' fatal errors between polls. Returns 1.
int checksum_directory_to_end(int quick);

// --- Installation from disc ------------------------------------------------------------------
extern UTL_worker_threads* copy_pool;
extern UTL_worker_threads* unzip_pool;
// Threads of the unpack pool the next install pass makes; 0 (the default) makes one per
// processor. Benchmarks set it to measure how the pass scales.
extern int install_unpack_workers;
extern int install_err_num;
extern std::string install_err_msg;

// Copies one entry's archive from the disc to the temporary folder (copy pool), then unpacks
// it into the installation (unpack pool). Paths are fixed on the main thread at construction.
class dvd_unpack_task : public UTL_work_task {
 public:
  dvd_unpack_task(int index, const std::string& temp_folder);
  ~dvd_unpack_task() override;
  void do_it() override;
  int check_error(std::string& message) override;
  // Called when the pools are stopped before this task ran: it fails as not installed.
  void not_run() override;

  int entry;
  int pass = 0;
  std::string src_path;
  std::string tmp_path;
  std::string dst_path;
  std::string msg;
  int result = 0;

 private:
  // The signature of the entry's file when this unpack wrote it (a regular file at dst_path);
  // false when the file there is missing or was not written by it.
  bool unpacked_signature(const std::vector<unpacked_file_t>& written, std::string& md5) const;
};

// The expected work of unpacking an entry, in inflate-equivalent bytes: the pass, and the
// benchmarks' peer, take the largest first. Main thread.
double unpack_cost(int index);
// One step of the pass: 0 running, 1 all flagged entries installed (pools destroyed), 2 the
// entry at cursor lies on another disc and everything from this disc is done, 3 a file failed
// (install_files_get_error tells which; call again to go on). Never waits. The entries of the
// disc in the drive, up to the first flagged entry of another disc, are queued largest first;
// the cursor moves through them as the work queued covers them, and passes them only once all
// are queued.
int install_files(int& cursor, int disk);
// Quit callback: finishes every file already queued, destroys both pools, returns 1.
int install_files_kill();
// The last failure's code and message, then clears both.
int install_files_get_error(std::string& message);
int path_has_no_file(std::string path);

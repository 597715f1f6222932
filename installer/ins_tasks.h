#pragma once
// Install engine, worker side: the checksum pass and the installation from disc. The pass
// functions are called by the main thread (once a frame, or in a loop that shows the workers'
// errors between polls); the tasks run on the pools' threads and write only their own entries.
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "engine_deps.h"

struct file_version_struct;

// The copy folder a pass installs into, held open from the pass's start: its files are placed
// relative to this descriptor, never through the folder's path, so none lands in another folder
// that has taken the path since; and each is placed only while the path still names this
// folder, so a pass whose folder was removed, replaced or unmounted writes nothing more. The
// folders inside it are reached by the copy's folder walk (folder_walk): each matched without
// regard to case, opened relative to its parent, and recorded as the pass first meets it (a
// link or mount point then is the user's arrangement and is followed); one that changes
// identity during the pass (replaced, turned into a link, mounted over, unmounted) is a folder
// replaced, as the copy's own folder gone is: gone() is then true, and the pass writes and
// deletes nothing more. Shared by the tasks of the pass; the descriptor closes with the last of
// them. Any thread.
class copy_root {
 public:
  // The folder at path (ending in '/'), from a descriptor of it when fd >= 0 (the copy's lock
  // holds one; it is duplicated here), else opened now. Null when it cannot be opened.
  static std::shared_ptr<const copy_root> open(const std::string& path, int fd = -1);
  ~copy_root();
  copy_root(const copy_root&) = delete;
  copy_root& operator=(const copy_root&) = delete;

  const std::string& path() const { return path_; }
  int fd() const { return fd_; }
  dev_t dev() const { return dev_; }
  ino_t ino() const { return ino_; }
  // True when the path no longer names this folder (folder_gone), or a folder inside it has
  // been seen replaced (by an open, check_folder or check_folders). Cheap: the folders inside
  // are not looked at.
  bool gone() const;
  // The folder to name when gone() is true: the copy's own path when that no longer names it,
  // else the full path (ending in '/') of the first folder inside seen replaced; path() when
  // neither.
  std::string gone_folder() const;
  // The walk that opens the folders inside (for item_check_t::folders and delete_file_at).
  folder_walk& folders() const { return walk_; }
  // Records the folders rel (below the copy, ending in '/') as they stand now, before the pass
  // works in them: the arrangement every later open must find. A folder that does not exist
  // is left to its first open.
  void meet(const std::vector<std::string>& rels) const;
  // 0 while the copy's folder and every folder met on the way to rel (below the copy, "" or
  // ending in '/') are there as met; err_folder_replaced otherwise. For the check right before
  // a file is renamed into place.
  int check_folder(const std::string& rel) const;
  // Looks at every folder met so far (a pass's end: a folder replaced after its last file was
  // placed took those files with it) and returns gone().
  bool check_folders() const;
  // Makes the writes of the pass durable: syncfs of the copy's file system and of every other
  // file system a folder met lies on (a folder linked to another disk). 0 or the first errno.
  int sync() const;

 private:
  copy_root() = default;
  std::string path_;
  int fd_ = -1;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  mutable folder_walk walk_;
};
// True when path no longer names the folder dev/ino: nothing there (or its file system gone),
// another folder in its place, or the mount point of a file system unmounted under it. A path
// that cannot be looked at for another reason (no permission) is not taken for gone.
bool folder_gone(const std::string& path, dev_t dev, ino_t ino);
// True when something else stands at path in place of the folder dev/ino: another folder, a
// file, or a link that leads elsewhere or nowhere. False when the path still leads to that
// folder, when nothing stands there (the folder moved away, or its disk unmounted: it may come
// back) and when the path cannot be looked at.
bool folder_replaced(const std::string& path, dev_t dev, ino_t ino);
// The copy folder of the running disc or web pass, whose tasks take it when they are made (on
// the main thread); null when no pass recorded one, and files are then placed by their paths.
extern std::shared_ptr<const copy_root> pass_root;

// Waits for the next task a pool retires and returns it; nullptr once the pool holds none. It
// polls, and shows pending worker errors between polls: a worker ended by a fatal alert never
// hands its task back, and only its record can end the wait. Main thread.
UTL_work_task* poll_retired(UTL_worker_threads* pool);

// --- Checksum pass ---------------------------------------------------------------------------
extern UTL_worker_threads* checksum_workers;

// MD5 (or, in quick mode, presence) of the installed files of one batch of entries. The copy's
// folder is taken from dest_dir_path on the main thread at construction.
class checksum_task : public UTL_work_task {
 public:
  checksum_task(std::vector<int> batch, int quick);
  void do_it() override;
  int check_error(std::string& message) override;

  std::vector<int> entries;  // indices into sim_info
  int quick;
  std::string dest_folder;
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
// The entry of the last failed file collected (-1 before any).
extern int install_err_entry;
// The system's error behind install_err_num (the copy's, the unpack's write, the rename's or the
// folder's, as archive_failure_errno gives it): what tells a full disk from a damaged archive
// whatever stage met it. 0 when the failure had none.
extern int install_err_cause;
// True when the last failure was met on the copy's side (unpacking and placing the file, after
// its archive was read from the disc), false when it was met reading the disc.
extern bool install_err_on_dest;

// Copies one entry's archive from the disc (copy pool), then unpacks it into the installation
// (unpack pool). A small archive is read into memory, a larger one copied to the temporary
// folder. Paths are fixed on the main thread at construction.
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
  int cause = 0;  // the system's error behind result, or 0 (see install_err_cause)
  bool on_dest = false;  // result was met unpacking and placing, not reading the disc
  std::shared_ptr<const copy_root> root;  // pass_root when the task was made
  std::string src_path;
  std::string tmp_path;
  std::string dst_path;
  std::string msg;
  int result = 0;
  bool in_memory = false;  // the archive's bytes are in `bytes`, not at tmp_path
  std::string bytes;
  size_t weight = 0;  // its share of the unpack queue's budget while it is queued there
};

// Archives up to this size are read into memory instead of copied to the temporary folder: a
// pass of many small files would otherwise spend more on making, reading and deleting the
// copies than on unpacking. With the copy pool's task limit and the unpack queue's budget
// (install_files) the copies in memory stay below 64 MB.
const size_t install_memory_archive_max = 1u << 20;

// Installs the listed file of version v from its archive, for the disc and web passes alike:
// only the item named as the file is unpacked (every other item is skipped and logged, naming
// the archive by `source`, as the user knows it; the kind of archive goes by its suffix), and it
// replaces what is at `destination` only when the MD5 of its bytes, taken as they are written,
// is v's wanted MD5 (an item larger than listed_file_max_bytes(v) is not the listed file either,
// and no more than that of it is written); then v is marked installed. Otherwise the older file
// stays there (or the path stays absent) and v is left as it was. The archive, a temporary copy,
// is deleted in every case. Returns 0; err_unpacked_missing when the archive holds no such file;
// err_unpacked_md5 for other bytes; ARC_ERR_TOO_LARGE for more bytes than that bound (told apart,
// so that the user is shown the size as the reason); or the unpack's code. got_md5, when given,
// receives the signature of the bytes unpacked (empty when none were). With `bytes` the archive
// is those bytes (archive then only tells its kind) and there is nothing to delete. With a
// root whose folder holds destination, the file is placed relative to the root's descriptor,
// its folder reached by the root's walk (matched without regard to case, as met), and only
// while the root is not gone and the folders on the way are there as met (check_folder):
// err_folder_replaced otherwise (nothing is unpacked then, and a file unpacked meanwhile is
// discarded). Any thread; v belongs to the caller's task.
int install_listed_file(file_version_struct& v, const std::string& archive,
                        const std::string& source, const std::string& destination,
                        std::string* got_md5 = nullptr, const std::string* bytes = nullptr,
                        const copy_root* root = nullptr);
// The most bytes the listed file of v may have: its installed size in the directory, with the
// slack the directory's rounding to kilobytes needs. Any thread.
uint64_t listed_file_max_bytes(const file_version_struct& v);

// The expected work of unpacking an entry, in inflate-equivalent bytes: the pass, and the
// benchmarks' peer, take the largest first. Main thread.
double unpack_cost(int index);
// What one step of the install pass reports.
enum install_poll_t {
  install_running = 0,     // call again
  install_done = 1,        // every flagged entry installed; both pools destroyed
  install_other_disc = 2,  // the entry at cursor (or one to install again) lies on another disc
                           // and everything from this disc is done
  install_failed = 3,      // a file failed (install_files_get_error tells which; call again to
                           // go on)
};
// One step of the pass. Nothing is queued while dvd_path names no mount point. Never waits.
// The entries of the disc in the drive, up to the first flagged entry of another disc, are
// queued largest first; the cursor moves through them as the work queued covers them, and
// passes them only once all are queued.
install_poll_t install_files(int& cursor, int disk);
// Queues the entry again once the disc it lies on is in the drive (its copy failed because the
// disc was gone); until then install_files reports 2 rather than 1 when it has run dry.
void install_files_again(int entry);
// The entry whose disc the pass needs next, when install_files has reported 2.
int install_files_wanted(int cursor);
// Quit callback: finishes every file already queued (logging how many), queues none of the
// others, destroys both pools, returns 1.
int install_files_kill();
// The last failure's code and message, then clears both (and install_err_cause).
int install_files_get_error(std::string& message);
int path_has_no_file(std::string path);

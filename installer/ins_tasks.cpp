// Install engine, worker side.
//
// Sections:
//   Checksum pass          checksum_task, checksum_directory, checksum_directory_kill
//   Installation from disc dvd_unpack_task, install_listed_file, install_files, install_files_kill
#include "ins_tasks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "hl_event.h"
#include "hl_types.h"
#include "ins_globals.h"
#include "utils.h"
#include "UTL_log.h"

UTL_work_task* poll_retired(UTL_worker_threads* pool) {
  for (;;) {
    if (pool->count_total_tasks() <= 0) return nullptr;
    if (UTL_work_task* t = pool->check_retired_tasks()) return t;
    THREAD_check_exception(0);
    usleep(1000);
  }
}

// True when the path names a regular file (not a folder, pipe or device; links followed): only
// such a file can be an installed copy.
static bool regular_file_exists(const std::string& path) {
  std::string p = path;
  set_path_to_full(p);
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

static double clock_seconds() { return (double)xtim_class::microsecs() / 1000000.0; }

// ============================================================================================
// Checksum pass
// ============================================================================================

UTL_worker_threads* checksum_workers = nullptr;
int checksum_pass_workers = 0;

namespace {

// The reading cost of one entry, in bytes: its size, plus a fixed share for opening the file,
// so that a batch of many tiny files is not taken for no work at all.
double checksum_cost(int i) {
  const file_version_struct& v = sim_info[i].current();
  return (double)v.installed_size * 1024.0 + 16384.0;
}

// A batch holds about this much reading, or one file larger than that, and at most
// max_batch_entries entries: enough tasks for every worker to the last, few enough that handing
// them out costs nothing.
const double batch_bytes = 4.0 * 1024 * 1024;
const size_t max_batch_entries = 64;

// The pass's entries, largest first: a pass that kept the largest files for its last batches
// would end on one or two busy workers. The cursor counts places in this order; it is made
// afresh whenever a pass starts from 0.
std::vector<int> checksum_order;
double checksum_total_cost = 0, checksum_handed_cost = 0;

}  // namespace

checksum_task::checksum_task(std::vector<int> batch, int q)
    : entries(std::move(batch)), quick(q), dest_folder(dest_dir_path) {}

void checksum_task::do_it() {
  for (int i : entries) {
    int last = (int)sim_info[i].versions.size() - 1;
    file_version_struct& v = sim_info[i].versions[last];
    if (!want_this_f(i, last)) continue;
    std::string rel = v.path;
    trim_dest_folder(rel);
    std::string full = dest_folder + rel;
    std::string md5 = "NONE";
    if (!quick)
      calc_file_md5(full, md5);
    else if (regular_file_exists(full))
      md5 = v.wanted_md5;
    v.installed_md5 = md5;
    v.up_to_date = md5 == v.wanted_md5 ? 1 : 0;
  }
}

int checksum_task::check_error(std::string& message) {
  message.clear();
  return 0;
}

int checksum_directory(int& cursor, int quick, float& progress) {
  if (!dir_exists(dest_dir_path)) {
    for (auto& h : sim_info) {
      h.current().installed_md5 = "NONE";
      h.current().up_to_date = h.current().wanted_md5 == "NONE";
    }
    return 1;
  }
  if (!checksum_workers) {
    int n = checksum_pass_workers > 0 ? checksum_pass_workers : UTL_count_processors();
    checksum_workers = new UTL_worker_threads(n, 4 * n);
    xer << " Start of MD5 at " << clock_seconds() << "\n";
  }
  int n = (int)sim_info.size();
  if (cursor == 0 || checksum_order.size() != (size_t)n) {
    // Entries the filters leave out cost nothing and go last.
    std::vector<std::pair<double, int>> costs;
    costs.reserve(n);
    for (int i = 0; i < n; ++i) {
      bool wanted = want_this_f(i, (int)sim_info[i].versions.size() - 1);
      costs.push_back({wanted ? checksum_cost(i) : 0.0, i});
    }
    std::stable_sort(costs.begin(), costs.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    checksum_order.clear();
    checksum_total_cost = checksum_handed_cost = 0;
    for (const auto& c : costs) {
      checksum_order.push_back(c.second);
      checksum_total_cost += c.first;
    }
    for (int k = 0; k < cursor && k < n; ++k) checksum_handed_cost += costs[k].first;
  }
  while (cursor < n && checksum_workers->has_free_slot()) {
    std::vector<int> batch;
    double bytes = 0;
    while (cursor < n && batch.size() < max_batch_entries) {
      int i = checksum_order[cursor];
      bool wanted = want_this_f(i, (int)sim_info[i].versions.size() - 1);
      double cost = wanted ? checksum_cost(i) : 0.0;
      if (!batch.empty() && bytes + cost > batch_bytes) break;
      batch.push_back(i);
      bytes += cost;
      ++cursor;
    }
    checksum_handed_cost += bytes;
    checksum_workers->enqueue_task(new checksum_task(std::move(batch), quick));
  }
  while (UTL_work_task* t = checksum_workers->check_retired_tasks()) delete t;
  // The share of the reading handed out, which tracks the time better than a count of entries.
  if (checksum_total_cost > 0)
    progress = cursor == n ? 1.0f
                           : (float)std::min(1.0, checksum_handed_cost / checksum_total_cost);
  else
    progress = n ? (float)cursor / (float)n : 0.0f;
  if (cursor == n && checksum_workers->count_total_tasks() == 0) {
    delete checksum_workers;
    checksum_workers = nullptr;
    xer << " End of MD5 at " << clock_seconds() << "\n";
    return 1;
  }
  return 0;
}

int checksum_directory_kill() {
  if (!checksum_workers) return 1;
  while (UTL_work_task* t = poll_retired(checksum_workers)) delete t;
  delete checksum_workers;
  checksum_workers = nullptr;
  return 1;
}

int checksum_directory_to_end(int quick) {
  int cursor = 0;
  float progress = 0;
  while (!checksum_directory(cursor, quick, progress)) {
    THREAD_check_exception(0);
    usleep(1000);
  }
  return 1;
}

// ============================================================================================
// Installation from disc
// ============================================================================================

UTL_worker_threads* copy_pool = nullptr;
UTL_worker_threads* unzip_pool = nullptr;
int install_unpack_workers = 0;
int install_err_num = 0;
std::string install_err_msg;
int install_err_entry = -1;
int install_err_cause = 0;
bool install_err_on_dest = false;

std::shared_ptr<const copy_root> pass_root;

std::shared_ptr<const copy_root> copy_root::open(const std::string& path, int fd) {
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.empty()) return nullptr;
  int own = fd >= 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 0)
                    : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (own < 0) return nullptr;
  struct stat st;
  if (fstat(own, &st) != 0 || !S_ISDIR(st.st_mode)) {
    close(own);
    return nullptr;
  }
  std::shared_ptr<copy_root> r(new copy_root());
  r->path_ = path;
  r->fd_ = own;
  r->dev_ = st.st_dev;
  r->ino_ = st.st_ino;
  return r;
}

copy_root::~copy_root() {
  if (fd_ >= 0) close(fd_);
}

bool copy_root::gone() const {
  return !walk_.replaced().empty() || folder_gone(path_, dev_, ino_);
}

std::string copy_root::gone_folder() const {
  if (folder_gone(path_, dev_, ino_)) return path_;
  std::string inside = walk_.replaced();
  return inside.empty() ? path_ : path_ + inside;
}

void copy_root::meet(const std::vector<std::string>& rels) const {
  for (const std::string& rel : rels) walk_.meet(fd_, rel);
}

int copy_root::check_folder(const std::string& rel) const {
  if (gone()) return err_folder_replaced;
  return walk_.check(fd_, rel);
}

bool copy_root::check_folders() const {
  walk_.check_all(fd_);
  return gone();
}

int copy_root::sync() const {
  int code = syncfs(fd_) != 0 ? errno : 0;
  for (const std::string& rel : walk_.one_per_other_device(dev_)) {
    int fd = -1;
    // A folder replaced since is no longer the pass's: the pass has failed anyway.
    if (walk_.open(fd_, rel, fd) != 0) continue;
    if (syncfs(fd) != 0 && code == 0) code = errno;
    close(fd);
  }
  return code;
}

bool folder_gone(const std::string& path, dev_t dev, ino_t ino) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return FILE_identity_lost(errno);
  return st.st_dev != dev || st.st_ino != ino;
}

bool folder_replaced(const std::string& path, dev_t dev, ino_t ino) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  struct stat st;
  if (lstat(p.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) return st.st_dev != dev || st.st_ino != ino;
  // A link or a file: only a link that still leads to the folder keeps it.
  struct stat to;
  return stat(p.c_str(), &to) != 0 || to.st_dev != dev || to.st_ino != ino;
}

// Entries whose copy failed because their disc was gone: queued again, before the cursor's
// entries, once their disc is back. A pass that ends or is stopped forgets them.
static std::vector<int> install_again;

dvd_unpack_task::dvd_unpack_task(int index, const std::string& temp_folder)
    : entry(index), root(pass_root) {
  const file_version_struct& v = sim_info[index].current();
  std::string suffix = suffix_for_file(index);
  src_path = dvd_path + install_name + "/" + v.path + suffix;
  tmp_path = temp_folder + v.wanted_md5 + "_" + std::to_string(index) + suffix;
  dst_path = listed_file_path(v.path);
}

dvd_unpack_task::~dvd_unpack_task() { log_file_action(action_expand, dst_path, result, msg); }

void dvd_unpack_task::do_it() {
  if (pass == 0) {
    pass = 1;
    result = FILE_read_small(src_path, install_memory_archive_max, bytes, in_memory);
    bool write_failed = false;
    if (result == 0 && !in_memory) result = copy_file(src_path, tmp_path, &write_failed);
    if (result != 0) {
      // A write into the temporary folder that failed is no fault of the disc: a full or failing
      // disk there fails every later copy alike.
      on_dest = write_failed;
      cause = archive_failure_errno(result);
      msg = "I was unable to copy the file " + src_path + " from the DVD to the hard drive.";
      if (!in_memory) delete_file(tmp_path);  // a partial copy would only fill the folder
      in_memory = false;
      bytes.clear();
    }
    return;
  }
  if (result != 0) return;
  int code = in_memory ? install_listed_file(sim_info[entry].current(), src_path, src_path,
                                             dst_path, nullptr, &bytes, root.get())
                       : install_listed_file(sim_info[entry].current(), tmp_path, src_path,
                                             dst_path, nullptr, nullptr, root.get());
  // Whatever this stage met, it was not the disc: the archive was read from it before.
  on_dest = code != 0;
  // Asked at once, on this thread: a write that failed for lack of space keeps its own code.
  cause = archive_failure_errno(code);
  std::string().swap(bytes);  // the task waits for the main thread: its copy is done with
  if (code == err_unpacked_missing) {
    msg = "The file " + src_path + " on the DVD did not hold the file " + dst_path + ".";
  } else if (code == err_unpacked_md5) {
    msg = "The file " + dst_path + " unpacked from " + src_path +
          " is not the file expected: its MD5 signature does not match.";
  } else if (code == ARC_ERR_TOO_LARGE) {
    msg = "The file " + dst_path + " unpacked from " + src_path +
          " is not the file expected: it is larger than the directory lists.";
  } else if (code != 0) {
    std::string folder;
    get_path_with_path(folder, dst_path);
    msg = "I was unable to unzip the file " + src_path + " to the folder " + folder + ".";
  }
  result = code;
}

uint64_t listed_file_max_bytes(const file_version_struct& v) {
  // The directory gives whole kilobytes, rounded whichever way its maker chose: one kilobyte
  // of slack covers that. The size is kept as a float, exact below 2^24 KB and within one part
  // in 2^24 above, which the last term covers (it is 0 below 2^23 KB).
  double kb = v.installed_size;  // never below 0: read_directory clamps it
  return (uint64_t)(std::ceil(kb) + 1 + std::floor(kb / (1 << 23))) * 1024;
}

int install_listed_file(file_version_struct& v, const std::string& archive,
                        const std::string& source, const std::string& destination,
                        std::string* got_md5, const std::string* bytes, const copy_root* root) {
  std::string folder;
  get_path_with_path(folder, destination);
  item_check_t check;
  check.want_md5 = v.wanted_md5;
  check.max_bytes = listed_file_max_bytes(v);
  check.label = source;
  std::string item = destination.substr(folder.size());
  std::string out_dir = folder;
  if (root && folder.compare(0, root->path().size(), root->path()) == 0) {
    // Below the pass's own folder, reached from its descriptor: never into another folder that
    // has taken its path.
    out_dir = folder.substr(root->path().size());
    check.base_fd = root->fd();
    check.folders = &root->folders();
    check.may_place = [root, out_dir] { return root->check_folder(out_dir); };
  }
  int code = bytes ? archive_bytes_item_to_file(archive, *bytes, item, out_dir, &check)
                   : archive_item_to_file(archive, item, out_dir, &check);
  if (!bytes) delete_file(archive);
  if (got_md5) *got_md5 = check.got_md5;
  if (code == ARC_ERR_NO_ENTRY) return err_unpacked_missing;
  if (code == ARC_ERR_TOO_LARGE) {
    // More bytes than the directory lists cannot be the listed file: the user's disk is not
    // at fault, and no more than the bound was written.
    xer << "The item " << UTL_log_text(item) << " of " << UTL_log_text(source)
        << " is larger than the directory lists (" << v.installed_size << " KB, at most "
        << check.max_bytes << " bytes): not the listed file.\n";
    return ARC_ERR_TOO_LARGE;
  }
  if (code != 0) return code;
  v.installed_md5 = v.wanted_md5;
  v.up_to_date = 1;
  return 0;
}

void dvd_unpack_task::not_run() {
  if (result != 0) return;
  // A copy made for an unpack that will never run would only fill the temporary folder.
  if (pass == 1 && !in_memory) delete_file(tmp_path);
  std::string().swap(bytes);
  result = ECANCELED;
  msg = "The installation was stopped before the file " + dst_path + " was installed.";
}

int dvd_unpack_task::check_error(std::string& message) {
  message = msg;
  return result;
}

double unpack_cost(int index) {
  const file_version_struct& v = sim_info[index].current();
  // LZMA gives about a quarter of inflate's bytes per second on this content.
  double weight = suffix_for_file(index) == ".7z" ? 4.0 : 1.0;
  return (double)v.installed_size * 1024.0 * weight + 16384.0;
}

namespace {

// The stretch of sim_info that the pass is queueing from the disc in the drive: from the
// cursor up to the first flagged entry of another disc. Its flagged entries are queued largest
// first, so that the pass does not end on one large archive while the other workers idle; the
// whole stretch is queued before the cursor leaves it, so a disc is still finished before the
// next is asked for.
struct install_stretch {
  std::vector<int> by_cost;   // the flagged entries, largest work first
  std::vector<int> by_table;  // the same, in table order
  size_t next = 0;            // the next place in by_cost to queue
  size_t shown = 0;           // the place in by_table that the cursor stands on
  double queued = 0, passed = 0;  // the work queued, and the work of the entries before shown
  int end = 0;                // one past the stretch
  int cursor = -1;            // the cursor this stretch last gave its caller
  int disk = -1;              // the disc its entries lie on
};
install_stretch stretch;

// A new stretch from the cursor for the disc in the drive.
void begin_stretch(int cursor, int disk) {
  int n = (int)sim_info.size();
  stretch = install_stretch();
  stretch.disk = disk;
  int j = cursor;
  for (; j < n; ++j) {
    const file_version_struct& v = sim_info[j].current();
    if (!v.install) continue;
    if (v.disk_num != disk) break;
    stretch.by_table.push_back(j);
  }
  stretch.end = j;
  std::vector<std::pair<double, int>> costs;
  for (int i : stretch.by_table) costs.push_back({unpack_cost(i), i});
  std::stable_sort(costs.begin(), costs.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& c : costs) stretch.by_cost.push_back(c.second);
}

// Where the cursor stands: past as many entries, in table order, as the work queued so far
// covers, so that the progress the step shows from it follows the work; at the end of the
// stretch once all of it is queued.
int stretch_cursor() {
  if (stretch.next == stretch.by_cost.size()) return stretch.end;
  while (stretch.shown < stretch.by_table.size()) {
    double c = unpack_cost(stretch.by_table[stretch.shown]);
    if (stretch.passed + c > stretch.queued) break;
    stretch.passed += c;
    ++stretch.shown;
  }
  return stretch.shown < stretch.by_table.size() ? stretch.by_table[stretch.shown] : stretch.end;
}

}  // namespace

// The unpack queue (tasks handed to the unpack pool and not yet collected) takes tasks while
// their weight stays below its budget: an archive held in memory weighs its bytes, one copied to
// the temporary folder install_memory_archive_max, so no more such copies wait than the 30 the
// queue always took. A pass of small files queues up to unpack_queue_max of them instead: the
// main thread hands tasks over between its frames, and a frame can hold it for 10 ms (the swap
// of a software renderer on busy processors), while 30 small files last eight unpackers a
// millisecond or two.
const size_t unpack_queue_budget = 30 * install_memory_archive_max;
const int unpack_queue_max = 256;
static size_t unpack_queue_weight = 0;

install_poll_t install_files(int& cursor, int disk) {
  // The one copy worker feeds every unpacker: it keeps the owner's priority, so a frame being
  // drawn never stalls the whole chain behind it.
  // Both pools wake the frame pump as they retire a task: the pass is polled when a task is
  // ready to be handed on or collected, not on a timer (hl_event.h, frame_idle_work).
  if (!copy_pool) {
    copy_pool = new UTL_worker_threads(1, 30, 0);
    copy_pool->set_retire_wake(frame_wake_fd());
    stretch = install_stretch();
    // Only this pass writes into the installation while it runs: its unpacks share one listing
    // of each folder instead of reading the folder again for every new file.
    FILE_share_folder_listings(true);
  }
  if (!unzip_pool) {
    int n = install_unpack_workers > 0 ? install_unpack_workers : UTL_count_processors();
    unzip_pool = new UTL_worker_threads(n, unpack_queue_max);
    unzip_pool->set_retire_wake(frame_wake_fd());
    unpack_queue_weight = 0;
  }
  int n = (int)sim_info.size();
  // Without a known mount point a source path would name a file below the working folder:
  // nothing is queued until a disc has been found.
  if (dvd_path.empty() || dvd_path[0] != '/') disk = -1;
  // Files given back because their disc was gone go first once that disc is in again.
  for (size_t i = 0; i < install_again.size() && copy_pool->has_free_slot();) {
    if (sim_info[install_again[i]].current().disk_num != disk) {
      ++i;
      continue;
    }
    copy_pool->enqueue_task(new dvd_unpack_task(install_again[i], temp_path));
    install_again.erase(install_again.begin() + (long)i);
  }
  // A cursor the caller moved, or a stretch used up, starts a new stretch from the cursor.
  if (cursor != stretch.cursor || stretch.next == stretch.by_cost.size()) {
    while (cursor < n && !sim_info[cursor].current().install) ++cursor;
    if (cursor < n) begin_stretch(cursor, disk);
    else stretch = install_stretch();
  }
  // A stretch whose disc left the drive waits for it: the cursor stays on its next entry, so
  // the flow asks for that disc.
  while (disk == stretch.disk && stretch.next < stretch.by_cost.size() &&
         copy_pool->has_free_slot()) {
    int i = stretch.by_cost[stretch.next++];
    copy_pool->enqueue_task(new dvd_unpack_task(i, temp_path));
    stretch.queued += unpack_cost(i);
  }
  if (cursor < n) cursor = stretch_cursor();
  stretch.cursor = cursor;
  while (unpack_queue_weight < unpack_queue_budget && unzip_pool->has_free_slot()) {
    auto* t = static_cast<dvd_unpack_task*>(copy_pool->check_retired_tasks());
    if (!t) break;
    t->weight = t->in_memory ? t->bytes.size() : install_memory_archive_max;
    unpack_queue_weight += t->weight;
    unzip_pool->enqueue_task(t);
  }
  while (UTL_work_task* t = unzip_pool->check_retired_tasks()) {
    unpack_queue_weight -= static_cast<dvd_unpack_task*>(t)->weight;
    install_err_num = t->check_error(install_err_msg);
    install_err_entry = static_cast<dvd_unpack_task*>(t)->entry;
    install_err_cause = static_cast<dvd_unpack_task*>(t)->cause;
    install_err_on_dest = static_cast<dvd_unpack_task*>(t)->on_dest;
    delete t;
    if (install_err_num != 0) return install_failed;
  }
  bool idle = copy_pool->count_total_tasks() == 0 && unzip_pool->count_total_tasks() == 0;
  if (cursor == n && idle && install_again.empty()) {
    delete copy_pool;
    delete unzip_pool;
    copy_pool = unzip_pool = nullptr;
    FILE_share_folder_listings(false);
    return install_done;
  }
  if (idle && !install_again.empty()) return install_other_disc;  // none of them lies on this disc
  if (cursor < n && idle && sim_info[cursor].current().disk_num != disk &&
      sim_info[cursor].current().install)
    return install_other_disc;
  return install_running;
}

void install_files_again(int entry) { install_again.push_back(entry); }

int install_files_wanted(int cursor) { return install_again.empty() ? cursor : install_again.front(); }

int install_files_kill() {
  install_again.clear();  // never queued: not installed
  if (!copy_pool) return 1;
  xer << "Stopping the install: finishing the "
      << copy_pool->count_total_tasks() + unzip_pool->count_total_tasks()
      << " files already queued, queueing no more\n";
  while (UTL_work_task* t = poll_retired(copy_pool)) unzip_pool->enqueue_task(t);
  while (UTL_work_task* t = poll_retired(unzip_pool)) delete t;
  delete copy_pool;
  delete unzip_pool;
  copy_pool = unzip_pool = nullptr;
  FILE_share_folder_listings(false);
  return 1;
}

int install_files_get_error(std::string& message) {
  message = install_err_msg;
  int code = install_err_num;
  install_err_num = 0;
  install_err_cause = 0;
  install_err_on_dest = false;
  install_err_msg.clear();
  return code;
}

int path_has_no_file(std::string path) { return !path.empty() && path.back() == '/' ? 1 : 0; }

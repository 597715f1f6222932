// Install engine, worker side.
//
// Sections:
//   Checksum pass          checksum_task, checksum_directory, checksum_directory_kill
//   Installation from disc dvd_unpack_task, install_listed_file, install_files, install_files_kill
#include "ins_tasks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "hl_types.h"
#include "ins_globals.h"
#include "utils.h"

// Waiting on a pool polls, and shows pending worker errors between polls: a worker ended by a
// fatal alert never hands its task back, and only its record can end the wait.
static UTL_work_task* poll_retired(UTL_worker_threads* pool) {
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

checksum_task::checksum_task(int first, int end, int q)
    : first_entry(first), end_entry(end), quick(q), dest_folder(dest_dir_path) {}

void checksum_task::do_it() {
  for (int i = first_entry; i < end_entry; ++i) {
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
    int n = UTL_count_processors();
    checksum_workers = new UTL_worker_threads(n, 4 * n);
    xer << " Start of MD5 at " << clock_seconds() << "\n";
  }
  int n = (int)sim_info.size();
  while (cursor < n && checksum_workers->has_free_slot()) {
    int size = std::min(n - cursor, 10);
    checksum_workers->enqueue_task(new checksum_task(cursor, cursor + size, quick));
    cursor += size;
  }
  while (UTL_work_task* t = checksum_workers->check_retired_tasks()) delete t;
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

// Entries whose copy failed because their disc was gone: queued again, before the cursor's
// entries, once their disc is back. A pass that ends or is stopped forgets them.
static std::vector<int> install_again;

dvd_unpack_task::dvd_unpack_task(int index, const std::string& temp_folder) : entry(index) {
  const file_version_struct& v = sim_info[index].current();
  std::string suffix = suffix_for_file(index);
  src_path = dvd_path + install_name + "/" + v.path + suffix;
  tmp_path = temp_folder + v.wanted_md5 + "_" + std::to_string(index) + suffix;
  std::string rel = v.path;
  trim_dest_folder(rel);
  dst_path = dest_dir_path + rel;
}

dvd_unpack_task::~dvd_unpack_task() {
  if (stg.log_actions) {
    std::string line = "EXPANDING file " + dst_path + ", with result=" + std::to_string(result) + ".";
    if (result != 0) line += " " + msg;
    xer << UTL_log_text(line) << "\n";
  }
}

void dvd_unpack_task::do_it() {
  if (pass == 0) {
    pass = 1;
    result = copy_file(src_path, tmp_path);
    if (result != 0) {
      msg = "I was unable to copy the file " + src_path + " from the DVD to the hard drive.";
      delete_file(tmp_path);  // a partial copy would only fill the temporary folder
    }
    return;
  }
  if (result != 0) return;
  file_version_struct& v = sim_info[entry].current();
  int code = install_listed_file(tmp_path, src_path, dst_path, v.wanted_md5);
  delete_file(tmp_path);
  if (code == err_unpacked_missing) {
    msg = "The file " + src_path + " on the DVD did not hold the file " + dst_path + ".";
  } else if (code == err_unpacked_md5) {
    msg = "The file " + dst_path + " unpacked from " + src_path +
          " is not the file expected: its MD5 signature does not match.";
  } else if (code != 0) {
    msg = "I was unable to unzip the file " + src_path + " to the folder " +
          dst_path.substr(0, dst_path.rfind('/') + 1) + ".";
  }
  result = code;
  if (code != 0) return;
  v.installed_md5 = v.wanted_md5;
  v.up_to_date = 1;
}

int install_listed_file(const std::string& archive, const std::string& source,
                        const std::string& destination, const std::string& wanted_md5,
                        std::string* got_md5) {
  size_t slash = destination.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : destination.substr(0, slash + 1);
  item_check_t check;
  check.want_md5 = wanted_md5;
  check.label = source;
  int code = archive_item_to_file(archive, destination.substr(folder.size()), folder, &check);
  if (got_md5) *got_md5 = check.got_md5;
  return code == ARC_ERR_NO_ENTRY ? err_unpacked_missing : code;
}

void dvd_unpack_task::not_run() {
  if (result != 0) return;
  // A copy made for an unpack that will never run would only fill the temporary folder.
  if (pass == 1) delete_file(tmp_path);
  result = ECANCELED;
  msg = "The installation was stopped before the file " + dst_path + " was installed.";
}

int dvd_unpack_task::check_error(std::string& message) {
  message = msg;
  return result;
}

install_poll_t install_files(int& cursor, int disk) {
  // The one copy worker feeds every unpacker: it keeps the owner's priority, so a frame being
  // drawn never stalls the whole chain behind it.
  if (!copy_pool) copy_pool = new UTL_worker_threads(1, 30, 0);
  if (!unzip_pool) {
    int n = install_unpack_workers > 0 ? install_unpack_workers : UTL_count_processors();
    unzip_pool = new UTL_worker_threads(n, 30);
  }
  int n = (int)sim_info.size();
  // Without a known mount point a source path would name a file below the working folder:
  // nothing is queued until a disc has been found.
  if (dvd_path.empty() || dvd_path[0] != '/') disk = -1;
  while (cursor < n && !sim_info[cursor].current().install) ++cursor;
  for (size_t i = 0; i < install_again.size() && copy_pool->has_free_slot();) {
    if (sim_info[install_again[i]].current().disk_num != disk) {
      ++i;
      continue;
    }
    copy_pool->enqueue_task(new dvd_unpack_task(install_again[i], temp_path));
    install_again.erase(install_again.begin() + (long)i);
  }
  while (cursor < n && copy_pool->has_free_slot()) {
    const file_version_struct& v = sim_info[cursor].current();
    if (v.disk_num != disk) break;
    if (v.install) copy_pool->enqueue_task(new dvd_unpack_task(cursor, temp_path));
    ++cursor;
  }
  while (unzip_pool->has_free_slot()) {
    UTL_work_task* t = copy_pool->check_retired_tasks();
    if (!t) break;
    unzip_pool->enqueue_task(t);
  }
  while (UTL_work_task* t = unzip_pool->check_retired_tasks()) {
    install_err_num = t->check_error(install_err_msg);
    install_err_entry = static_cast<dvd_unpack_task*>(t)->entry;
    delete t;
    if (install_err_num != 0) return install_failed;
  }
  bool idle = copy_pool->count_total_tasks() == 0 && unzip_pool->count_total_tasks() == 0;
  if (cursor == n && idle && install_again.empty()) {
    delete copy_pool;
    delete unzip_pool;
    copy_pool = unzip_pool = nullptr;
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
  return 1;
}

int install_files_get_error(std::string& message) {
  message = install_err_msg;
  int code = install_err_num;
  install_err_num = 0;
  install_err_msg.clear();
  return code;
}

int path_has_no_file(std::string path) { return !path.empty() && path.back() == '/' ? 1 : 0; }

// Install engine, main-thread side.
//
// Sections:
//   Directory file       read_directory and the path/tile helpers
//   Filters and sizes    want_this_f, the tile grids, recalc_disk_sizes
//   Folders              make_dirs, make_dir_error, delete_files, delete_listed_file,
//                        log_file_action
//   Registration         register_new_vantrel, locate_all_vantrels, path_is_to_a_sim
#include "utils.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <unordered_map>

#include "FILE_paths.h"
#include "copy_lock.h"
#include "engine_deps.h"
#include "hl_alert.h"
#include "hl_string.h"
#include "hl_types.h"
#include "ins_globals.h"
#include "ins_tasks.h"
#include "sub_wins.h"

std::vector<file_history_struct> sim_info;
std::set<std::string> deleted_files;
int g_want_sim = 1;
int g_want_global = 1;

// ============================================================================================
// Directory file
// ============================================================================================

namespace {

bool is_hex_md5(const std::string& s) {
  if (s.size() != 32) return false;
  for (char ch : s)
    if (!isxdigit((unsigned char)ch)) return false;
  return true;
}

// A directory path must stay below the destination once its root folder is dropped; the root
// folder is held to the same rule.
bool directory_path_safe(const std::string& p) { return FILE_relative_path_ok(p); }

// Index of the '/' before a path's last component, passing over a '/' in the last position
// for paths of three or more bytes; npos when there is none.
size_t last_separator(const std::string& p) {
  if (p.empty()) return std::string::npos;
  size_t start = p.size() - 1;
  if (p.size() >= 3 && p.back() == '/') start = p.size() - 2;
  return p.rfind('/', start);
}

}  // namespace

int unpack_directory_file(const std::string& archive, const std::string& folder) {
  item_check_t check;
  check.max_bytes = kDirectoryMaxBytes;
  int code = archive_item_to_file(archive, "directory.txt", folder, &check);
  // Too large a directory is told as "File too large", as it always was.
  return code == ARC_ERR_TOO_LARGE ? EFBIG : code;
}

int str_to_int(const std::string& s) {
  if (s.empty()) return -1;
  for (char ch : s)
    if (!(ch >= '0' && ch <= '9') && ch != '+' && ch != '-') return -1;
  int sign = 1;
  size_t i = 0;
  if (s[0] == '+' || s[0] == '-') {
    sign = s[0] == '-' ? -1 : 1;
    i = 1;
  }
  size_t n = s.size() - i;
  if (n == 0 || n >= 10) return -1;
  int v = 0, pow = 1;
  for (size_t k = s.size(); k-- > i;) {
    int d = s[k] == '+' ? 1 : s[k] == '-' ? -1 : s[k] - '0';
    v += d * pow;
    pow *= 10;
  }
  return sign * v;
}

void get_path_with_path(std::string& out, const std::string& path) {
  size_t pos = last_separator(path);
  out = pos == std::string::npos ? std::string() : path.substr(0, pos + 1);
}

void note_parent_folders(const std::string& path, std::set<std::string>& folders) {
  std::string folder;
  get_path_with_path(folder, path);
  while (folder.size() > dest_dir_path.size()) {
    folders.insert(folder);
    folder.pop_back();
    std::string up;
    get_path_with_path(up, folder);
    folder = up;
  }
}

void trim_dest_folder(std::string& path) {
  size_t pos = path.find('/');
  if (pos != std::string::npos) path.erase(0, pos + 1);
}

std::string listed_file_path(const std::string& path) {
  std::string rel = path;
  trim_dest_folder(rel);
  return dest_dir_path + rel;
}

std::string suffix_for_file(int entry) {
  return sim_info[entry].current().path.find("Global Scenery") != std::string::npos ? ".7z"
                                                                                     : ".zip";
}

int is_global_scenery_f(const char* path) {
  std::string p = path ? path : "";
  bool kind = p.find("Global Scenery/") != std::string::npos ||
              p.find("/-global overlays-/") != std::string::npos ||
              p.find("/-global terrain-/") != std::string::npos ||
              p.find("/default scenery/DSF 820") != std::string::npos;
  return kind && p.size() > 4 && ascii_ends_with_nocase(p, ".dsf") ? 1 : 0;
}

int find_sector(int* lon, int* lat, std::string path) {
  size_t pos = path.empty() ? std::string::npos
                            : path.rfind('/', path.back() == '/' && path.size() > 1
                                                  ? path.size() - 2
                                                  : path.size() - 1);
  std::string name = pos == std::string::npos ? path : path.substr(pos + 1);
  std::string lat_txt = name.substr(0, 3);
  std::string lon_txt = name.size() > 3 ? name.substr(3, 4) : std::string();
  *lat = (str_to_int(lat_txt) + 90) / 10;
  *lon = (str_to_int(lon_txt) + 180) / 10;
  return (*lat >= 0 && *lat <= 17 && *lon >= 0 && *lon <= 35) ? 1 : 0;
}

// A directory this program cannot act on safely: nothing of it is kept, and the run ends.
static dir_state_t refuse_directory(const std::string& l1, const std::string& what) {
  sim_info.clear();
  MACIBM_alert(0, l1, "This is impossible to download or delete!", "It is:", what, t_quit);
  return dir_refused;
}

dir_state_t read_directory(const std::string& path, std::string text) {
  deleted_files.clear();
  stg.size_sum_1 = stg.size_sum_2 = 0;
  stg.num_to_install = stg.num_to_delete = 0;
  sim_info.clear();

  xmap_class view(path, 0, 0);
  if (!view.begin) {
    MACIBM_alert(0, "I tried to read a directory file that does not exist!", "The file is:",
                 path, "", t_quit);
    return dir_refused;
  }
  static const int versions[] = {840, 900, 0};
  if (view.check_file(10001, versions, "INSTALLER", nullptr) == 0) return dir_refused;

  record_cursor sc{view.cursor, view.end};
  std::string prefix, prev_path;
  int disk = 0;
  bool first_file = true;
  sc.skip_blanks_and_line_ends();
  while (!sc.at_end()) {
    // Keywords need a blank after them.
    if (sc.keyword("DIR", true)) {
      prefix = sc.rest_of_line();
    } else if (sc.keyword("DISK", true)) {
      disk = sc.int_wrapping();
      sc.skip_line();
    } else if (sc.keyword("FILE", true)) {
      file_version_struct v;
      sc.int_wrapping();
      int plat = sc.int_wrapping();
      v.platform = plat < 0 ? 0 : plat > 6 ? 6 : plat;
      v.second_num = sc.int_wrapping();
      // Sizes are clamped here, once, for every sum, bound and weight taken from them: a
      // negative or wrapped size would lower the space an install needs.
      v.download_size = (float)sc.int_non_negative();
      v.installed_size = (float)sc.int_non_negative();
      v.wanted_md5 = sc.word();
      std::string full = prefix + sc.rest_of_line();
      v.path = full;
      v.disk_num = disk;
      v.is_global = is_global_scenery_f(full.c_str());
      if (v.is_global && !find_sector(&v.lon_index, &v.lat_index, full)) v.is_global = 0;
      if (first_file || full != prev_path) sim_info.emplace_back();
      first_file = false;
      prev_path = full;
      if (!full.empty() && full.back() == '/')
        return refuse_directory(
            "I am reading the directory text file and found a path that has no file!", full);
      if (!directory_path_safe(full))
        return refuse_directory(
            "I am reading the directory text file and found a path outside the install folder!",
            full);
      if (v.wanted_md5 != "GONE" && !is_hex_md5(v.wanted_md5))
        return refuse_directory(
            "I am reading the directory text file and found a signature that is not valid!",
            full + "  sig=" + v.wanted_md5);
      // Signatures are compared as text: upper-case digits are read as the lower-case ones
      // the checksum gives.
      if (v.wanted_md5 != "GONE")
        v.wanted_md5 = ascii_lower(v.wanted_md5);
      sim_info.back().versions.push_back(v);
    } else {
      sc.skip_line();
    }
    sc.skip_blanks_and_line_ends();
  }

  memset(stg.have_tile, 0, sizeof stg.have_tile);
  stg.has_global = stg.has_sim = 0;
  for (auto& h : sim_info) {
    const file_version_struct& v = h.current();
    if (v.is_global) {
      stg.have_tile[v.lon_index][v.lat_index] = 1;
      stg.has_global = 1;
    } else {
      stg.has_sim = 1;
    }
  }
  return dir_read;
}

// ============================================================================================
// Filters and sizes
// ============================================================================================

void set_install_filter(int want_sim, int want_global) {
  g_want_sim = want_sim;
  g_want_global = want_global;
}

static int system_passes(const file_version_struct& v) {
  int t = stg.target_os;
  return t == 0 || v.platform == 0 || v.platform == t || (v.platform == 6 && t == 3);
}

static int version_passes(const file_version_struct& v) {
  if (v.is_global ? g_want_global != 1 : g_want_sim != 1) return 0;
  return system_passes(v);
}

int want_this_f(int entry, int version) {
  return version_passes(sim_info[entry].versions[version]);
}

void scenery_take_none() { memset(stg.want_tile, 0, sizeof stg.want_tile); }

void scenery_take_all() { memcpy(stg.want_tile, stg.have_tile, sizeof stg.want_tile); }

void scenery_from_install() {
  scenery_take_none();
  for (auto& h : sim_info) {
    const file_version_struct& v = h.current();
    if (v.is_global && v.installed_md5 != "NONE") stg.want_tile[v.lon_index][v.lat_index] = 1;
  }
}

void recalc_disk_sizes() {
  stg.size_sum_1 = stg.size_sum_2 = 0;
  stg.num_to_install = stg.num_to_delete = 0;
  for (auto& h : sim_info) {
    const file_version_struct& v = h.current();
    bool passes = version_passes(v);
    bool tile_wanted = v.is_global && stg.want_tile[v.lon_index][v.lat_index];
    if (v.wanted_md5 != "GONE" && !v.up_to_date && passes && (!v.is_global || tile_wanted)) {
      stg.num_to_install++;
      stg.size_sum_1 += v.download_size;
      stg.size_sum_2 += v.installed_size;
    }
    // A file to delete is one found present: a quick scan marks it as matching, a full scan
    // gives it its own signature (a withdrawn file never matches "GONE").
    bool present = v.up_to_date || (!v.installed_md5.empty() && v.installed_md5 != "NONE");
    if (v.wanted_md5 == "GONE" && present && passes) stg.num_to_delete++;
    if (v.is_global && !tile_wanted && present && g_want_global == 1 && system_passes(v))
      stg.num_to_delete++;
  }
}

// ============================================================================================
// Folders
// ============================================================================================

void make_dir_error(std::string path, int code) {
  MACIBM_alert(0,
               UTL_translate_string("I am unable to install or update Vantrel. An error occurred "
                                    "while creating new folders. Make sure you are installing "
                                    "to a directory that you have access to!"),
               UTL_translate_string("Error: ") + error_str(code),
               UTL_translate_string("Install Location: ") + dest_dir_path,
               UTL_translate_string("Install Path:") + path, t_notice);
}

// Every folder (relative to the destination, no trailing '/') that holds a file about to be
// installed, parents included; with deletions, also those of the files about to be deleted.
static std::set<std::string> listed_folders(bool deletions) {
  std::set<std::string> folders;
  for (const file_history_struct& h : sim_info) {
    const file_version_struct& v = h.current();
    if (!(v.install && version_passes(v)) && !(deletions && v.do_delete)) continue;
    std::string p = v.path;
    trim_dest_folder(p);
    for (size_t s; (s = p.rfind('/')) != std::string::npos;) {
      p.erase(s);
      if (!p.empty()) folders.insert(p);
    }
  }
  return folders;
}

static std::set<std::string> install_folders() { return listed_folders(false); }

std::vector<std::string> pass_folders() {
  std::vector<std::string> folders;
  for (const std::string& f : listed_folders(true)) folders.push_back(f + "/");
  return folders;
}

// Removes the folders a failed make_dirs made, deepest first. Only empty folders go (rmdir):
// nothing the user had, and nothing written into them since, is touched. With base, each is
// reached from the folder base holds, as it was made.
static void unmake_folders(const std::vector<std::string>& made, int base) {
  for (auto it = made.rbegin(); it != made.rend(); ++it) {
    int code = base >= 0 ? FILE_remove_made_folder(base, it->substr(dest_dir_path.size()))
                         : delete_file(*it + "/");
    if (code != 0) xer << "Could not remove the folder " << *it << ": " << error_str(code) << "\n";
  }
}

int make_dirs(std::vector<std::string>* made_out, int base) {
  if (made_out) made_out->clear();
  if (dest_dir_path.empty()) {
    // No destination chosen: nothing sensible to make, and nothing may be installed.
    make_dir_error(dest_dir_path, ENOENT);
    return ENOENT;
  }
  // What this call made, in order: a failure takes it away again, so a failed attempt leaves the
  // disk as it was (and the destination page does not find the half-made folder "already there").
  std::vector<std::string> made;
  // A folder below the destination (rel, without '/'), made through base when given.
  auto make_below = [base](const std::string& rel, std::string& as_made) {
    if (base < 0) {
      as_made = dest_dir_path + rel;
      return make_folder(as_made);
    }
    std::string matched;
    int code = FILE_make_folder_at(base, rel, &matched);
    as_made = dest_dir_path + matched;
    return code;
  };
  // Keeps what a call made; a required folder that could not be made takes away what this call
  // made and is told.
  auto keep = [&made, base](int code, const std::string& path) {
    if (code == 0) made.push_back(path);
    if (!show_make_dir_err(code)) return 0;
    unmake_folders(made, base);
    make_dir_error(path, code);
    return code;
  };
  // The folder the lock holds is the destination, there already; without it, the path is made.
  std::string dest = dest_dir_path.substr(0, dest_dir_path.size() - 1);
  size_t first = dest.find('/');
  for (size_t i = first == std::string::npos ? dest.size() : first + 1;
       base < 0 && i <= dest.size(); ++i) {
    if (i < dest.size() && dest[i] != '/') continue;
    const std::string path = dest.substr(0, i);
    if (int code = keep(make_folder(path), path)) return code;
  }

  for (const std::string& f : install_folders()) {
    std::string path;
    const int made_code = make_below(f, path);
    if (int code = keep(made_code, path)) return code;
  }

  static const std::string standard[] = {out_path,
                                         out_path + "FMS plans",
                                         out_path + "logbooks",
                                         out_path + "replays",
                                         out_path + "situations",
                                         rsrc_path,
                                         out_path + "preferences"};
  for (const std::string& f : standard) {
    std::string path;
    int code = make_below(f, path);
    if (code == 0) made.push_back(path);
    if (show_make_dir_err(code)) make_dir_error(path, code);
  }
  if (made_out) made_out->swap(made);
  return 0;
}

void remove_partial_files() {
  // The partial files of a run working on the copy right now look just like a killed run's: they
  // are removed only by the run that holds the copy's lock.
  if (!copy_lock::holds(dest_dir_path)) {
    xer << "Partial files in " << dest_dir_path << " are left: the copy is not locked\n";
    return;
  }
  int removed = FILE_remove_partial_files(dest_dir_path);
  for (const std::string& f : install_folders()) removed += FILE_remove_partial_files(dest_dir_path + f);
  if (removed > 0)
    xer << "Removed " << removed << " partial files that an interrupted run left in "
        << dest_dir_path << "\n";
}

int sync_copy_writes(double* seconds) {
  uint64_t start = xtim_class::microsecs();
  int code = 0;
  if (pass_root) {
    // The folder the pass wrote into, not whatever may have taken its path since, and the
    // disks of its folders that the user keeps elsewhere.
    code = pass_root->sync();
  } else {
    std::string folder = dest_dir_path;
    set_path_to_full(folder);
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) code = errno;
    else {
      if (syncfs(fd) != 0) code = errno;
      close(fd);
    }
  }
  double s = (double)(xtim_class::microsecs() - start) / 1e6;
  if (seconds) *seconds = s;
  if (code == 0)
    xer << "Made the pass's writes to " << dest_dir_path << " durable in " << s << " s\n";
  else
    xer << "Could not make the pass's writes to " << dest_dir_path
        << " durable: " << error_str(code) << "\n";
  return code;
}

void log_file_action(file_action_t action, const std::string& path, int code,
                     const std::string& reason, bool always) {
  if (!stg.log_actions && !always) return;
  static const char* const kWords[] = {"EXPANDING file ", "DELETING  file ",
                                       "now we want to nuke a file: DELETING  file ",
                                       "cleanup: DELETING  file "};
  std::string line = kWords[action] + path + ", with result=" + std::to_string(code) + ".";
  if (code != 0 && !reason.empty()) line += " " + reason;
  xer << UTL_log_text(line) << "\n";
}

bool failure_repeats(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EROFS:
    case EACCES:
    case EPERM:
    case EIO:
    case ENXIO:
    case ENODEV:
    case ESTALE:
    case ENOMEDIUM:
      return true;
    default:
      return false;
  }
}

// True when something stands at path (without a trailing '/') in place of the folder that was
// there: a link, or the root of a file system mounted over it. A plain folder may be the one a
// disk mounted there left behind when it was taken away, and tells nothing.
static bool stands_in_its_place(const std::string& path) {
  struct statx sx;
  if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &sx) != 0) return false;
  if (S_ISLNK(sx.stx_mode)) return true;
  return (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
         (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

std::string copy_folder_gone_text(const copy_root* root, const std::string& copy) {
  const std::string folder = root ? root->gone_folder() : copy;
  std::string entry = folder;
  if (!entry.empty() && entry.back() == '/') entry.pop_back();
  if (root && folder != root->path() && stands_in_its_place(entry))
    return UTL_string_sub(UTL_translate_string("The folder %1:folder% was replaced while I was "
                                               "installing, so nothing is extracted there."),
                          folder);
  return UTL_string_sub(UTL_translate_string("The folder I am installing into, %1:folder%, is "
                                             "gone: it was removed, or the disk that holds it "
                                             "was disconnected."),
                        folder);
}

namespace {

// The pass's copy folder when path lies in it, with path's part below it in rel; else null.
const copy_root* root_holding(const std::string& path, std::string& rel) {
  const copy_root* root = pass_root.get();
  if (!root || path.size() <= root->path().size() ||
      path.compare(0, root->path().size(), root->path()) != 0)
    return nullptr;
  rel = path.substr(root->path().size());
  return root;
}

// Removes path, from the pass's copy folder when it lies in it (delete_file_at its
// descriptor, through the copy's folder walk: never from a folder that has taken the copy's
// path, nor through a folder inside it replaced since the pass met it), else by its path.
int delete_in_copy(const std::string& path) {
  std::string rel;
  const copy_root* root = root_holding(path, rel);
  return root ? delete_file_at(root->fd(), rel, &root->folders()) : delete_file(path);
}

// The skip of a deletion in a copy whose folder (or a folder inside it) is gone or replaced.
int skip_in_gone_copy(const copy_root& root, file_action_t action, const std::string& path,
                      std::set<int>* told) {
  if (told) told->insert(kCopyGoneCause);
  log_file_action(action, path, err_folder_replaced,
                  "Skipped: the folder " + root.gone_folder() + " is gone.", true);
  return err_folder_replaced;
}

}  // namespace

int delete_listed_file(file_version_struct& v, std::set<std::string>& folders,
                       file_action_t action, std::set<int>* told) {
  std::string full = listed_file_path(v.path);
  stg.file_action = 0;
  std::string rel;
  if (const copy_root* root = root_holding(full, rel)) {
    // Once the copy folder was seen gone, nothing more is deleted, even should its path name
    // it again: whatever is there now may be the user's.
    if ((told && told->count(kCopyGoneCause)) || root->gone())
      return skip_in_gone_copy(*root, action, full, told);
  }
  int code = delete_in_copy(full);
  // A folder on its way replaced since the pass met it: nothing was deleted through it.
  if (code == err_folder_replaced && pass_root)
    return skip_in_gone_copy(*pass_root, action, full, told);
  // A file that is already gone is as good as deleted.
  bool failed = code != 0 && code != ENOENT;
  log_file_action(action, full, code, std::string(), failed);
  note_parent_folders(full, folders);
  if (failed) {
    // The file is still there: say so, and keep its entry as it was so that a later repair
    // sees it again.
    if (told && failure_repeats(code) && !told->insert(code).second) return code;
    MACIBM_alert(0, UTL_translate_string("Could not delete a file that I no longer want to have!"),
                 error_str(code), full, "", t_notice);
    return code;
  }
  v.up_to_date = 0;
  v.installed_md5 = "NONE";
  return 0;
}

int delete_files(std::set<int>* told_causes) {
  std::set<std::string> folders;
  std::set<int> own;
  std::set<int>& told = told_causes ? *told_causes : own;
  int failed = 0;
  for (auto& h : sim_info)
    if (h.current().do_delete &&
        delete_listed_file(h.current(), folders, action_delete, &told) != 0)
      ++failed;
  if (told.count(kCopyGoneCause)) return failed;  // no folder is removed either
  // make_dirs has already made the folders of the files about to be installed; one that is
  // empty now only waits for its files, and unpacking cannot recreate it.
  std::set<std::string> needed;
  for (const std::string& f : install_folders()) needed.insert(dest_dir_path + f + "/");
  for (auto it = folders.rbegin(); it != folders.rend(); ++it)
    if (!needed.count(*it)) delete_emptied_folder(*it);
  return failed;
}

void delete_emptied_folder(const std::string& folder) {
  std::vector<std::string> names;
  std::vector<int> kinds;
  std::string rel;
  const copy_root* root = root_holding(folder, rel);
  if (root && root->gone()) {
    skip_in_gone_copy(*root, action_cleanup, folder, nullptr);
    return;
  }
  if (opensave_getitems(folder, 0, names, kinds) != 0) return;
  log_file_action(action_cleanup, folder, delete_in_copy(folder));
}

// ============================================================================================
// Registration
// ============================================================================================

static const char* kRegFile = "vantrel_install.txt";
// The lock of every change of the registration file: a file of the user's own, which only the
// user can open, so that no other account can hold up a change.
static const char* kRegLock = "vantrel_install.lock";
// The mark in the name of a rewrite's temporary file (".<list>.vtrewrite-XXXXXX" beside the
// list): a name no user gives a file, so that the sweep of killed rewrites takes only files
// this program made. (Older builds named them "<list>.XXXXXX", a shape a user's own file may
// have: those are left alone.)
static const char* kRewriteMark = ".vtrewrite-";
// Of the lines of the list that name no copy, the log names this many distinct ones, each cut
// to this many bytes; the rest are counted.
static const size_t kNamedLines = 5;
static const size_t kNamedBytes = 100;

namespace {

// One line of the registration file: its bytes as stored, with its LF when it has one (a
// rewrite puts them back unchanged), and the folder it names, its text up to the first NUL or CR.
struct reg_line {
  std::string raw;
  std::string folder;
};

std::string line_folder(const std::string& raw) {
  size_t end = raw.find_first_of(std::string("\r\0\n", 3));
  return end == std::string::npos ? raw : raw.substr(0, end);
}

// An absolute path without its repeated "/", its "." parts and any "/" at its end ("" for the
// root). A ".." part stays: which folder it leads back to depends on the links on the way, and
// only the disk can tell.
std::string lexical_folder(const std::string& path) {
  std::string out;
  for (size_t at = 0; at < path.size();) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    if (end > at && !(end - at == 1 && path[at] == '.')) {
      out += '/';
      out.append(path, at, end - at);
    }
    at = end + 1;
  }
  return out;
}

// text, or its first bytes up to max (never a part of a UTF-8 character) and "…" when longer.
std::string cut_text(const std::string& text, size_t max) {
  if (text.size() <= max) return text;
  size_t end = max;
  // Back to the lead byte of the character the cut falls in (at most three bytes back).
  for (int i = 0; i < 3 && end > 0 && ((unsigned char)text[end] & 0xC0) == 0x80; ++i) --end;
  return text.substr(0, end) + "\u2026";
}

// The lines of text (a line ends at LF; the last may lack it).
std::vector<reg_line> split_lines(const std::string& text) {
  std::vector<reg_line> lines;
  for (size_t at = 0; at < text.size();) {
    size_t lf = text.find('\n', at);
    size_t end = lf == std::string::npos ? text.size() : lf + 1;
    std::string raw = text.substr(at, end - at);
    lines.push_back({raw, line_folder(raw)});
    at = end;
  }
  return lines;
}

// Whether a line's folder and folder name one copy: both lead to the same folder, copy being
// folder's own (listed_copy_folder(folder), found once by the caller for all the lines it
// compares); or, for a line that names no copy, the same text. walk keeps the folders read for
// the caller's other lines.
bool same_listed_folder(const std::string& line_folder, const std::string& folder,
                        const std::string& copy, FILE_case_walk& walk) {
  const std::string line_copy = listed_copy_folder(line_folder, &walk);
  return line_copy.empty() ? line_folder == folder : line_copy == copy;
}

// Whether a line names folder (same_listed_folder).
bool names_folder(const std::vector<reg_line>& lines, const std::string& folder) {
  FILE_case_walk walk;
  const std::string copy = listed_copy_folder(folder, &walk);
  for (const reg_line& l : lines)
    if (same_listed_folder(l.folder, folder, copy, walk)) return true;
  return false;
}

// Reads the file open at fd whole, from its start. Returns 0, or the code of a read that
// failed: text then holds only what came before the failure.
int read_whole(int fd, std::string& text) {
  text.clear();
  char buf[8192];
  for (;;) {
    ssize_t n = pread(fd, buf, sizeof buf, (off_t)text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    text.append(buf, (size_t)n);
  }
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

long long monotonic_ms() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// Takes an exclusive flock on fd, looking every 50 ms until the monotonic clock reaches
// deadline_ms. False with errno set when it could not be had.
bool flock_until(int fd, long long deadline_ms) {
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (monotonic_ms() >= deadline_ms) {
      errno = EWOULDBLOCK;
      return false;
    }
    struct timespec pause = {0, 50 * 1000000L};
    nanosleep(&pause, nullptr);
  }
}

}  // namespace

std::string listed_copy_folder(const std::string& line, FILE_case_walk* walk) {
  std::string path = line_folder(line);
  if (path.empty() || path[0] != '/') return std::string();
  std::string folder;
  bool there = false;
  // Spelt as every file call of the program spells it (a letter-case variant of an existing
  // folder is that folder), then as the folder stands on disk: a list edited by hand may reach
  // a copy through "//", "." or "..", or a link, and each must lead the program into the copy
  // itself, never to another spelling of it where files would land in a new folder. A part that
  // matches two entries in other letter cases ("VANTREL 10" beside "Vantrel 10" and
  // "vantrel 10") cannot tell which it names: the line names neither. A longer path than
  // PATH_MAX reaches nothing.
  if (path.size() < PATH_MAX && (g_case_sensitive == 0 || FILE_resolve_case(path, true, walk))) {
    if (char* real = realpath(path.c_str(), nullptr)) {
      struct stat st;
      there = stat(real, &st) == 0 && S_ISDIR(st.st_mode);
      if (there) folder = lexical_folder(real);
      free(real);
    }
  }
  // A folder that is not there (a copy moved away, its disk unmounted) keeps its spelling.
  if (!there) folder = lexical_folder(path);
  // Only slashes: the root, which holds no copy and must never be repaired or written into.
  return folder.empty() ? folder : folder + "/";
}

std::string registration_file_path() {
  std::string folder;
  get_OS_abs_path(os_dir_prefs, folder);
  return folder.empty() ? folder : folder + kRegFile;
}

namespace {

// Two runs of one account may register and unregister copies at once: each change of the
// registration file holds an flock on the lock file beside it. The frame thread makes these
// changes, so the lock is waited for three seconds at most; a run that cannot have it appends
// its line without it (see register_new_vantrel for why no line is lost then), and removes
// none: the list is rewritten only under the lock. (Older builds locked the folder itself,
// which every account can open; only the replacement of a stranger's lock file takes that lock
// now, for a moment.)
struct registry_hold {
  int fd = -1;
  bool locked = false;
  int code = 0;     // why it is not locked
  std::string why;  // the same, for the log ("could not lock the registration lock ...: ...")

  explicit registry_hold(const std::string& folder) {
    const std::string path = folder + kRegLock;
    const long long deadline = monotonic_ms() + 3000;
    const int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    for (int tries = 0; tries < 4; ++tries) {
      fd = open(path.c_str(), flags | O_CREAT | O_EXCL, 0600);
      if (fd < 0 && errno == EEXIST) fd = open(path.c_str(), flags);
      struct stat st, named;
      const int open_code = errno;
      if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid()) {
        if ((st.st_mode & 077) != 0) fchmod(fd, 0600);
        if (!flock_until(fd, deadline)) {
          fail(errno, "could not lock the registration lock " + path);
          return;
        }
        // A lock on a file the name no longer names keeps no other run out.
        if (lstat(path.c_str(), &named) == 0 && same_file(st, named)) {
          locked = true;
          return;
        }
        close(fd);
        fd = -1;
        continue;
      }
      if (fd < 0 && open_code == ENOENT) continue;  // removed between the two opens
      struct stat there;
      const bool strangers =
          fd >= 0 || ((open_code == EACCES || open_code == ELOOP || open_code == ENXIO) &&
                      lstat(path.c_str(), &there) == 0 && !S_ISDIR(there.st_mode));
      if (fd >= 0) close(fd);
      fd = -1;
      if (!strangers) {
        fail(open_code, "could not open the registration lock " + path);
        return;
      }
      // Another account's file (left by a run as that user), a link or another kind of file:
      // holding it would leave out no other run of this user's, and leaving it would leave the
      // list unlocked for good. It is replaced by a file of this user's own.
      xer << "WARNING: the registration lock " << path << " is not a file of this user's own; "
          << "it is replaced\n";
      if (!replace_lock(folder, deadline)) {
        fail(errno, "could not replace the registration lock " + path);
        return;
      }
    }
    fail(EAGAIN, "could not lock the registration lock " + path);
  }
  ~registry_hold() {
    if (fd >= 0) close(fd);
  }
  registry_hold(const registry_hold&) = delete;
  registry_hold& operator=(const registry_hold&) = delete;

 private:
  void fail(int c, const std::string& what) {
    if (fd >= 0) close(fd);
    fd = -1;
    code = c;
    why = what + ": " + error_str(c);
  }
  // Removes the lock file that is not the user's and makes a new one, in a folder of the user's
  // own. Under an flock of the folder: two runs that both met the stranger's file must not each
  // remove the other's new lock (a run's own lock file is never removed otherwise). False with
  // errno set.
  static bool replace_lock(const std::string& folder, long long deadline) {
    int dfd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return false;
    struct stat st;
    bool ok = fstat(dfd, &st) == 0;
    if (ok && st.st_uid != geteuid()) {
      errno = EPERM;  // the folder is not the user's: neither is its lock to replace
      ok = false;
    }
    ok = ok && flock_until(dfd, deadline);
    if (ok && fstatat(dfd, kRegLock, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        !(S_ISREG(st.st_mode) && st.st_uid == geteuid())) {
      // Still the stranger's (another run may have replaced it meanwhile).
      if (unlinkat(dfd, kRegLock, 0) != 0 && errno != ENOENT) ok = false;
    }
    if (ok) {
      int fd = openat(dfd, kRegLock, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd >= 0)
        close(fd);
      else if (errno != EEXIST)
        ok = false;
    }
    const int saved = errno;
    close(dfd);
    errno = saved;
    return ok;
  }
};

// The registration file's folder, made when missing: "" with code set when it is not there.
std::string registration_folder(int& code) {
  code = 0;
  std::string folder;
  get_OS_abs_path(os_dir_prefs, folder);
  if (folder.empty()) {
    xer << "WARNING: registration of this kestrow folder failed!\n";
    code = ENOENT;
    return folder;
  }
  // The first error on the way is the one to tell: a home folder that cannot be written shows
  // here, not as the registration file that is then missing.
  if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
    code = errno;
    xer << "WARNING: could not make the folder " << folder << ": " << error_str(code) << "\n";
    return std::string();
  }
  return folder;
}

// Where the registration file at path really is: the folder and name of its final target when
// it is a link (a user may keep the list elsewhere), else its own. False when that folder cannot
// be found.
bool registration_target(const std::string& path, std::string& dir, std::string& name) {
  std::string real;
  if (char* r = realpath(path.c_str(), nullptr)) {
    real = r;
    free(r);
  } else if (errno == ENOENT) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) return false;  // a link to nothing: no list to keep
    real = path;
  } else {
    return false;
  }
  size_t slash = real.rfind('/');
  if (slash == std::string::npos || slash + 1 == real.size()) return false;
  dir = real.substr(0, slash + 1);
  name = real.substr(slash + 1);
  return true;
}

// A rewrite's temporary file of the list `name`: "." name ".vtrewrite-" and six letters or
// digits.
bool is_rewrite_temp(const std::string& entry, const std::string& name) {
  const std::string lead = "." + name + kRewriteMark;
  if (entry.size() != lead.size() + 6 || entry.compare(0, lead.size(), lead) != 0) return false;
  for (size_t i = lead.size(); i < entry.size(); ++i)
    if (!isalnum((unsigned char)entry[i])) return false;
  return true;
}

// Removes the temporary files that rewrites of the list `name` in the folder dfd left when they
// were killed. Only under the lock: no rewrite of another run is under way then.
void remove_stale_rewrites(int dfd, const std::string& name) {
  int list_fd = openat(dfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (list_fd < 0) return;
  DIR* d = fdopendir(list_fd);
  if (!d) {
    close(list_fd);
    return;
  }
  std::vector<std::string> stale;
  while (struct dirent* e = readdir(d)) {
    struct stat st;
    if (is_rewrite_temp(e->d_name, name) &&
        fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == geteuid())
      stale.push_back(e->d_name);
  }
  closedir(d);
  for (const std::string& s : stale) {
    if (unlinkat(dfd, s.c_str(), 0) == 0)
      xer << "Removed a registration file left half-written: " << s << "\n";
  }
}

// Cuts the file open at fd back to start when it ends at end (what lies beyond is another
// run's line, which stays).
void cut_back(int fd, off_t start, off_t end) {
  struct stat st;
  if (fstat(fd, &st) == 0 && st.st_size == end && ftruncate(fd, start) == 0) fdatasync(fd);
}

// Writes bytes at the end of the file open at fd (O_APPEND) in one write and makes them
// durable: one write, so that another run's append never lands inside them. Whole or not at
// all: on a short or failed write or sync the file is cut back to where the write began.
// start and end: where the bytes went. 0 or the code.
int append_whole(int fd, const std::string& bytes, off_t& start, off_t& end) {
  ssize_t n;
  do {
    errno = 0;
    n = write(fd, bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  // A short write to a file is a full disk or a size limit; the write tells no code then.
  int code = n < 0 ? errno : (size_t)n < bytes.size() ? (errno ? errno : ENOSPC) : 0;
  // O_APPEND put the write at the end of the file: the offset is now the end of its bytes.
  end = lseek(fd, 0, SEEK_CUR);
  start = n > 0 ? end - n : end;
  if (code == 0 && fdatasync(fd) != 0) code = errno;
  if (code != 0 && n > 0) cut_back(fd, start, end);
  return code;
}

// The bytes that put folder's line at the end of text: a line end first when text's last line
// lacks one (or text was not read whole), so that no two folders merge into one line.
std::string line_after(const std::string& text, bool read_whole_ok, const std::string& folder) {
  std::string bytes = !read_whole_ok || (!text.empty() && text.back() != '\n') ? "\n" : "";
  return bytes + folder + "\n";
}

// One append of folder's line to the list at path (its target when a link), unless a line
// already names folder. appended: this call wrote it; moved: once written, the name no longer
// named the file written (a rewrite replaced it). 0 or the code (logged).
int append_once(const std::string& path, const std::string& folder, bool& appended, bool& moved) {
  appended = moved = false;
  int fd = open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    int code = errno;
    xer << "WARNING: could not append registration file: " << path << ": " << error_str(code)
        << "\n";
    return code;
  }
  std::string text;
  const int read_code = read_whole(fd, text);
  if (names_folder(split_lines(text), folder)) {
    close(fd);
    return 0;
  }
  if (read_code != 0)
    xer << "WARNING: could not read the registration file " << path << ": "
        << error_str(read_code) << "\n";
  off_t start = 0, end = 0;
  int code = append_whole(fd, line_after(text, read_code == 0, folder), start, end);
  struct stat wrote, named;
  if (code == 0)
    moved = fstat(fd, &wrote) != 0 || stat(path.c_str(), &named) != 0 || !same_file(wrote, named);
  // The close may tell a failure of its own; the spare descriptor still cuts the line back then.
  const int spare = code == 0 ? dup(fd) : -1;
  if (close(fd) != 0 && code == 0) {
    code = errno;
    if (spare >= 0) cut_back(spare, start, end);
  }
  if (spare >= 0) close(spare);
  if (code != 0)
    xer << "WARNING: could not append registration file: " << path << ": " << error_str(code)
        << "\n";
  appended = code == 0;
  return code;
}

// Replaces the list `name` in the folder dfd, the file open at old_fd whose text was read, by
// text, in one step: a temporary file beside it, then renamed over it. Under the lock only, so
// no other rewrite runs; but a run that could not have the lock may still append to the list:
//  - right before the rename, the list must still be old_fd's file and hold exactly what was
//    read; else EAGAIN, and the caller reads it again;
//  - an append that lands in the old file between that check and the rename (or after it, by a
//    run that opened the old file before) is not in text: once renamed, every whole line the old
//    file gained since the read is carried into the new one, unless already there. An append
//    later than that look finds, by its own check, that the name no longer names the file it
//    wrote, and appends again (register_new_vantrel).
// 0 or the error code.
int rewrite_list(int dfd, const std::string& name, int old_fd, const std::string& read,
                 const std::string& text) {
  static const char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device dice;
  std::string temp;
  int fd = -1;
  for (int tries = 0; fd < 0 && tries < 100; ++tries) {
    temp = "." + name + kRewriteMark;
    for (int i = 0; i < 6; ++i) temp += kLetters[dice() % (sizeof kLetters - 1)];
    fd = openat(dfd, temp.c_str(),
                O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EEXIST;
  int code = 0;
  struct stat was, now;
  if (fstat(old_fd, &was) == 0 && fchmod(fd, was.st_mode & 0777) != 0) {
    // The temporary file's own mode stays: the list is still the user's own.
  }
  size_t done = 0;
  while (code == 0 && done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno != EINTR) code = errno;
    if (n > 0) done += (size_t)n;
  }
  if (code == 0 && fsync(fd) != 0) code = errno;
  std::string again;
  if (code == 0 && (fstatat(dfd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
                    fstat(old_fd, &was) != 0 || !same_file(now, was) ||
                    read_whole(old_fd, again) != 0 || again != read))
    code = EAGAIN;  // changed since the read: its text is not the one the rewrite was made of
  if (code == 0 && renameat(dfd, temp.c_str(), dfd, name.c_str()) != 0) code = errno;
  if (code != 0) {
    unlinkat(dfd, temp.c_str(), 0);
    close(fd);
    return code;
  }
  std::string after, current;
  if (read_whole(old_fd, after) == 0 && after.size() > read.size() &&
      after.compare(0, read.size(), read) == 0) {
    for (const reg_line& l : split_lines(after.substr(read.size()))) {
      // A line still without its end is an append under way or failing: its run finishes it
      // (and finds it missing here) or cuts it back.
      if (l.raw.back() != '\n' || l.folder.empty()) continue;
      const int read_code = read_whole(fd, current);
      // Unless the very line is there: a line of another spelling keeps its own bytes.
      bool there = false;
      for (const reg_line& c : split_lines(current)) there = there || c.folder == l.folder;
      if (there) continue;
      off_t start, end;
      int carry = append_whole(fd, line_after(current, read_code == 0, l.folder), start, end);
      if (carry != 0)
        xer << "WARNING: could not keep " << l.folder << ", registered during a rewrite, in the "
            << "registration file: " << error_str(carry) << "\n";
      else
        xer << "Kept " << l.folder << ", registered during a rewrite, in the registration file\n";
    }
  }
  close(fd);
  return 0;
}

// Under the lock, the leftovers of killed rewrites of the registration file at path go.
void tidy_registration(const std::string& path) {
  std::string dir, name;
  if (!registration_target(path, dir, name)) return;
  int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  remove_stale_rewrites(dfd, name);
  close(dfd);
}

}  // namespace

int register_new_vantrel(bool* added) {
  if (added) *added = false;
  int code = 0;
  std::string folder = registration_folder(code);
  if (folder.empty()) return code;
  const std::string path = folder + kRegFile;
  registry_hold hold(folder);
  if (hold.locked)
    tidy_registration(path);
  else
    xer << "WARNING: " << hold.why << "; " << dest_dir_path
        << " is appended to the registration file without it\n";
  // An append made without the lock may meet a rewrite under it (by another run, which holds
  // the lock). The rewrite reads the list, checks right before its rename that the list still
  // holds just that, and once renamed carries over every line the old file gained meanwhile; an
  // append that lands after that look finds here that the list's name no longer names the file
  // it wrote, and is made again (under the lock, which the rewrite gives back once done, when it
  // can be had: then the line is found there or appended once). Either way the line is in the
  // list the name ends on.
  std::unique_ptr<registry_hold> again;
  for (int round = 0;; ++round) {
    bool appended = false, moved = false;
    code = append_once(path, dest_dir_path, appended, moved);
    if (code != 0) return code;
    if (appended && added) *added = true;
    if (!moved) return 0;
    if (round == 3) {
      xer << "WARNING: the registration file " << path << " was replaced after each append of "
          << dest_dir_path << "\n";
      return 0;
    }
    if (!hold.locked && !again) again.reset(new registry_hold(folder));
  }
}

int unregister_vantrel(const std::string& copy, const std::string& stood) {
  int code = 0;
  std::string folder = registration_folder(code);
  if (folder.empty()) return code;
  const std::string path = folder + kRegFile;
  registry_hold hold(folder);
  if (!hold.locked) {
    // The list is never rewritten unlocked: a line whose folder is gone is passed over when the
    // list is read, and a change under the lock can drop it later.
    xer << "WARNING: " << hold.why << "; " << copy << " stays in the registration file\n";
    return hold.code;
  }
  tidy_registration(path);
  // The run's own lines: spelt as its path, or leading to the folder the path led to while the
  // copy stood. A line is looked up now only to see whether it still leads there.
  FILE_case_walk walk;
  const std::string known = stood.empty() ? listed_copy_folder(copy, &walk) : stood;
  const std::string spelt = lexical_folder(line_folder(copy));
  const std::string spelt_known = lexical_folder(known);
  auto runs_line = [&](const std::string& line) {
    const std::string lexical = lexical_folder(line);
    // A relative or empty line, or the root, names no copy: never removed.
    if (line.empty() || line[0] != '/' || lexical.empty()) return false;
    return lexical == spelt || lexical == spelt_known ||
           (!known.empty() && listed_copy_folder(line, &walk) == known);
  };
  for (int round = 0;; ++round) {
    // A link is followed: the list is its target, and the target is what is rewritten, in its
    // own folder, so that the link stays the user's.
    int old_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (old_fd < 0) return errno == ENOENT ? 0 : errno;
    std::string text;
    code = read_whole(old_fd, text);
    if (code != 0) {
      close(old_fd);
      // What could not be read would be lost by a rewrite: the list stays as it is.
      xer << "WARNING: could not read the registration file " << path << ": " << error_str(code)
          << "; " << copy << " stays in it\n";
      return code;
    }
    std::string kept;
    bool found = false;
    for (const reg_line& l : split_lines(text)) {
      if (runs_line(l.folder)) {
        found = true;
      } else {
        kept += l.raw;
        if (l.raw.back() != '\n') kept += '\n';  // a last line gets its line end
      }
    }
    std::string dir, name;
    int dfd = -1;
    if (found && !registration_target(path, dir, name)) code = errno ? errno : ENOENT;
    if (found && code == 0 && (dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0)
      code = errno;
    if (found && code == 0) code = rewrite_list(dfd, name, old_fd, text, kept);
    if (dfd >= 0) close(dfd);
    close(old_fd);
    if (!found) return 0;
    if (code == EAGAIN && round < 4) continue;  // appended to meanwhile: read again
    if (code != 0)
      xer << "WARNING: could not remove " << copy << " from the registration file " << path
          << ": " << error_str(code) << "\n";
    else
      xer << "Removed " << copy << " from the registration file\n";
    return code;
  }
}

void locate_all_vantrels() {
  all_kestrows.clear();
  std::string folder;
  get_OS_abs_path(os_dir_prefs, folder);
  if (folder.empty()) {
    xer << "WARNING: registration of this kestrow folder failed!\n";
    return;
  }
  int fd = open((folder + kRegFile).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  std::string text;
  if (int code = read_whole(fd, text))
    xer << "WARNING: could not read the registration file " << folder << kRegFile << ": "
        << error_str(code) << "\n";
  close(fd);
  // The list is read at start and at every return to the main menu: the lines that name no copy
  // are noted once for each text of the list, a text repeated in it once. A list of junk, of
  // blank lines or of one huge line must not flood the log: a few lines are named, each cut
  // short, and the rest only counted.
  static size_t noted_hash = 0;
  static bool noted_any = false;
  const size_t hash = std::hash<std::string>()(text);
  const bool note = !noted_any || hash != noted_hash;
  noted_any = true;
  noted_hash = hash;
  const std::string list = folder + kRegFile;
  std::vector<std::string> named;  // at most kNamedLines texts
  size_t more = 0, more_folders = 0;  // lines not named: no absolute folder, or no copy there
  int number = 0;
  // One read of the list reads each folder once, however many lines lead through it.
  FILE_case_walk walk;
  std::unordered_map<std::string, bool> copy_at;  // a folder's verdict: whether it holds a copy
  for (const reg_line& l : split_lines(text)) {
    ++number;
    const std::string copy = listed_copy_folder(l.folder, &walk);
    std::string why;
    if (copy.empty()) {
      // Relative to whatever folder the program was started in, or the root: never a copy to
      // repair, change or start.
      why = "names no absolute folder of a copy";
    } else {
      // Only a folder found as the line leads to it: a line whose letter case matches two
      // folders stays as spelt. One that is not there is a copy away for now, or gone.
      struct stat st;
      if (stat(copy.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
      auto verdict = copy_at.find(copy);
      if (verdict == copy_at.end()) verdict = copy_at.emplace(copy, holds_a_copy(copy)).first;
      if (verdict->second) {
        all_kestrows.push_back(copy);
        continue;
      }
      // A folder of the user's where the copy was, or that a hand-edited line reaches: the
      // program must never repair, change or start it.
      why = "leads to " + UTL_log_text(cut_text(copy, kNamedBytes)) +
            ", which holds no copy of Vantrel";
    }
    if (!note || std::find(named.begin(), named.end(), l.folder) != named.end()) continue;
    if (named.size() == kNamedLines) {
      ++(copy.empty() ? more : more_folders);
      continue;
    }
    named.push_back(l.folder);
    xer << "WARNING: line " << number << " of the registration file " << list << ", \""
        << UTL_log_text(cut_text(l.folder, kNamedBytes)) << "\", " << why
        << "; it is passed over\n";
  }
  if (more == 1)
    xer << "WARNING: 1 more line of the registration file " << list << " names no absolute folder "
        << "of a copy; it is passed over\n";
  else if (more > 1)
    xer << "WARNING: " << more << " more lines of the registration file " << list << " name no "
        << "absolute folder of a copy; they are passed over\n";
  if (more_folders == 1)
    xer << "WARNING: 1 more line of the registration file " << list << " leads to a folder that "
        << "holds no copy of Vantrel; it is passed over\n";
  else if (more_folders > 1)
    xer << "WARNING: " << more_folders << " more lines of the registration file " << list
        << " lead to folders that hold no copy of Vantrel; they are passed over\n";
}

int path_is_to_a_sim() { return path_is_to_a_sim(dest_dir_path); }

namespace {

// What of a copy the open folder dir holds: how many of its four folders ("Airfoils",
// "Instructions", "Output", "Resources": folders whose names hold those words, as "Find It" has
// always told a copy), and whether the simulator's program "Vantrel-i686" is there. Names are
// matched in any letter case, as every name the program looks up: a copy carried over from a
// file system that ignores case may spell them otherwise. Links are followed; hidden entries
// do not count. Only entries whose names could count are looked at.
struct copy_shape {
  int folders = 0;
  bool program = false;
};

copy_shape shape_of(int dir) {
  copy_shape shape;
  int fd = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* d = fd >= 0 ? fdopendir(fd) : nullptr;
  if (!d) {
    if (fd >= 0) close(fd);
    return shape;
  }
  static const char* const words[] = {"airfoils", "instructions", "output", "resources"};
  bool seen[4] = {false, false, false, false};
  std::string lower;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    lower = ascii_lower(std::string(e->d_name));
    bool named[4];
    bool any = false;
    for (int w = 0; w < 4; ++w) any |= named[w] = !seen[w] && lower.find(words[w]) != std::string::npos;
    const bool program = !shape.program && lower == "vantrel-i686";
    if (!any && !program) continue;
    struct stat st;
    if (fstatat(dirfd(d), e->d_name, &st, 0) != 0) continue;
    if (S_ISDIR(st.st_mode))
      for (int w = 0; w < 4; ++w) seen[w] |= named[w];
    else if (program && S_ISREG(st.st_mode))
      shape.program = true;
  }
  closedir(d);
  shape.folders = (int)seen[0] + (int)seen[1] + (int)seen[2] + (int)seen[3];
  return shape;
}

copy_shape shape_of(const std::string& folder) {
  std::string p = folder;
  set_path_to_full(p);
  int fd = open(p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return copy_shape();
  copy_shape shape = shape_of(fd);
  close(fd);
  return shape;
}

// A copy, damaged or whole: its four folders, or its program, whose folders a repair brings
// back. Folders of such common names alone ("Output", "Resources", "Instructions") may well be
// the user's own.
bool is_a_copy(const copy_shape& shape) { return shape.folders == 4 || shape.program; }

}  // namespace

int path_is_to_a_sim(const std::string& folder) { return shape_of(folder).folders == 4 ? 1 : 0; }

bool holds_a_copy(const std::string& folder) { return is_a_copy(shape_of(folder)); }

bool holds_a_copy_at(int dir) { return is_a_copy(shape_of(dir)); }

// ============================================================================================
// Install and delete decisions
// ============================================================================================

int (*choose_files_question)(std::string path, int deleting) = select_alert;

int choose_files() {
  // Folders for which the user answered once for every modified file; a subfolder asks again.
  std::set<std::string> proceed_every, keep_every;
  for (size_t e = 0; e < sim_info.size(); ++e) {
    file_history_struct& h = sim_info[e];
    file_version_struct& v = h.current();
    v.install = v.do_delete = 0;
    if (!version_passes(v)) continue;
    std::string full = listed_file_path(v.path);

    bool withdrawn = v.wanted_md5 == "GONE";
    // An entry the checksum pass never looked at has no installed signature: it is not known
    // to be there, so it can be neither current nor changed by hand.
    bool present = v.installed_md5 != "NONE" && !v.installed_md5.empty();
    bool current = present && v.installed_md5 == v.wanted_md5;
    int proceed = 0;
    bool look = false;
    if (!v.is_global || stg.want_tile[v.lon_index][v.lat_index]) {
      if (present) {
        proceed = current ? 0 : 1;
        look = !current;
      } else {
        proceed = withdrawn ? 0 : 1;
      }
    } else {
      // Scenery of a tile no longer wanted goes, whatever the directory wants for it.
      withdrawn = true;
      proceed = present ? 1 : 0;
      look = present;
    }

    if (look) {
      bool known = false;
      for (const file_version_struct& old : h.versions)
        if (old.wanted_md5 == v.installed_md5) known = true;
      if (!known) {
        // The file this would replace is the one the file layer finds for the listed path: a
        // user's file whose name differs from it only in letter case. Name that file.
        set_path_to_full(full);
        std::string folder;
        get_path_with_path(folder, full);
        if (proceed_every.count(folder)) {
          proceed = 1;
        } else if (keep_every.count(folder)) {
          proceed = 0;
        } else {
          xer << "File: " << full << "  sig_want=" << v.wanted_md5
              << "  sig_have=" << v.installed_md5 << "\n";
          switch (choose_files_question(full, withdrawn ? 1 : 0)) {
            case 1: proceed = 1; break;
            case 2: proceed = 0; break;
            case 4: proceed_every.insert(folder); proceed = 1; break;
            case 5: keep_every.insert(folder); proceed = 0; break;
            default: return 0;  // cancelled, or the box was closed
          }
        }
      }
    }
    v.install = proceed && !withdrawn;
    v.do_delete = proceed && withdrawn;
  }

  double total = 0;
  for (const file_history_struct& h : sim_info)
    if (h.current().install) total += h.current().installed_size;
  double running = 0;
  for (file_history_struct& h : sim_info) {
    file_version_struct& v = h.current();
    v.progress = total > 0 ? (float)(running / total) : 0.5f;
    if (v.install) running += v.installed_size;
  }
  return 1;
}

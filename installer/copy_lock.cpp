#include "copy_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <vector>

#include "FILE_errors.h"
#include "FILE_ops.h"
#include "UTL_translate.h"
#include "hl_alert.h"
#include "hl_types.h"

namespace {

// A folder the take made, with its identity as made: its removal takes only that folder.
struct made_folder {
  std::string path;
  struct stat st;
};

// The locks this process holds, by the locked folder's device and inode: the flows of one run
// may work on the same copy in turn (an install stopped on its selection page, then a repair of
// that copy), and share one hold, released when the last of them ends. (Two descriptors of one
// process would lock each other out.)
struct held_lock {
  int fd;
  int users;
  std::vector<made_folder> made;  // folders the take made, outermost first
};

// Made once and never destroyed: locks with static storage (the runs' own) end during the
// program's static destruction, in an order no file controls, and must still find this.
std::map<std::string, held_lock>& process_holds() {
  static auto* holds = new std::map<std::string, held_lock>();
  return *holds;
}

std::string key_of(const struct stat& st) {
  return std::to_string((unsigned long long)st.st_dev) + ":" +
         std::to_string((unsigned long long)st.st_ino);
}

std::string without_slash(const std::string& folder) {
  std::string f = folder;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  return f;
}

// Removes the folders of made that are still empty, innermost first; stops at one that stays
// or is gone (a cancelled copy deleted by its run leaves the parents it was made in). Each goes
// from the folder its path names as parent, and only while the entry there is the folder that
// was made: an empty folder that has taken its path since (the user's) stays.
void unmake(const std::vector<made_folder>& made) {
  for (auto it = made.rbegin(); it != made.rend(); ++it) {
    size_t slash = it->path.rfind('/');
    if (slash == std::string::npos) return;
    std::string parent_path = slash == 0 ? std::string("/") : it->path.substr(0, slash);
    int parent = open(parent_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) return;
    int e = FILE_remove_folder_entry(parent, it->path.substr(slash + 1), it->st);
    close(parent);
    if (e == err_folder_replaced)
      xer << "The folder " << it->path << " is no longer the one made for the copy: it stays\n";
    if (e != 0) return;
  }
}

// A read-only descriptor of the folder at path, made first (with its missing parents, each
// noted in made) when it does not exist. -errno on failure.
int open_folder(const std::string& path, std::vector<made_folder>& made) {
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) return fd;
  if (errno != ENOENT) return -errno;
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    std::string p = path.substr(0, i);
    made_folder m{p, {}};
    if (mkdir(p.c_str(), 0755) == 0) {
      if (lstat(p.c_str(), &m.st) == 0 && S_ISDIR(m.st.st_mode)) made.push_back(m);
    } else if (errno != EEXIST) {
      return -errno;
    }
  }
  fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return fd >= 0 ? fd : -errno;
}

}  // namespace

int copy_lock::take(const std::string& folder, bool* made) {
  if (made) *made = false;
  const std::string path = without_slash(folder);
  // A few tries: the folder may be removed or replaced between its opening and its lock (the
  // run that held it deleted its partial copy), and is then opened again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::vector<made_folder> made_now;
    int fd = path.empty() ? -ENOENT : open_folder(path, made_now);
    if (fd < 0) {
      unmake(made_now);
      release();
      xer << "No lock for the copy " << folder << ": " << error_str(-fd) << "\n";
      return 0;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
      int e = errno;
      close(fd);
      unmake(made_now);
      release();
      xer << "No lock for the copy " << folder << ": " << error_str(e) << "\n";
      return 0;
    }
    const std::string key = key_of(st);
    if (key == key_) {
      close(fd);
      return 0;
    }
    release();
    auto it = process_holds().find(key);
    if (it != process_holds().end()) {
      close(fd);
      ++it->second.users;
      key_ = key;
      return 0;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      int e = errno;
      close(fd);
      if (e == EWOULDBLOCK) {
        // Even a folder made just now stays: the run that holds it works in it.
        xer << "The copy " << folder << " is in use: another process holds its lock\n";
        return EWOULDBLOCK;
      }
      unmake(made_now);
      xer << "No lock for the copy " << folder << ": " << error_str(e) << "\n";
      return 0;
    }
    struct stat now;
    if (stat(path.c_str(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
      close(fd);  // a folder no longer there, locked too late: the path is opened again
      continue;
    }
    // The copy's folder counts as made only when the folder held is the one made.
    if (!made_now.empty() && made_now.back().path == path &&
        (made_now.back().st.st_dev != st.st_dev || made_now.back().st.st_ino != st.st_ino))
      made_now.pop_back();
    process_holds()[key] = held_lock{fd, 1, made_now};
    key_ = key;
    if (made) *made = !made_now.empty() && made_now.back().path == path;
    return 0;
  }
  xer << "No lock for the copy " << folder << ": the folder keeps changing\n";
  return 0;
}

int copy_lock::take_new(const std::string& folder) {
  release();
  const std::string path = without_slash(folder);
  const size_t slash = path.rfind('/');
  if (path.empty() || path == "/" || slash == std::string::npos) {
    xer << "No lock for the copy " << folder << ": " << error_str(ENOENT) << "\n";
    return 0;
  }
  const std::string name = path.substr(slash + 1);
  std::vector<made_folder> made_now;
  const int parent = open_folder(slash == 0 ? "/" : path.substr(0, slash), made_now);
  if (parent < 0) {
    unmake(made_now);
    xer << "No lock for the copy " << folder << ": " << error_str(-parent) << "\n";
    return 0;
  }
  // Made here, exclusively, and opened without following a link: whatever took the path since
  // the destination was picked is never taken for the new copy's folder.
  const bool made = mkdirat(parent, name.c_str(), 0755) == 0;
  int fd = made ? openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                : -1;
  // A folder made here that cannot be opened as one has had its place taken already.
  const int e = made ? EEXIST : errno;
  close(parent);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    if (fd >= 0) close(fd);
    unmake(made_now);
    if (e == EEXIST) {
      xer << "Something already stands at " << folder << ": no new copy is made there\n";
      return EEXIST;
    }
    xer << "No lock for the copy " << folder << ": " << error_str(e) << "\n";
    return 0;
  }
  made_now.push_back(made_folder{path, st});
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int le = errno;
    close(fd);
    if (le == EWOULDBLOCK) {
      xer << "The copy " << folder << " is in use: another process holds its lock\n";
      return EWOULDBLOCK;
    }
    xer << "No lock for the copy " << folder << ": " << error_str(le) << "\n";
    return 0;
  }
  struct stat now;
  if (lstat(path.c_str(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
    // The folder made went from its path before it was locked: what stands there is not it.
    close(fd);
    unmake(made_now);
    xer << "Something took the place of " << folder << " as it was made: no new copy is made "
        << "there\n";
    return EEXIST;
  }
  const std::string key = key_of(st);
  process_holds()[key] = held_lock{fd, 1, made_now};
  key_ = key;
  return 0;
}

void copy_lock::release() {
  if (key_.empty()) return;
  auto it = process_holds().find(key_);
  key_.clear();
  if (it == process_holds().end() || --it->second.users > 0) return;
  // What the take made and nothing has been put into goes while the lock still holds, so no
  // other run can have started on it.
  unmake(it->second.made);
  close(it->second.fd);
  process_holds().erase(it);
}

int copy_lock::fd() const {
  if (key_.empty()) return -1;
  auto it = process_holds().find(key_);
  return it == process_holds().end() ? -1 : it->second.fd;
}

int copy_lock::fd_of(dev_t dev, ino_t ino) {
  struct stat st;
  st.st_dev = dev;
  st.st_ino = ino;
  auto it = process_holds().find(key_of(st));
  return it == process_holds().end() ? -1 : it->second.fd;
}

bool copy_lock::holds(const std::string& folder) {
  struct stat st;
  if (stat(without_slash(folder).c_str(), &st) != 0) return false;
  return process_holds().count(key_of(st)) > 0;
}

void copy_lock::release_all() {
  for (auto& h : process_holds()) {
    unmake(h.second.made);
    close(h.second.fd);
  }
  process_holds().clear();
}

void copy_busy_notice(const std::string& folder) {
  // Any process that can open the folder can hold its lock (another installer, or a program of
  // any account that can read the folder): the notice says what is known, that it is in use.
  MACIBM_alert(0, UTL_translate_string("This copy of Vantrel is in use:"), folder,
               UTL_translate_string("Please wait until it is no longer in use, then try again."),
               "", t_notice);
}

void new_copy_place_taken_notice(const std::string& folder) {
  // The words of the destination page, which says the same once the user is back on it.
  const std::string path = without_slash(folder);
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string parent = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string text = UTL_string_sub(
      UTL_translate_string("The folder '%1:install name%' already exists inside the folder "
                           "'%2:parent folder%'.\n\nPlease change the install name or "
                           "destination."),
      name, parent);
  const size_t gap = text.find("\n\n");
  MACIBM_alert(0, text.substr(0, gap), gap == std::string::npos ? "" : text.substr(gap + 2), "",
               "", t_notice);
}

#pragma once
// One run works on one copy at a time: a pass that installs into, repairs or changes a copy
// holds an flock on the copy's own folder (a read-only descriptor of it, which needs no write
// access), from its start to its end. Every installer that can work on the copy sees that lock,
// whichever account or home folder it runs from; a second run that wants the same copy is
// refused and tells the user. The lock ends with the process, however it ends. Main thread only.
#include <sys/types.h>

#include <string>

class copy_lock {
 public:
  copy_lock() = default;
  ~copy_lock() { release(); }
  copy_lock(const copy_lock&) = delete;
  copy_lock& operator=(const copy_lock&) = delete;

  // Takes the lock of the copy in folder (a path with its trailing '/'). A folder that does not
  // exist yet is made first (with its missing parents), so that two new installs into one place
  // exclude each other too; what was made here and is still empty goes again when the last
  // hold of the copy ends. made (when given) tells whether this call made the copy's folder.
  // 0 when held (also when this process already holds that copy's lock: its holds are shared
  // and counted), EWOULDBLOCK when another run holds it. When the folder cannot be made or
  // locked (no such parent, no permission, a file system without locks) the pass is not kept
  // from running: the failure is logged and 0 returned, with nothing held.
  int take(const std::string& folder, bool* made = nullptr);
  // Takes the lock of a new copy's folder, which this call makes (with its missing parents): a
  // new install writes only into a folder it made itself. EEXIST when anything stands at the
  // path already (a folder, a file, a link, even one that leads nowhere): nothing is made there,
  // held or changed. EWOULDBLOCK when another run locked the folder as it was made. Otherwise
  // 0: held, or, where the folder cannot be made or locked (no permission, a file system
  // without locks), logged and nothing held, as take does; a folder made that could not be
  // locked stays for the run.
  int take_new(const std::string& folder);
  // Ends the hold; nothing when none is held.
  void release();
  bool held() const { return !key_.empty(); }
  // The held folder's descriptor (the one its lock is on), or -1 when none is held.
  int fd() const;

  // The descriptor this process holds the lock on for the folder with that device and inode,
  // or -1 when it holds none: what was made for a copy is deleted from it, never by path.
  static int fd_of(dev_t dev, ino_t ino);
  // True when this process holds the lock of the folder that path names now.
  static bool holds(const std::string& folder);
  // Ends every hold of this process (the program's end, once no worker writes any more).
  static void release_all();

 private:
  std::string key_;  // the held folder's device and inode, "" when none
};

// The notice for a copy whose lock another process holds (a notice box; the caller stays on its
// page).
void copy_busy_notice(const std::string& folder);

// The notice for a new copy's path where something stands by the time its install starts (it
// was free when the destination was picked): nothing was made or written there.
void new_copy_place_taken_notice(const std::string& folder);

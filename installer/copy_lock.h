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

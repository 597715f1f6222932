#pragma once
// One run works on one copy at a time: a pass that installs into, repairs or changes a copy
// holds an flock on a lock file named after the copy's folder in the private data folder
// ("~/.vantrel/"), from its start to its end. A second run that wants the same copy is refused
// and tells the user. The lock ends with the process, however it ends. Main thread only.
#include <string>

class copy_lock {
 public:
  copy_lock() = default;
  ~copy_lock() { release(); }
  copy_lock(const copy_lock&) = delete;
  copy_lock& operator=(const copy_lock&) = delete;

  // Takes the lock of the copy in folder (a path with its trailing '/'; the folder need not
  // exist yet). 0 when held (also when this process already holds that copy's lock: its holds
  // are shared and counted), EWOULDBLOCK when another run holds it. When no lock file can be made (no HOME, a read-only home) the
  // pass is not kept from running: the failure is logged and 0 returned.
  int take(const std::string& folder);
  // Ends the hold; nothing when none is held.
  void release();
  bool held() const { return !key_.empty(); }

  // The lock file's path for a copy's folder: "~/.vantrel/copy_" + MD5 of the folder's full
  // path (its parent resolved through links) + ".lock"; "" without HOME.
  static std::string lock_path(const std::string& folder);

 private:
  std::string key_;  // the lock file of the copy held, "" when none
};

// The notice for a copy another installer is working on (a notice box; the caller stays on its
// page).
void copy_busy_notice(const std::string& folder);

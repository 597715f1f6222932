// STAND-IN: install-disc discovery and the registration of installed copies, replaced by the
// install-engine issue.
#pragma once

class demo_class {
 public:
  // Looks for a mounted installation disc; when one is found dvd_path holds its mount point with
  // a trailing "/". Returns 1 when found. Main thread.
  int check_any(int slot, int forced);
};
extern demo_class demo;

// Fills all_kestrows with the installed copies that still exist. Main thread.
void locate_all_vantrels();

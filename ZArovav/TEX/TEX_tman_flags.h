#pragma once
// The parts of the texture manager that texture objects need before the slot table exists: the
// resolution factor and the per-kind load-failure flags. The texture manager class `tman_class`
// derives from this, so these are called as tman_class::scale_rat() and tman.has_..().
#include <atomic>

class tman_load_flags {
 public:
  // Factor of reno.tex_res: 5 -> 1, 4 -> 0.5, ... 0 -> 1/32, anything else 1. Any thread.
  static float scale_rat();

  // Each is one atomic step; any thread. got_: set the failure flag; has_: 1 when failed and
  // not muted; mute_: mute for the rest of the run; reset_: clear the failure flag. The result
  // of got_, mute_ and reset_ is 1 when the flag changed, else 0.
  int got_scene_load_fail();
  int got_plane_load_fail();
  int got_instl_load_fail();
  int has_scene_load_fail();
  int has_plane_load_fail();
  int has_instl_load_fail();
  int mute_scene_load_fail();
  int mute_plane_load_fail();
  int mute_instl_load_fail();
  int reset_scene_load_fail();
  int reset_plane_load_fail();
  int reset_instl_load_fail();

 protected:
  std::atomic<int> scene_fail{0}, scene_mute{0};
  std::atomic<int> plane_fail{0}, plane_mute{0};
  std::atomic<int> instl_fail{0}, instl_mute{0};
};

/*
 * Implements the resolution factor and the three pairs of failure and mute flags, each changed
 * only by a single compare-and-swap, so when threads report at once exactly one of them sees the
 * change.
 */
#include "TEX_tman_flags.h"

#include "reno.h"

// Each step down in reno.tex_res halves the factor: 3 gives 0.25.
float tman_load_flags::scale_rat() {
  switch (reno.tex_res) {
    case 5: return 1.0f;
    case 4: return 0.5f;
    case 3: return 0.25f;
    case 2: return 0.125f;
    case 1: return 0.0625f;
    case 0: return 0.03125f;
    default: return 1.0f;
  }
}

// Compare-and-swap from `from` to `to`: 1 when this call made the change.
static int cas(std::atomic<int>& flag, int from, int to) {
  // from is a copy, so the value compare_exchange_strong writes back on failure is discarded.
  return flag.compare_exchange_strong(from, to) ? 1 : 0;
}

// The two flags are read by separate loads, not as one snapshot.
static int failed_not_muted(std::atomic<int>& fail, std::atomic<int>& mute) {
  return (fail.load() == 1 && mute.load() == 0) ? 1 : 0;
}

// Only the first report after a reset returns 1, so a caller can act once per failure.
int tman_load_flags::got_scene_load_fail() { return cas(scene_fail, 0, 1); }
int tman_load_flags::got_plane_load_fail() { return cas(plane_fail, 0, 1); }
int tman_load_flags::got_instl_load_fail() { return cas(instl_fail, 0, 1); }
int tman_load_flags::has_scene_load_fail() { return failed_not_muted(scene_fail, scene_mute); }
int tman_load_flags::has_plane_load_fail() { return failed_not_muted(plane_fail, plane_mute); }
int tman_load_flags::has_instl_load_fail() { return failed_not_muted(instl_fail, instl_mute); }
// Muting leaves the failure flag set; has_ answers 0 while muted.
int tman_load_flags::mute_scene_load_fail() { return cas(scene_mute, 0, 1); }
int tman_load_flags::mute_plane_load_fail() { return cas(plane_mute, 0, 1); }
int tman_load_flags::mute_instl_load_fail() { return cas(instl_mute, 0, 1); }
int tman_load_flags::reset_scene_load_fail() { return cas(scene_fail, 1, 0); }
int tman_load_flags::reset_plane_load_fail() { return cas(plane_fail, 1, 0); }
int tman_load_flags::reset_instl_load_fail() { return cas(instl_fail, 1, 0); }

#pragma once
// The texture manager `tman`: every texture is an integer slot. 1..1242 are manual slots chosen
// by callers; 0 asks for an automatic slot (1243 and up) shared by path and reference counted.
// Fixed slots: 359 interface atlas, 360/361 glyph atlases, 362 picture-button sheet, 363 world
// map, 364 wizard background, 397..412 background tiles, 934 the grey fallback texture.
// A path beginning "scratch_array" uploads the pixels staged in the scratch buffer
// (scratch_dx x scratch_dy). Loads, binds and the kill queue run on the main thread here; the
// tables are guarded by one lock that is never held while a texture loads, binds or dies.
#include <pthread.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "OGL_extensions.h"
#include "reno.h"
#include "OGL_state.h"
#include "TEX_bind.h"
#include "TEX_tman_flags.h"
#include "OGL_draw.h"
#include "TEX_obj.h"

const int tman_first_auto_slot = 1243;
const int tman_last_manual_slot = 1242;

class tman_class : public tman_load_flags {
 public:
  tman_class();
  ~tman_class();

  // Loads path into slot (0: an automatic slot). Returns the slot, or 0 when a load into a
  // given slot failed (the object then binds the grey texture and reports by its fail mode).
  // A bad time or slot number is a crash alert.
  int load_texture(tex_fail_mode mode, int slot, int flags, tex_load_time time, const std::string& path);
  // Loads a file into a given slot; the slot on success, else 0.
  int load_texture_idx(tex_fail_mode mode, int slot, int flags, tex_load_time time, const std::string& path);
  // Loads a file into an automatic slot shared by path; null only for an empty path. The caller
  // owns one reference.
  TEX_obj* load_texture_obj(tex_fail_mode mode, int flags, tex_load_time time, const std::string& path);
  // Memory pixels into a given slot / a new automatic slot (not shared by path).
  int load_texture_mem_idx(int slot, int flags, unsigned char* pixels, int width, int height, const std::string& name);
  TEX_obj* load_texture_mem_obj(int flags, unsigned char* pixels, int width, int height, const std::string& name);
  // Binds the slot's texture; an empty slot is a crash alert. Main thread.
  void bind_ref(int slot, int unit, int env_mode);
  // Empties a manual slot and destroys its object (automatic slots: crash alert). Main thread.
  void unload_texture(int slot);
  // Takes obj out of both tables (the object calls it when its last reference goes).
  void unregister_one_texture(TEX_obj* obj);
  // Destroys every automatic texture nobody references. Main thread.
  void purge_unused_texes();
  // Bytes of video memory in use: the window's colour buffer plus every texture.
  int tot_vram();
  // Start-up of the texture layer: kill queue and the grey 2 x 2 texture in slot 934. Main
  // thread, GL context current.
  void TEX_init();

  // Slot accessors: each takes the lock for the lookup only; a negative, too high or empty slot
  // gives false, 0, 0.0, empty text or null. Any thread; the objects returned stay the manager's.
  bool tex_exists(int slot);
  bool tex_loaded(int slot);
  bool tex_err(int slot);
  bool has_alpha(int slot);
  unsigned int tex_mode(int slot);
  int tex_vram(int slot);
  float tex_dx_tot(int slot);
  float tex_dy_tot(int slot);
  float tex_dx_vis(int slot);
  float tex_dy_vis(int slot);
  std::string get_path(int slot);
  TEX_obj* get_known_obj(int slot);
  TEX_obj* fetch_ref(int slot);

  // Tests: how many entries the slot table has.
  size_t slot_count();

  TEX_obj* blank = nullptr;

 private:
  TEX_obj* lookup(int slot);  // under lock
  int free_auto_slot();       // under lock; grows the table
  std::vector<TEX_obj*> slots;
  std::unordered_map<std::string, int> path_map;
  pthread_mutex_t lock;
};

extern tman_class tman;

// The path as the manager keys it: "x/y/../z" becomes "x/z"; only whole ".." components that
// follow a named folder are removed.
std::string tman_normalise_path(const std::string& path);

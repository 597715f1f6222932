/*
 * Keeps textures in a slot table: slots up to tman_last_manual_slot are chosen by callers, and
 * slots from tman_first_auto_slot on are handed out for textures loaded by path or from memory.
 * path_map maps a normalized path to its automatic slot, so loading the same path again retains
 * the object already there. One critical section guards slots and path_map; loading, binding and
 * deleting run after it is released. On destruction the objects are kept in an orphan list, and
 * tman_is_dead makes later unregistering do nothing.
 */
#include "tman.h"

#include <cstdio>
#include <cstring>

#include "hl_alert.h"
#include "hl_types.h"
#include "hl_init.h"
#include "wins.h"
#include "xtim.h"

// The program's single texture manager.
tman_class tman;

// Set by the destructor; after that unregister_one_texture returns at once, since the lock is
// gone.
static unsigned char tman_is_dead = 0;
// The time of the previous load_texture call, in seconds.
static double last_t = 0;

// Formats one double; output longer than 63 characters is cut short.
static std::string fmt(const char* f, double v) {
  char b[64];
  snprintf(b, sizeof b, f, v);
  return b;
}

// True for names starting with the 13 characters "scratch_array", such as
// "scratch_array-blank_gray".
static bool is_scratch_path(const std::string& p) {
  return p.size() > 12 && p.compare(0, 13, "scratch_array") == 0;
}

tman_class::tman_class() { UTL_critical_section_create(&lock); }

// Texture objects outlive the manager at exit (the GL context is gone by then, and a reference
// released late must still find its object); they stay listed here rather than being lost.
static std::vector<TEX_obj*>* tman_orphans = nullptr;

// The texture objects are not deleted: each non-empty slot's pointer moves to tman_orphans before
// the table and map are cleared.
tman_class::~tman_class() {
  UTL_critical_section_destroy(&lock);
  tman_is_dead = 1;
  tman_orphans = new std::vector<TEX_obj*>();
  for (TEX_obj* o : slots)
    if (o) tman_orphans->push_back(o);
  path_map.clear();
  slots.clear();
}

size_t tman_class::slot_count() {
  UTL_critical_section_lock(&lock);
  size_t n = slots.size();
  UTL_critical_section_unlock(&lock);
  return n;
}

// Takes no lock itself; callers hold it. Out-of-range slots give null.
TEX_obj* tman_class::lookup(int slot) {
  if (slot < 0 || (size_t)slot >= slots.size()) return nullptr;
  return slots[slot];
}

// The first empty automatic slot, growing the table by one when all are full; the caller holds the
// lock.
int tman_class::free_auto_slot() {
  size_t s = tman_first_auto_slot;
  while (s < slots.size() && slots[s]) ++s;
  if (slots.size() < s + 1) slots.resize(s + 1, nullptr);
  return (int)s;
}

// Removes each "component/.." pair. Example: "a/b/../c" finds "/.." at 3, the slash before it at 1
// and the component "b", and erases bytes 1..5, giving "a/c". A first component with no slash
// before it stays, as in "a/../b".
std::string tman_normalise_path(const std::string& in) {
  std::string p = in;
  size_t from = 1;
  for (;;) {
    size_t dd = p.find("/..", from);
    if (dd == std::string::npos) break;
    size_t after = dd + 3;
    // Only a whole component: "/..x" names a folder of its own.
    if (after < p.size() && p[after] != '/') {
      from = dd + 1;
      continue;
    }
    if (dd == 0) {
      from = 1;
      break;
    }
    size_t slash = p.rfind('/', dd - 1);
    size_t start = slash == std::string::npos ? std::string::npos : slash;
    if (start == std::string::npos) break;
    // "../.." must stay: the component before is not a folder that ".." can cancel.
    std::string prev = p.substr(start + 1, dd - start - 1);
    if (prev == ".." || prev == "." || prev.empty()) {
      from = dd + 1;
      continue;
    }
    p.erase(start, after - start);
    // Resuming at the erased pair's start finds a newly exposed pair: "a/b/c/../../d" becomes
    // "a/b/../d", then "a/d".
    from = start == 0 ? 1 : start;
  }
  return p;
}

// Checks the arguments, shows a loading notice when more than a second has passed since the
// previous call, then dispatches: scratch pixels by slot, a caller's slot by path, or slot 0 to a
// path-keyed automatic slot. It returns the slot, or 0 on failure.
int tman_class::load_texture(tex_fail_mode mode, int slot, int flags, tex_load_time time,
                             const std::string& path) {
  if (path.empty()) return 0;
  double t1 = xtim_class::microsecs() / 1e6;
  double prev = last_t;
  last_t = xtim_class::microsecs() / 1e6;
  bool exempt = slot == 0 || slot == 277 || slot == 359 || (slot >= 397 && slot <= 412) || slot == 934;
  if (t1 - prev > 1.0 && time == tex_load_now && !is_scratch_path(path) && !exempt)
    MACIBM_show_init("Loading bitmap " + path + ".", nullptr);
  if ((int)time < 0 || (int)time > 2)
    MACIBM_alert(0, "Trying to create an invalid texture load_time!", path, "value:",
                 fmt("%1.0f", (double)time), t_crash);
  if (slot < 0 || slot > tman_last_manual_slot)
    MACIBM_alert(0, "Trying to bind too low or high a manual_ref!", path, "value:",
                 fmt("%1.0f", (double)slot), t_crash);
  if (is_scratch_path(path)) {
    // Scratch pixels asked for with slot 0 get an automatic slot of their own (slot 0 is not a
    // texture anyone could bind).
    if (slot == 0) {
      TEX_obj* o = load_texture_mem_obj(flags, scratch_array, scratch_dx, scratch_dy, path);
      return o ? o->slot : 0;
    }
    return load_texture_mem_idx(slot, flags, scratch_array, scratch_dx, scratch_dy, path);
  }
  // Every path load here runs as tex_load_now, whatever time was passed.
  if (slot != 0) return load_texture_idx(mode, slot, flags, tex_load_now, path);
  TEX_obj* o = load_texture_obj(mode, flags, tex_load_now, path);
  return o ? o->slot : 0;
}

// Grows the table to the slot, then repoints the object already there or creates one; loading runs
// after unlocking, and a failed load gives 0.
int tman_class::load_texture_idx(tex_fail_mode mode, int slot, int flags, tex_load_time,
                                 const std::string& path) {
  if (path.empty()) return 0;
  UTL_critical_section_lock(&lock);
  if (slots.size() < (size_t)slot + 1) slots.resize((size_t)slot + 1, nullptr);
  TEX_obj* o = slots[slot];
  if (o)
    o->change_path(path, mode);
  else
    o = slots[slot] = new TEX_obj(slot, slot == tex_blank_name ? tex_blank_name : 0, path, flags, mode);
  UTL_critical_section_unlock(&lock);
  return o->load() ? slot : 0;
}

// An existing object gets its new pixels after the lock is released.
int tman_class::load_texture_mem_idx(int slot, int flags, unsigned char* pixels, int width,
                                     int height, const std::string& name) {
  UTL_critical_section_lock(&lock);
  if (slots.size() < (size_t)slot + 1) slots.resize((size_t)slot + 1, nullptr);
  TEX_obj* o = slots[slot];
  bool fresh = !o;
  if (fresh)
    o = slots[slot] = new TEX_obj(slot, slot == tex_blank_name ? tex_blank_name : 0, flags, pixels,
                                  width, height, name);
  UTL_critical_section_unlock(&lock);
  if (!fresh) o->change_mem(pixels, width, height, name);
  return o->load() ? slot : 0;
}

// A path already mapped to a live slot retains that object and returns it; otherwise a new
// automatic slot is mapped and loaded after unlocking. The object is returned whether or not its
// load succeeds.
TEX_obj* tman_class::load_texture_obj(tex_fail_mode mode, int flags, tex_load_time,
                                      const std::string& path) {
  if (path.empty()) return nullptr;
  std::string key = tman_normalise_path(path);
  UTL_critical_section_lock(&lock);
  auto it = path_map.find(key);
  if (it != path_map.end()) {
    TEX_obj* o = lookup(it->second);
    // A mapping whose slot is empty falls through and is overwritten with a new slot.
    if (o) {
      o->retain();
      UTL_critical_section_unlock(&lock);
      return o;
    }
  }
  int s = free_auto_slot();
  path_map[key] = s;
  TEX_obj* o = slots[s] = new TEX_obj(s, 0, key, flags, mode);
  UTL_critical_section_unlock(&lock);
  o->load();
  return o;
}

// No path_map entry is made, so each call takes a new automatic slot.
TEX_obj* tman_class::load_texture_mem_obj(int flags, unsigned char* pixels, int width, int height,
                                          const std::string& name) {
  UTL_critical_section_lock(&lock);
  int s = free_auto_slot();
  TEX_obj* o = slots[s] = new TEX_obj(s, 0, flags, pixels, width, height, name);
  UTL_critical_section_unlock(&lock);
  o->load();
  return o;
}

// The object is looked up under the lock and bound after it is released.
void tman_class::bind_ref(int slot, int unit, int env_mode) {
  UTL_critical_section_lock(&lock);
  TEX_obj* o = lookup(slot);
  UTL_critical_section_unlock(&lock);
  if (!o) {
    MACIBM_alert(0, "Null texture - how?", "", fmt("ref=%6.0f", slot), "", t_crash);
    return;
  }
  o->bind(unit, env_mode);
}

// Only slots below tman_first_auto_slot are unloaded here; automatic ones are removed by
// purge_unused_texes.
void tman_class::unload_texture(int slot) {
  if (slot >= tman_first_auto_slot) {
    MACIBM_alert(0, "Error: dynamic textures should be released, not unloaded.", get_path(slot),
                 fmt("%f", slot), "", t_crash);
    return;
  }
  UTL_critical_section_lock(&lock);
  TEX_obj* o = lookup(slot);
  UTL_critical_section_unlock(&lock);
  if (!o) return;
  UTL_critical_section_lock(&lock);
  o->nuke_all_refs();
  slots[slot] = nullptr;
  UTL_critical_section_unlock(&lock);
  delete o;
}

// Removes the map entry and the slot only where they still point to this object, so a slot or path
// already reused is left alone.
void tman_class::unregister_one_texture(TEX_obj* obj) {
  if (tman_is_dead) return;
  UTL_critical_section_lock(&lock);
  auto it = path_map.find(obj->path);
  if (it != path_map.end() && it->second == obj->slot) path_map.erase(it);
  if (obj->slot >= 0 && (size_t)obj->slot < slots.size() && slots[obj->slot] == obj)
    slots[obj->slot] = nullptr;
  UTL_critical_section_unlock(&lock);
}

// Ref-less automatic objects are unmapped and collected under the lock, then deleted after it is
// released.
void tman_class::purge_unused_texes() {
  TEX_obj::delete_some_texes();
  std::vector<TEX_obj*> dead;
  UTL_critical_section_lock(&lock);
  for (size_t s = tman_first_auto_slot; s < slots.size(); ++s) {
    TEX_obj* o = slots[s];
    if (!o || o->has_refs()) continue;
    auto it = path_map.find(o->path);
    if (it != path_map.end() && it->second == (int)s) path_map.erase(it);
    dead.push_back(o);
    slots[s] = nullptr;
  }
  UTL_critical_section_unlock(&lock);
  for (TEX_obj* o : dead) delete o;
}

// Starts from the window's pixels times depth over 8 (1920 by 1080 at 32 bits is 8,294,400 bytes),
// adds each texture's vram in 64 bits and caps the sum at the int maximum.
int tman_class::tot_vram() {
  UTL_critical_section_lock(&lock);
  int64_t total = (int64_t)wins.pix_dx * wins.pix_dy * wins.desk_depth / 8;
  for (TEX_obj* o : slots)
    if (o) total += o->vram;
  UTL_critical_section_unlock(&lock);
  return total > 0x7fffffff ? 0x7fffffff : (int)total;
}

// Fills the scratch buffer as a 2 by 2 image and loads it into tex_blank_name through the scratch
// path; a nonzero slot goes to load_texture_mem_idx. The result is cached as blank.
void tman_class::TEX_init() {
  TEX_obj::init_texes();
  memset(scratch_array, 0x82, 12);
  scratch_dx = scratch_dy = 2;
  load_texture(tex_fail_silent, tex_blank_name, 0x201, tex_load_now, "scratch_array-blank_gray");
  UTL_critical_section_lock(&lock);
  blank = lookup(tex_blank_name);
  UTL_critical_section_unlock(&lock);
}

// Each accessor looks the slot up under the lock and reads the object after unlocking; a missing
// slot gives the empty value.
#define TMAN_ACCESSOR(type, name, empty, expr) \
  type tman_class::name(int slot) {             \
    UTL_critical_section_lock(&lock);           \
    TEX_obj* o = lookup(slot);                  \
    UTL_critical_section_unlock(&lock);         \
    if (!o) return empty;                       \
    return expr;                                \
  }

// tex_err is a load that finished with no video memory counted.
TMAN_ACCESSOR(bool, tex_exists, false, true)
TMAN_ACCESSOR(bool, tex_loaded, false, o->loaded.load() == 1)
TMAN_ACCESSOR(bool, tex_err, false, o->loaded.load() == 1 && o->vram == 0)
TMAN_ACCESSOR(bool, has_alpha, false,
              o->gl_format == GL_ALPHA || o->gl_format == GL_RGBA ||
                  o->gl_format == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT ||
                  o->gl_format == GL_COMPRESSED_RGBA_S3TC_DXT3_EXT ||
                  o->gl_format == GL_COMPRESSED_RGBA_S3TC_DXT5_EXT)
TMAN_ACCESSOR(unsigned int, tex_mode, 0u, o->gl_format)
TMAN_ACCESSOR(int, tex_vram, 0, o->vram)
TMAN_ACCESSOR(float, tex_dx_tot, 0.0f, (float)o->dx_tot)
TMAN_ACCESSOR(float, tex_dy_tot, 0.0f, (float)o->dy_tot)
TMAN_ACCESSOR(float, tex_dx_vis, 0.0f, (float)o->dx_vis)
TMAN_ACCESSOR(float, tex_dy_vis, 0.0f, (float)o->dy_vis)
TMAN_ACCESSOR(std::string, get_path, std::string(), o->path)
TMAN_ACCESSOR(TEX_obj*, get_known_obj, nullptr, o)
TMAN_ACCESSOR(TEX_obj*, fetch_ref, nullptr, o)

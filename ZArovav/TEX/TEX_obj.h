#pragma once
// One texture: where its pixels come from (a file path or a block of memory), how it is stored
// (the flag word), what a failed load reports (the fail mode), and once loaded its GL name,
// sizes, format and video-memory cost. Objects are reference counted and belong to the texture
// manager's slot table (tman.h). GL names are deleted only on the main thread.
#include <atomic>
#include <string>

#include "UTL_thread.h"
#include "UTL_message_queue.h"
#include "UTL_threadpool.h"
#include "hl_thread.h"

// What a failed load reports: nothing; the scenery, aircraft or installer failure flag (and a
// log line); or a quit alert naming the file.
enum tex_fail_mode {
  tex_fail_silent = 0,
  tex_fail_scenery = 1,
  tex_fail_plane = 2,
  tex_fail_installer = 3,
  tex_fail_quit = 4
};
// When a load is wanted; the manager validates it, and every load happens at once.
enum tex_load_time { tex_load_later = 0, tex_load_soon = 1, tex_load_now = 2 };

// Flag word bits (the low four bits are the format code).
enum tex_flag_bits {
  tex_fmt_mask = 0x0F,
  tex_3d = 0x10,
  tex_mipmap = 0x20,
  tex_nearest = 0x40,
  tex_no_dds_pref = 0x200,
  tex_clamp_st = 0x400,
  tex_clamp_s = 0x800,
  tex_float = 0x1000,
  tex_sized8 = 0x2000,
  tex_npot_quiet1 = 0x4000,
  tex_npot_quiet2 = 0x8000,
  tex_res_double = 0x10000,
  tex_res_half = 0x20000,
  tex_res_ignore = 0x40000,
  tex_no_png_gamma = 0x80000,
  tex_gradient = 0x100000,
  tex_flags_all = 0x1FFFFF
};

class TEX_obj;

// A hook that may rewrite the path and the wanted scale before a file load.
class TEX_evaluator {
 public:
  virtual ~TEX_evaluator() {}
  virtual void evaluate(std::string& path, float& scale) = 0;
  TEX_obj* owner = nullptr;
};

class TEX_obj : public UTL_pool_task {
 public:
  // A file texture: nothing loaded yet, one reference (the creator's).
  TEX_obj(int slot, int gl_name, const std::string& path, int flags, tex_fail_mode mode);
  // A memory texture of width x height pixels; a flag word of 0 with a size that is not a
  // power of two is a quit alert. The object takes the pixels (freed after the upload) unless
  // they are the scratch buffer.
  TEX_obj(int slot, int gl_name, int flags, unsigned char* pixels, int width, int height,
          const std::string& name);
  ~TEX_obj() override;
  TEX_obj(const TEX_obj&) = delete;
  TEX_obj& operator=(const TEX_obj&) = delete;

  // Reads and uploads. 1 on success; 0 on failure, after which the object binds the blank
  // texture and reports by its fail mode. Main thread in this program (GL context current).
  int load();
  // Resolution scaling: sets dx_vis and dy_vis and returns the scale.
  float get_scale(float wanted, int width, int height);
  // Binds the texture, or the blank texture (name 934) while it is not usable. Main thread.
  void bind(int unit, int env_mode);
  // One more reference (atomic); a count that does not turn positive is a crash alert. Any thread.
  void retain();
  // One reference less; returns the new count (the object stays in its slot at 0). Any thread.
  int release_suspend();
  // One reference less; at 0 the object leaves the manager's tables and deletes itself.
  void release_kill();
  bool has_refs() const { return ref_count.load() != 0; }
  // Called by the manager's unload_texture; nothing to do.
  void nuke_all_refs() {}
  // The next load reads new_path (the flag word stays). Main thread.
  void change_path(const std::string& new_path, tex_fail_mode mode);
  // The next load uploads these pixels (fail mode 4). Main thread.
  void change_mem(unsigned char* pixels, int width, int height, const std::string& name);
  // Takes ownership of ev and destroys the evaluator it replaces. Any thread.
  void replace_evaluator(TEX_evaluator* ev);
  // Queues one load on the pool (once while queued), holding a reference for it.
  void queue_load(UTL_threadpool* pool);
  // The pool's entry: load, then drop the pool's reference. Returns 0: the pool keeps the object.
  int do_it(int worker) override;
  const char* get_debug_name() override { return path.c_str(); }

  // Objects alive / objects whose load has finished. Any thread.
  static int total_texes();
  static int loaded_texes();
  // Creates the queue of GL names to delete (start-up) / deletes them all and the queue. Main thread.
  static void init_texes();
  static void kill_texes();
  // Deletes the GL names queued by loads off the main thread. Main thread, once a frame.
  static void delete_some_texes();

  std::string path;
  int from_file;
  unsigned char* mem_pixels;
  int slot;
  std::atomic<unsigned int> gl_name;
  int dx_vis = 0, dy_vis = 0;
  int dx_tot = 0, dy_tot = 0;
  int vram = 0;
  unsigned int gl_format;
  int flags;
  tex_fail_mode fail_mode;
  unsigned int target;
  std::atomic<int> loaded{0};
  std::atomic<int> queued{0};
  std::atomic<int> ref_count{1};
  std::atomic<TEX_evaluator*> evaluator{nullptr};

 private:
  int fail();
  void check_mem_size(int width, int height);
};

// The GL name of the blank texture, which is also its slot.
const int tex_blank_name = 934;

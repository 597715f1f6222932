#pragma once
// Cross-cutting state of the framework: the log, the file-writer stream, the application and
// disc folders, the quit flag, the per-frame keyboard words, the main-window input record `mnw`,
// the render record `ren`, the installer settings record `stg`, the string record `stls`, the
// image scratch area and the trigonometry tables. All of it belongs to the main thread, except
// the log `xer`, which worker threads write too (it locks each whole line).
#include <cstdint>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "hl_consts.h"
#include "UTL_log.h"

// Layout positions that the sub-window panel call fills in through pointers.
extern float wx, wy, wx1, wy1, wx2, wy2, wx3, wy3, wx4, wy4, wx5, wy5;

// Image scratch area: 16 MB staging space, 16-byte aligned by start-up.
const size_t scratch_size = 16u * 1024u * 1024u;
extern int scratch_dx, scratch_dy;
extern unsigned char* scratch_array;
// Points scratch_array at the first 16-byte-aligned address of the scratch storage.
void scratch_init();

extern int app_done;
extern int ogl_inited;
extern int ot_inited;
extern float lookup_sin[361], lookup_cos[361];
extern float randrat[100000];

extern std::string app_path;  // application folder with '/'; emptied during start-up
extern std::string dvd_path;  // mount point of the installation disc with '/', or empty

extern std::ofstream ouf;     // the framework file writer's stream
extern UTL_log_stream xer;    // the log
extern std::ofstream cyc, dat;  // never opened

extern int return_hit, escape_hit, delete_hit;
extern int plot_init_lights;

class stls_class {
 public:
  stls_class();
  std::string str1, str2, str3, str4;  // free texts stored as "_message_1" to "_message_4"
  std::string str5;                    // title of the current sub-window, translated
  std::string str6;                    // default airport code
  std::string str7, str8;
  int int1 = 0;
  std::string str9, str10, str11, str12;
};
extern stls_class stls;

struct mnw_struct {
  float mouse_x, mouse_y;
  float menu_click_x, menu_click_y;
  int mouse_down_now;
  int mouse_dbl_click;
  int mouse_up_now;
  int mouse_held;
  int mouse_held_long;
  int wheel_steps;
  int key_hit_now;
  float mouse_active_time;
  float mouse_down_time;
  // The X server's time of the press this frame saw (milliseconds, wrapping at 32 bits); 0 for
  // a press that came from anywhere else. The clock reads it to tell a double-click by when the
  // presses happened, not by when the frames that saw them ran.
  unsigned long mouse_press_stamp;
  int lang;  // 0 English, 1 French, 2 German, 3 Russian, 4 Italian, 5 Spanish
  int cursor_kind;
  int keylist_up;
  int frame_profile;
  int prefs_found;
  // Words of the keyboard layer (not saved anywhere):
  int key_down;        // 1 between a passed-on key press and the next passed-on release
  int last_char;       // low seven bits of the last typed character; read by nothing
  int keys_suspended;  // non-zero: only Return and Enter reach the key bindings; set by nothing
};
extern mnw_struct mnw;

struct ren_struct {
  float global_alpha;
  float global_alpha_2;  // set to 1.0 and never read
};
extern ren_struct ren;

// What stg.dir_state holds: where the directory file stands. The member stays an int, as every
// member of stg is 32 bits wide.
enum dir_state_t {
  dir_none = 0,        // no directory file yet
  dir_downloaded = 1,  // downloaded and unpacked, not read yet
  dir_refused = 2,     // its header was refused; the model is empty
  dir_read = 3,        // read into sim_info
};

// Installer settings and directory state; every member is 32 bits wide.
struct stg_struct {
  int dir_state;     // a dir_state_t
  int target_os;     // 0 ALL, 1 APL, 2 IBM, 3 LIN
  int log_actions;
  int exit_reason;
  int extract_failed;
  int server_index;
  int want_tile[36][18];  // [longitude band from -180][latitude band from -90]
  int have_tile[36][18];
  int file_action;   // 0 delete, 1 download+install, 2 installed, 3 not needed
  float file_progress;
  int stream_count;
  int get_beta;
  float size_sum_1;
  float size_sum_2;
  int num_to_install;
  int num_to_delete;
  int has_global;
  int has_sim;
};
extern stg_struct stg;

// Objects that nothing in the installer touches after construction.
extern int is_demo;
extern uint32_t magv;  // 0 at start, set to 0 again at exit
struct plg_struct { int unused[16]; };
extern plg_struct plg;
extern std::vector<int> vec_loa, vec_hia, vec_fix, vec_nav;
extern std::vector<int> loa_lcl_to_wrl, hia_lcl_to_wrl, fix_lcl_to_wrl, vor_lcl_to_wrl,
    ndb_lcl_to_wrl;
extern std::unordered_map<long, long> nav_freq_hash;
extern std::unordered_map<int, int> nav_geo_hash, fix_geo_hash;

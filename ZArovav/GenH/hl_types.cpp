#include "hl_types.h"

#include <cstring>

float wx, wy, wx1, wy1, wx2, wy2, wx3, wy3, wx4, wy4, wx5, wy5;

int scratch_dx, scratch_dy;
alignas(16) static unsigned char scratch_array_storage[scratch_size + 15];
unsigned char* scratch_array;

void scratch_init() {
  uintptr_t p = reinterpret_cast<uintptr_t>(scratch_array_storage);
  scratch_array = reinterpret_cast<unsigned char*>((p + 15) & ~uintptr_t(15));
}

int app_done, ogl_inited, ot_inited;
float lookup_sin[361], lookup_cos[361];
float randrat[100000];
int return_hit, escape_hit, delete_hit;
int plot_init_lights;

// Construction order inside this unit: app_path, dvd_path, ouf, xer, cyc, dat, stls, mnw, ren,
// stg, magv, plg, the vectors, the hash maps.
std::string app_path;
std::string dvd_path;
std::ofstream ouf;
UTL_log_stream xer;
std::ofstream cyc, dat;

stls_class::stls_class() : str6(apt_path_def) {}
stls_class stls;

static mnw_struct make_mnw() {
  mnw_struct m;
  std::memset(&m, 0, sizeof m);
  m.keylist_up = 1;
  return m;
}
mnw_struct mnw = make_mnw();

static ren_struct make_ren() {
  ren_struct r;
  std::memset(&r, 0, sizeof r);
  r.global_alpha = 1.0f;
  r.global_alpha_2 = 1.0f;
  return r;
}
ren_struct ren = make_ren();

stg_struct stg;  // zero storage

int is_demo;
uint32_t magv;
namespace {
// Clears magv when the unit's objects are destroyed at exit.
struct magv_reset {
  ~magv_reset() { magv = 0; }
} magv_at_exit;
}  // namespace
plg_struct plg;
std::vector<int> vec_loa, vec_hia, vec_fix, vec_nav;
std::vector<int> loa_lcl_to_wrl, hia_lcl_to_wrl, fix_lcl_to_wrl, vor_lcl_to_wrl, ndb_lcl_to_wrl;
std::unordered_map<long, long> nav_freq_hash;
std::unordered_map<int, int> nav_geo_hash, fix_geo_hash;

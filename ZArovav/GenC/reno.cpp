#include "reno.h"

reno_class reno;  // zero-filled at load (static storage, no constructor)

void reno_class::reno_init() { use_compressed_tex = 1; }

void reno_class::reno_wind() {}

#pragma once
// Size checks shared by the image readers: every size from a file is checked in 64 bits before
// a byte is written, and a picture bound for the shared scratch buffer must fit it.
#include <cstdint>

#include "hl_types.h"

// Largest side any reader accepts; far above the 2048 a texture may have, far below overflow.
const int tex_max_side = 1 << 15;
// Largest buffer a reader allocates for itself.
const int64_t tex_max_alloc = (int64_t)1 << 30;

// Bytes available at dst: the scratch buffer's size when dst is the scratch buffer, -1 (the
// caller vouches for it) for any other caller buffer.
inline int64_t TEX_dest_capacity(const unsigned char* dst) {
  return (dst && dst == scratch_array) ? (int64_t)scratch_size : -1;
}

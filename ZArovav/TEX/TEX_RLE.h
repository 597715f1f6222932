#pragma once
// The framework's run-length format for 32-bit pictures held in memory. A stream is signed
// 32-bit words: n > 0 a literal run of n pixel words, n < 0 one pixel repeated -n times, 0 the
// end of the stored pixels. Rows are stored as whole chunks and no run crosses a chunk, so a
// chunk-aligned rectangle is reached by skipping whole runs. The stream carries no geometry:
// callers pass it. Nothing here allocates except the packer; any thread.
#include "TEX_utils.h"

// Packs desc's rows (4-byte pixels; desc.format is not examined) into rows of
// (target_width / chunk) chunks. out: a malloc'd buffer holding exactly the stream; the caller
// frees it. When desc has fewer rows than target_height one 0 word closes the stream.
void TEX_pack_image_rle(const TEX_image_desc& desc, const unsigned char* pixels, int target_width,
                        int target_height, int chunk, unsigned char*& out);
// Copies a width x rows rectangle (skip stored pixels in, gap pixels between rows) into dst,
// width x 4 bytes a row. Past the end word every pixel is transparent black.
void TEX_unpack_image_rle(const unsigned char* rle, int skip, int gap, int width, int rows,
                          unsigned char* dst);
// Blends the rectangle over dst by the stream's alpha and level (256 = full).
void TEX_unpack_composite_rle(const unsigned char* rle, int skip, int gap, int width, int rows,
                              unsigned char* dst, int level);
// Writes stream A's pixels scaled per channel by factors from stream B through the 4 x 5 matrix
// m0..m4 (four ints each, 1/256 units).
void TEX_unpack_multi_mix_rle(const unsigned char* rle_a, const unsigned char* rle_b, int skip,
                              int gap, int width, int rows, unsigned char* dst, int* m0, int* m1,
                              int* m2, int* m3, int* m4);
// Interleaves four byte planes into RGBA pixels; a null plane gives 0 bytes.
void TEX_pack_rgba(const unsigned char* r, const unsigned char* g, const unsigned char* b,
                   const unsigned char* a, int count, unsigned char* out);

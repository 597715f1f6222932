#pragma once
// DDS files (S3TC DXT1/DXT3/DXT5 with their mip chains) and the in-block flips that turn their
// top-down blocks into the framework's bottom-up order. The readers work on a mapped view and
// copy nothing; the writer compresses through libsquish.
#include <cstdint>
#include <string>

#include "TEX_utils.h"

class xmap_class;

#pragma pack(push, 1)
struct DXTColBlock {
  uint16_t col0;
  uint16_t col1;
  uint8_t row[4];  // one byte per texel row from the top, leftmost texel in the low bits
};
struct DXT5AlphaBlock {
  uint8_t alpha0;
  uint8_t alpha1;
  uint8_t idx[6];  // four rows of 12 bits, top row in the lowest bits
};
struct DXT3Block {
  uint16_t alpha_row[4];
  DXTColBlock col;
};
struct DXT5Block {
  DXT5AlphaBlock alpha;
  DXTColBlock col;
};
#pragma pack(pop)

// 1 when the view holds a DDS file we accept: desc filled, data points into the view (valid
// while the view lives). 0 for anything else, including a file too short for the data its
// header announces. Any thread.
int TEX_load_dds(const std::string& path, xmap_class& view, unsigned char*& data,
                 TEX_image_desc& desc);
// Writes GL_RGB as DXT1 or GL_RGBA as DXT5 with a full mip chain. 1 written, 0 not; any other
// format is a crash alert.
int TEX_save_dds(const std::string& path, const unsigned char* pixels, const TEX_image_desc& desc);

// Flip a row of blocks inside (texel rows reversed), gamma-correcting the colours when the
// palette's gammas differ. dxtc1 returns the flag, set once a block shows a transparent texel.
int nv_flip_blocks_dxtc1(DXTColBlock* blocks, int count, int transparent_seen);
int nv_flip_blocks_dxtc3(DXT3Block* blocks, int count, int unused);
int nv_flip_blocks_dxtc5(DXT5Block* blocks, int count, int unused);
void nv_flip_dxt5_alpha(DXT5AlphaBlock* block);
// Corrects the end colours with the palette's gamma table, keeping the block's meaning.
// always_four_colour: a DXT3/DXT5 colour block, which the card reads as four colours whatever
// the order of its end colours.
void nv_gamma_correct(DXTColBlock* block, bool always_four_colour = false);
// One step up (down) in RGB565 order green, blue, red; 0 when there is no step to take.
int IncColor565(uint16_t& c);
int DecColor565(uint16_t& c);

// Flips only the first `rows` texel rows of each block (a level less than 4 pixels high, or the
// unpaired middle block row of a level), gamma-correcting as the full flips do.
int TEX_flip_blocks_partial(unsigned int format, unsigned char* blocks, int count, int rows,
                            int transparent_seen);

#pragma once
// Uncompressed 24-bit Windows bitmaps read from a mapped view into the framework's bottom-up
// rows. Magenta (255, 0, 255) is the transparency key of an RGBA result.
#include <string>

#include "TEX_utils.h"

class xmap_class;

// 1 when the picture was read; 0 for an empty view, a width or height below 1, or a picture
// too large for its destination. A wrong wanted format, depth or compression is a quit alert.
// pixels: destination, or null to have one allocated with malloc (the caller frees it).
int TEX_load_bmp(const std::string& path, xmap_class& view, unsigned char*& pixels,
                 unsigned int want_format, int row_len, int pow2, TEX_image_desc& desc);

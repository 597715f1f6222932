#pragma once
// PNG files through libpng: decoded from a mapped view into bottom-up 8-bit rows (optionally
// padded to powers of two and gamma-corrected for the screen), and written from such rows.
#include <string>

#include "TEX_utils.h"

class xmap_class;

// Decodes the PNG at the view's cursor. pixels: the destination, or null to have one allocated
// with malloc (the caller frees it). 1 when decoded, 0 for an empty view or a file libpng
// refuses (after the notice "PNG error!"). A picture that does not fit the 16 MB scratch buffer
// when that is the destination is refused the same way. Any thread; this program uses the main.
int TEX_load_png(const std::string& path, xmap_class& view, unsigned char*& pixels,
                 unsigned int want_format, int row_len, int pow2, png_alpha_mode alpha_mode,
                 int gamma, TEX_image_desc& desc);
// Writes GL_RGB, GL_RGBA or GL_ALPHA rows (bottom-up) as a PNG. 1 written, 0 not.
int TEX_save_png(const std::string& path, const TEX_image_desc& desc, const unsigned char* pixels);
// The scratch buffer as a width x height image of 4 (RGBA) or else 3 channels.
int write_png_to_disk(std::string path, int width, int height, int channels);

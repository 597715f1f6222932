#pragma once
// The image descriptor that travels with every pixel buffer, its size rule, and the pixel
// operations done on the CPU before a picture becomes a texture. Pixels are unsigned bytes,
// rows bottom-up, `width` x bytes per pixel + `row_pad` bytes apart (see TEX_image_desc).
// Every function here works only on its arguments and may run on any thread, except
// TEX_make_alpha_mask (main thread, needs the GL context).
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <string>

struct TEX_image_desc {
  unsigned int format;  // GL pixel format: GL_RGB, GL_RGBA, GL_ALPHA, GL_BGR(A), DXT 0x83F0..0x83F3, ...
  int width;            // top image, pixels
  int height;
  int row_pad;          // bytes after every row (not for depth and compressed formats)
  int has_mips;         // the buffer continues with every smaller level down to 1x1
};

// How the PNG reader treats the file's alpha: keep the wanted format, follow the file's alpha,
// or choose the format from the file alone.
enum png_alpha_mode { png_alpha_keep = 0, png_alpha_follow = 1, png_alpha_from_file = 2 };

// Bytes a buffer so described occupies (mip chain included when has_mips); 0 for a format
// outside the table. Computed in 64 bits; the int form answers INT32_MAX beyond that range.
int64_t TEX_bytes_needed_for_image64(const TEX_image_desc& desc);
int TEX_bytes_needed_for_image(const TEX_image_desc& desc);

// Smallest power of two not below v (1 for v <= 1).
int TEX_next_pow2(int v);

// Flips every level (the chain when has_mips) in place, bottom-up <-> top-down. Uncompressed
// formats move whole rows; DXT formats move block rows and flip inside the blocks (gamma-
// correcting block colours when the palette asks). Returns non-zero when a DXT1 block has a
// transparent texel. Any other format: crash alert "Illegal format!".
int TEX_flip_y(const TEX_image_desc& desc, unsigned char* pixels);
// Box filter in place by integer factors (1 or more); width and height become the new size.
void TEX_downscale(TEX_image_desc& desc, unsigned char* pixels, int fx, int fy);
// RGBA: fully transparent pixels take the mean colour of their visible 5x5 neighbours.
void TEX_clean_edge(const TEX_image_desc& desc, unsigned char* pixels);
// Height map (third channel) to slope map (first two channels), in place.
void TEX_make_gradient(unsigned char* pixels, const TEX_image_desc& desc, float scale);
void TEX_make_gradient(float* values, const TEX_image_desc& desc, float scale);
// RGBA: pixels with alpha 0 become black.
void TEX_zap_alpha(const TEX_image_desc& desc, unsigned char* pixels);
// RGBA: pixels within the tolerance (sum of channel distances below it) of key get alpha 0.
void TEX_chroma_key(const TEX_image_desc& desc, unsigned char* pixels, const unsigned char key[3],
                    int tolerance);
// Copies src into dst at pixel (x, y); the caller keeps it inside dst.
void TEX_copy(const TEX_image_desc& src_desc, const TEX_image_desc& dst_desc,
              const unsigned char* src, unsigned char* dst, int x, int y);
// Draws src scaled bilinearly into the rectangle (left, bottom)-(right, top) of dst.
void TEX_composite(const TEX_image_desc& src_desc, const TEX_image_desc& dst_desc,
                   const unsigned char* src, unsigned char* dst, float left, float bottom,
                   float right, float top);

// Reads a picture by its content ("BM" or the PNG signature) into pixels (allocated with malloc
// when null; the caller frees it). 1 when read, 0 when not. Alerts of the readers are theirs.
int TEX_load_any(const std::string& path, unsigned char*& pixels, unsigned int want_format,
                 int row_len, png_alpha_mode alpha_mode, int gamma, TEX_image_desc& desc);
// Tries path with its three-letter extension replaced by ".png", then ".bmp".
int TEX_load_any_ext(const std::string& path, unsigned char*& pixels, unsigned int want_format,
                     int row_len, png_alpha_mode alpha_mode, int gamma, TEX_image_desc& desc);

// Turns a loaded texture into a black mask whose alpha is 255 - red, optionally blurred 3x3,
// written back into the same GL texture. Main thread; works in the scratch buffer.
void TEX_make_alpha_mask(int slot, int blur);

/*
 * Reads PNG data from a mapped view with libpng into 8-bit rows stored bottom-up, and writes such
 * rows back out as a PNG file. Both directions send libpng's errors through my_error, which shows
 * a notice and long-jumps to the setjmp point set in the calling function, so every failure after
 * that point unwinds there and returns 0. Reading pulls bytes through my_readbuf from the view's
 * cursor, which advances as data is consumed. The transforms set before png_read_update_info
 * decide the channel layout, so all of them must be set before that call.
 */
#include "TEX_png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TEX_limits.h"
#include "colr_standin.h"
#include "hl_alert.h"
#include "hl_types.h"
#include "xmap_standin.h"

namespace {
// What the libpng callbacks need: the view being read (or null when writing) and the path for
// messages. libpng's I/O and error pointers both point here.
struct png_io_t {
  // Holds the cursor and end that my_readbuf consumes; null for writes, which go through a FILE
  // instead.
  xmap_class* view;
  const std::string* path;
};
}  // namespace

// libpng needs its error handler not to return: png_longjmp jumps to the setjmp in TEX_load_png or
// TEX_save_png, which frees what was allocated and returns 0.
static void my_error(png_structp png, png_const_charp msg) {
  png_io_t* io = (png_io_t*)png_get_error_ptr(png);
  MACIBM_alert(0, "PNG error!", msg ? msg : "", io && io->path ? *io->path : "", "", t_notice);
  png_longjmp(png, 1);
}

// Warnings only go to the log, and decoding continues.
static void my_warning(png_structp png, png_const_charp msg) {
  png_io_t* io = (png_io_t*)png_get_error_ptr(png);
  xer << "PNG warning! " << (msg ? msg : "") << ", " << (io && io->path ? *io->path : "") << "\n";
}

static png_voidp my_malloc(png_structp, png_alloc_size_t n) { return malloc(n); }
static void my_free(png_structp, png_voidp p) { free(p); }

// Refuses a read that would pass the view's end rather than copying short data; png_error does not
// return, so the return after it is not reached.
static void my_readbuf(png_structp png, png_bytep out, png_size_t len) {
  png_io_t* io = (png_io_t*)png_get_io_ptr(png);
  xmap_class* v = io->view;
  if (!v->cursor || (size_t)(v->end - v->cursor) < len) {
    png_error(png, "PNG Read Error, overran end of buffer!");
    return;
  }
  memcpy(out, v->cursor, len);
  v->cursor += len;
}

int TEX_load_png(const std::string& path, xmap_class& view, unsigned char*& pixels,
                 unsigned int want_format, int row_len, int pow2, png_alpha_mode alpha_mode,
                 int gamma, TEX_image_desc& desc) {
  png_io_t io = {&view, &path};
  png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &io, my_error, my_warning,
                                             nullptr, my_malloc, my_free);
  if (!png) {
    MACIBM_alert(0, "PING-FILE ERROR!", "!png_ptr", path, "", t_crash);
    return 0;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    MACIBM_alert(0, "PING-FILE ERROR!", "!info_ptr", path, "", t_crash);
    return 0;
  }
  // Too short to hold the 8-byte signature: returns 0 with no alert, unlike the other early exits.
  if (!view.cursor || view.end - view.begin <= 8 || view.end - view.cursor < 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    return 0;
  }
  if (png_sig_cmp((png_const_bytep)view.cursor, 0, 8) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    MACIBM_alert(0, "PING-FILE ERROR!", "is_png=!png_sig_cmp(png_io_buf,0,8)", path, "", t_crash);
    return 0;
  }
  png_set_interlace_handling(png);
  // Released at the recovery point as well as on success.
  png_bytep* volatile rows = nullptr;
  unsigned char* volatile own_buffer = nullptr;
  // Recovery point for every png_error and my_readbuf overrun below; rows and own_buffer are
  // volatile because they change after setjmp and are read here after the longjmp.
  if (setjmp(png_jmpbuf(png))) {
    free(rows);
    // A buffer the reader allocated is not handed out after a failure.
    if (own_buffer) {
      free(own_buffer);
      pixels = nullptr;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return 0;
  }
  png_set_read_fn(png, &io, my_readbuf);
  // The signature was checked directly on the view, so libpng is told 8 bytes are already consumed
  // and the cursor skips them before the chunks are read.
  png_set_sig_bytes(png, 8);
  view.cursor += 8;
  png_read_info(png, info);

  png_uint_32 width = 0, height = 0;
  int bit_depth = 0, color_type = 0;
  png_get_IHDR(png, info, &width, &height, &bit_depth, &color_type, nullptr, nullptr, nullptr);
  // libpng already refuses zero sizes; the upper limit keeps every size sum below in range.
  if (width > (png_uint_32)tex_max_side || height > (png_uint_32)tex_max_side)
    png_error(png, "image too large");

  unsigned int format = want_format;
  desc.format = format;
  desc.width = (int)width;
  desc.height = (int)height;
  desc.has_mips = 0;
  desc.row_pad = 0;

  // With gamma set, the file's own gAMA value is used as the file gamma; without that chunk,
  // 1/colr.file_gamma is assumed.
  if (gamma) {
    double file_g = 0;
    if (png_get_gAMA(png, info, &file_g))
      png_set_gamma(png, colr.screen_gamma, file_g);
    else
      png_set_gamma(png, colr.screen_gamma, 1.0 / colr.file_gamma);
  }
  bool has_trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  // These bring every input to 8 bits per channel: palettes to RGB, 1-, 2- and 4-bit grey to
  // 8-bit, tRNS to an alpha channel, and 16-bit samples cut to 8.
  if (color_type == PNG_COLOR_TYPE_PALETTE && bit_depth <= 8) png_set_palette_to_rgb(png);
  if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (has_trns) png_set_tRNS_to_alpha(png);
  if (bit_depth == 16) png_set_strip_16(png);
  if (bit_depth < 8) png_set_packing(png);

  bool file_alpha = (color_type & PNG_COLOR_MASK_ALPHA) || has_trns;
  bool file_grey = !(color_type & PNG_COLOR_MASK_COLOR);
  // png_alpha_follow only toggles between GL_RGB and GL_RGBA to match whether the file has alpha;
  // png_alpha_from_file picks RGBA for any alpha, one GL_ALPHA channel for grey without alpha,
  // else RGB; any other mode keeps want_format.
  if (alpha_mode == png_alpha_follow) {
    if (format == GL_RGBA && !file_alpha) format = GL_RGB;
    else if (format == GL_RGB && file_alpha) format = GL_RGBA;
  } else if (alpha_mode == png_alpha_from_file) {
    format = file_alpha ? GL_RGBA : file_grey ? GL_ALPHA : GL_RGB;
  }
  desc.format = format;
  // The decoded channels are then shaped to the chosen format: an opaque 0xFF alpha added, alpha
  // dropped, colour folded to grey, or grey widened to RGB.
  if (format == GL_RGBA && !file_alpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  if (file_alpha && format != GL_RGBA) png_set_strip_alpha(png);
  if (format == GL_ALPHA && !file_grey) png_set_rgb_to_gray(png, PNG_ERROR_ACTION_NONE, -1, -1);
  if (format != GL_ALPHA && file_grey) png_set_gray_to_rgb(png);

  // A want_format other than these three ends here with a crash alert, before any buffer is
  // allocated.
  int bpp = format == GL_RGB ? 3 : format == GL_RGBA ? 4 : format == GL_ALPHA ? 1 : 0;
  if (!bpp) {
    png_destroy_read_struct(&png, &info, nullptr);
    MACIBM_alert(0, "Illegal bits per pixel", "", "", "", t_crash);
    return 0;
  }
  int64_t rows_total = height;
  // row_len is a row length in pixels: width 100 with row_len 128 in RGB pads each row by 84
  // bytes. pow2 overrides this padding.
  if (row_len != 0) {
    if (row_len < (int)width) png_error(png, "row length shorter than the image");
    desc.row_pad = (row_len - (int)width) * bpp;
  }
  // Example: a 300x200 RGBA image is laid out 512 pixels wide by 256 rows: row_pad (512-300)*4 =
  // 848, stride 2048, 524288 bytes in all.
  if (pow2) {
    desc.row_pad = (TEX_next_pow2((int)width) - (int)width) * bpp;
    rows_total = TEX_next_pow2((int)height);
  }
  int64_t stride = (int64_t)width * bpp + desc.row_pad;
  int64_t bytes = rows_total * stride;
  // A non-negative capacity bounds a caller-supplied destination; a buffer allocated here is
  // bounded by tex_max_alloc instead.
  int64_t cap = TEX_dest_capacity(pixels);
  if (cap >= 0 && bytes > cap) png_error(png, "image larger than the staging buffer");
  if (!pixels && bytes > tex_max_alloc) png_error(png, "image too large");

  png_read_update_info(png, info);
  // What libpng will write per row must be exactly the pixels we laid out.
  if ((int64_t)png_get_rowbytes(png, info) != (int64_t)width * bpp)
    png_error(png, "unexpected row size after transforms");
  rows = (png_bytep*)malloc(sizeof(png_bytep) * height);
  if (!rows) png_error(png, "out of memory");
  // own_buffer is set before pixels, so the recovery path can tell this buffer apart from the
  // caller's.
  if (!pixels) {
    own_buffer = (unsigned char*)malloc((size_t)bytes);
    if (!own_buffer) png_error(png, "out of memory");
    pixels = own_buffer;
  }
  // Only the padding columns and the rows beyond the image need clearing; libpng fills everything
  // else.
  if (pow2 && (desc.row_pad > 0 || rows_total > (int64_t)height)) memset(pixels, 0, (size_t)bytes);
  // Rows are stored bottom-up: file row 0, the top, goes to row height-1, so 200 rows padded to
  // 256 fill rows 0 to 199 and leave 200 to 255 zero.
  for (png_uint_32 i = 0; i < height; ++i) rows[i] = pixels + (size_t)(height - 1 - i) * (size_t)stride;
  png_read_image(png, rows);
  free(rows);
  rows = nullptr;
  png_destroy_read_struct(&png, &info, nullptr);
  return 1;
}

// Only 8-bit RGB, RGBA and grey (from GL_ALPHA) can be written; other formats raise a crash alert,
// and zero or negative sizes return 0 before any file is opened.
int TEX_save_png(const std::string& path, const TEX_image_desc& desc, const unsigned char* pixels) {
  int bpp, ctype;
  if (desc.format == GL_RGB) {
    bpp = 3;
    ctype = PNG_COLOR_TYPE_RGB;
  } else if (desc.format == GL_RGBA) {
    bpp = 4;
    ctype = PNG_COLOR_TYPE_RGB_ALPHA;
  } else if (desc.format == GL_ALPHA) {
    bpp = 1;
    ctype = PNG_COLOR_TYPE_GRAY;
  } else {
    MACIBM_alert(0, "Illegal pixel format for png-write.", path, "", "", t_crash);
    return 0;
  }
  if (desc.width < 1 || desc.height < 1) return 0;
  // Volatile because the setjmp recovery below closes it.
  FILE* volatile f = fopen(path.c_str(), "wb");
  if (!f) return 0;
  // No view when writing: png_init_io makes libpng write to f, and io only carries the path for
  // messages.
  png_io_t io = {nullptr, &path};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &io, my_error, my_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    if (png) png_destroy_write_struct(&png, nullptr);
    fclose(f);
    return 0;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    fclose(f);
    return 0;
  }
  png_init_io(png, f);
  // No row filtering and the highest zlib compression level; the other settings are zlib's usual
  // method, window and memory values.
  png_set_filter(png, 0, PNG_FILTER_NONE);
  png_set_compression_level(png, 9);
  png_set_compression_mem_level(png, 8);
  png_set_compression_strategy(png, 0);
  png_set_compression_window_bits(png, 15);
  png_set_compression_method(png, 8);
  png_set_compression_buffer_size(png, 8192);
  // The gAMA chunk records 1/colr.screen_gamma, the inverse of the screen gamma that loads with
  // gamma on correct for.
  png_set_gAMA(png, info, 1.0 / colr.screen_gamma);
  png_set_IHDR(png, info, desc.width, desc.height, 8, ctype, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  size_t stride = (size_t)desc.width * bpp + desc.row_pad;
  // Rows are held bottom-up, so the last stored row is written first; stride includes row_pad, so
  // padded buffers are read at the right offsets.
  for (int k = 0; k < desc.height; ++k)
    png_write_row(png, (png_const_bytep)(pixels + (size_t)(desc.height - 1 - k) * stride));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // fclose can report a write error still held in the stdio buffer, so a failing close counts as
  // not written.
  return fclose(f) == 0 ? 1 : 0;
}

// Any channel count other than 4 is written as RGB; the scratch buffer is read with no row padding
// and no mipmaps.
int write_png_to_disk(std::string path, int width, int height, int channels) {
  TEX_image_desc d = {channels == 4 ? (unsigned)GL_RGBA : (unsigned)GL_RGB, width, height, 0, 0};
  return TEX_save_png(path, d, scratch_array);
}

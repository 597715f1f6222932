// Choosing a reader for an image file: by content (TEX_load_any) or by trying extensions.
#include <png.h>

#include <cstring>

#include "TEX_bmp.h"
#include "TEX_png.h"
#include "TEX_utils.h"
#include "hl_alert.h"
#include "xmap_standin.h"

// Picks the reader from the file's leading bytes, not its name.
int TEX_load_any(const std::string& path, unsigned char*& pixels, unsigned int want_format,
                 int row_len, png_alpha_mode alpha_mode, int gamma, TEX_image_desc& desc) {
  xmap_class view(path, 0, 0);
  // png_sig_cmp below reads 8 bytes, so shorter views are refused.
  if (!view.begin || view.end - view.begin <= 8) return 0;
  if (view.begin[0] == 'B' && view.begin[1] == 'M') {
    // No power-of-two padding on this path; row_len is passed through.
    int r = TEX_load_bmp(path, view, pixels, want_format, row_len, 0, desc);
    if (r) return r;
    // A refused bitmap rewinds the cursor before the view is handed on.
    view.cursor = view.begin;
  }
  if (png_sig_cmp((png_const_bytep)view.begin, 0, 8) == 0)
    return TEX_load_png(path, view, pixels, want_format, row_len, 0, alpha_mode, gamma, desc);
  return 0;
}

// The framework's guard for fixed-size path buffers: longer paths are a programming error.
static void string_length_guard(const std::string& s) {
  if (s.size() > 499) MACIBM_alert(0, "String too long!", s, "", "", t_crash);
}

int TEX_load_any_ext(const std::string& path, unsigned char*& pixels, unsigned int want_format,
                     int row_len, png_alpha_mode alpha_mode, int gamma, TEX_image_desc& desc) {
  std::string a = path, b = path;
  string_length_guard(a);
  string_length_guard(b);
  // Drops a three-letter extension: "a/b.bmp" becomes "a/b", while "a/b" is kept as it is.
  for (std::string* s : {&a, &b})
    if (s->size() > 4 && (*s)[s->size() - 4] == '.') s->erase(s->size() - 4);
  a += ".png";
  b += ".bmp";
  // The .png form is tried first, and the .bmp form only if that fails.
  if (TEX_load_any(a, pixels, want_format, row_len, alpha_mode, gamma, desc)) return 1;
  return TEX_load_any(b, pixels, want_format, row_len, alpha_mode, gamma, desc) ? 1 : 0;
}

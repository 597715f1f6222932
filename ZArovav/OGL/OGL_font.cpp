#include "OGL_font.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "UTL_resources.h"
#include "butn.h"
#include "hl_alert.h"
#include "hl_types.h"
#include "xmap.h"

TT_font_info* tt_font[2] = {nullptr, nullptr};
std::string tt_names[2] = {"RESOURCE:DejaVuSans.ttf", "RESOURCE:DejaVuSansBold.ttf"};
const float tt_sizes[2] = {10.5f, 10.5f};
UTL_stat g_font_tex_mem("font/tex_mem", (UTL_stat_type)0, 0.0f);

namespace {
FT_Library sLibrary = nullptr;
const int kAtlasWidth = 1024;
const int kRussian = 3;

// Coverage v becomes floor(255 * (v / 255)^0.6): thin strokes of small text stay visible.
const unsigned char* coverage_table() {
  static unsigned char t[256];
  static bool made = false;
  if (!made) {
    for (int v = 0; v < 256; ++v) t[v] = (unsigned char)std::floor(255.0 * std::pow(v / 255.0, 0.6));
    made = true;
  }
  return t;
}

int pow2_at_least(int n) {
  int p = 1;
  while (p < n) p <<= 1;
  return p;
}

// Makes font i on first use; a font loaded for the other layout (Russian text is condensed
// to 90 %) is reloaded, so glyph images and advances always agree.
TT_font_info* get_font(int i) {
  bool russian = mnw.lang == kRussian;
  if (!tt_font[i]) {
    tt_font[i] = new TT_font_info(360 + i);
    tt_font[i]->clear(tt_names[i], tt_sizes[i]);
  } else if (tt_font[i]->condensed() != russian) {
    tt_font[i]->clear(tt_names[i], tt_sizes[i]);
  }
  return tt_font[i];
}

bool continuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }
}  // namespace

// ---- UTF-8 ---------------------------------------------------------------------------------

const unsigned char* OGL_utf8_next(const unsigned char* p, const unsigned char* end, unsigned* code) {
  // Anything that is not well-formed UTF-8 (a stray continuation byte, a bad lead byte, a cut-off
  // or over-long sequence, a surrogate, a value past U+10FFFF) is one replacement character: it
  // never decodes to a blank or a line end, which the line walk would act on.
  const unsigned replacement = 0xFFFD;
  unsigned c = *p, cp = replacement, least = 0;
  int more = 0;
  if (c < 0x80) cp = c;
  else if (c >= 0xC2 && c <= 0xDF) cp = c & 0x1F, more = 1, least = 0x80;
  else if (c >= 0xE0 && c <= 0xEF) cp = c & 0x0F, more = 2, least = 0x800;
  else if (c >= 0xF0 && c <= 0xF4) cp = c & 0x07, more = 3, least = 0x10000;
  if (more) {
    bool ok = end - p > more;
    for (int k = 1; ok && k <= more; ++k) {
      ok = continuation(p[k]);
      cp = (cp << 6) | (p[k] & 0x3F);
    }
    if (!ok || cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = replacement;
  }
  *code = cp;
  const unsigned char* n = p + 1;
  while (n < end && continuation(*n)) ++n;
  return n;
}

// ---- TT_font_info --------------------------------------------------------------------------

TT_font_info::TT_font_info(int s) : slot(s), file_view(new xmap_class()) { glyphs.reserve(100); }

TT_font_info::~TT_font_info() {
  g_font_tex_mem.value -= atlas_height;
  delete[] atlas;
  if (face) FT_Done_Face(face);
}

void TT_font_info::clear(const std::string& name, float size) {
  if (!sLibrary && FT_Init_FreeType(&sLibrary) != 0) {
    sLibrary = nullptr;
    MACIBM_alert(0, "Unable to initialize freetype.", "", "", "", 3);
    return;
  }
  g_font_tex_mem.value -= atlas_height;
  atlas_height = 0;
  dirty = 0;
  glyphs.clear();
  delete[] atlas;
  atlas = nullptr;
  if (face) FT_Done_Face(face);
  face = nullptr;
  file_view->close();
  shelf_x = shelf_top = shelf_height = 0;
  condensed_ = mnw.lang == kRussian;

  std::string path = name;
  const unsigned char* bytes = nullptr;
  long length = 0;
  if (UTL_path_is_resource(path)) {
    int size_bytes = 0;
    bytes = reinterpret_cast<const unsigned char*>(UTL_resource_get_memory(path, size_bytes));
    length = size_bytes;
  } else {
    if (!file_view->retry(name, 0, 0)) {
      MACIBM_alert(0, "Error: unable to make font from file", name,
                   "(We could not open the file and read its contents.)", "", 2);
      return;
    }
    bytes = reinterpret_cast<const unsigned char*>(file_view->begin);
    length = file_view->end - file_view->begin;
  }
  if (!bytes || FT_New_Memory_Face(sLibrary, bytes, length, 0, &face) != 0) {
    face = nullptr;
    MACIBM_alert(0, "Error: unable to make font from file", name,
                 "(Free-type could not process the .ttf file.)", "", 2);
    return;
  }
  if (FT_Set_Char_Size(face, 0, (FT_F26Dot6)(size * 64), 72, 72) != 0) {
    MACIBM_alert(0, "Error: unable to set char size for font", name, "", "", 2);
    return;
  }
  FT_Matrix m;
  m.xx = condensed_ ? 0xE666 : 0x10000;
  m.xy = m.yx = 0;
  m.yy = 0x10000;
  FT_Set_Transform(face, &m, nullptr);
  float em = face->units_per_EM ? (float)face->units_per_EM : 1.0f;
  line_height = size * face->height / em;
  descent = size * -face->descender / em;
  ascent = size * face->ascender / em;
}

void TT_font_info::grow_to(int rows) {
  unsigned char* bigger = new unsigned char[(size_t)kAtlasWidth * rows];
  size_t old = (size_t)kAtlasWidth * atlas_height;
  if (atlas) memcpy(bigger, atlas, old);
  memset(bigger + old, 0, (size_t)kAtlasWidth * rows - old);
  delete[] atlas;
  atlas = bigger;
  g_font_tex_mem.value += rows - atlas_height;
  atlas_height = rows;
}

float TT_font_info::require_char(unsigned code) {
  if (code == 9) return 0;
  auto it = glyphs.find(code);
  if (it != glyphs.end()) return it->second.advance;

  OGL_char_info info;
  FT_Error err = face ? FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) : 1;
  if (err) {
    info.error = err ? err : 1;
    glyphs.emplace(code, info);
    return 0;
  }
  FT_GlyphSlot g = face->glyph;
  int w = (int)g->bitmap.width, r = (int)g->bitmap.rows;
  if (shelf_x + w > kAtlasWidth) {
    shelf_top += shelf_height;
    shelf_x = 0;
    shelf_height = 0;
  }
  shelf_height = std::max(shelf_height, r);
  if (shelf_top + shelf_height > atlas_height)
    grow_to(pow2_at_least(std::max(1, atlas_height + shelf_height)));

  float scale = mnw.lang == kRussian ? 0.9f : 1.0f;
  info.bearing_x = g->metrics.horiBearingX / 64.0f * scale;
  info.image_bottom = (g->metrics.horiBearingY - g->metrics.height) / 64.0f;
  info.advance = g->metrics.horiAdvance / 64.0f * scale;
  info.left = shelf_x;
  info.top = shelf_top;
  info.right = shelf_x + w;
  info.bottom = shelf_top + r;
  glyphs.emplace(code, info);

  const unsigned char* remap = coverage_table();
  for (int y = 0; y < r; ++y) {
    const unsigned char* src = g->bitmap.buffer + (long)y * g->bitmap.pitch;
    unsigned char* dst = atlas + (size_t)(shelf_top + y) * kAtlasWidth + shelf_x;
    for (int x = 0; x < w; ++x) dst[x] = remap[src[x]];
  }
  shelf_x += w;
  dirty = 1;
  return info.advance;
}

const OGL_char_info* TT_font_info::find_char(unsigned code) const {
  auto it = glyphs.find(code);
  return it == glyphs.end() ? nullptr : &it->second;
}

float TT_font_info::draw_char(unsigned code, float x, float y) {
  if (code == 9) return 0;
  const OGL_char_info* c = find_char(code);
  if (!c || c->error) return 0;
  int w = c->right - c->left, h = c->bottom - c->top;
  // A blank has no image; its empty quad would only divide by an empty atlas.
  if (w > 0 && h > 0 && atlas_height > 0) {
    float X0 = std::floor(x + c->bearing_x), Y0 = std::floor(y + c->image_bottom);
    float X1 = X0 + w, Y1 = Y0 + h;
    float s0 = c->left / (float)kAtlasWidth, s1 = c->right / (float)kAtlasWidth;
    float t0 = c->top / (float)atlas_height, t1 = c->bottom / (float)atlas_height;
    glTexCoord2f(s0, t1);
    glVertex2f(X0, Y0);
    glTexCoord2f(s0, t0);
    glVertex2f(X0, Y1);
    glTexCoord2f(s1, t0);
    glVertex2f(X1, Y1);
    glTexCoord2f(s1, t1);
    glVertex2f(X1, Y0);
  }
  return c->advance;
}

void TT_font_info::sync_tex() {
  if (!dirty && uploaded_) return;
  if (!scratch_array) scratch_init();
  if (atlas_height == 0) {
    // Only blanks so far: a small transparent texture keeps the slot valid.
    memset(scratch_array, 0, 4 * 4);
    scratch_dx = 4;
    scratch_dy = 4;
  } else {
    size_t bytes = (size_t)kAtlasWidth * atlas_height;
    if (bytes > scratch_size) return;  // far beyond what two 10.5-point fonts ever reach
    memcpy(scratch_array, atlas, bytes);
    scratch_dx = kAtlasWidth;
    scratch_dy = atlas_height;
  }
  dirty = 0;
  uploaded_ = true;
  // Fail mode 4 (a failure is a quit alert); one-channel alpha, no DDS preference, resolution
  // setting ignored (0x40203); load now.
  tman.load_texture((tex_fail_mode)4, slot, 0x40203, (tex_load_time)2, "scratch_array-fonts");
}

void TT_reset_font(tt_t which) {
  for (int i = 0; i < 2; ++i)
    if ((which == tt_both || (int)which == i) && tt_font[i]) tt_font[i]->clear(tt_names[i], tt_sizes[i]);
}

// ---- drawing and measuring -----------------------------------------------------------------

OGL_line_t OGL_walk_line(TT_font_info* font, const unsigned char* p, const unsigned char* end,
                         float wrap, float fixed) {
  // The measure is the drawing's own: each character counts the advance OGL_string moves the
  // pen by (the fixed one, or the glyph's fractional one), so no row is drawn wider than it was
  // measured. A wrapped row takes only characters that keep it within the wrap width: it breaks
  // at the last blank before the first character that would pass it, or right before that
  // character in a word longer than a row.
  float sum = 0, break_width = 0;
  const unsigned char *s = p, *blank = nullptr;
  unsigned code;
  OGL_line_t line;
  line.end = nullptr;
  while (s < end) {
    const unsigned char* next = OGL_utf8_next(s, end, &code);
    if (code == 13 || code == 10) {
      // A line end ends the line; the next one starts right after it, so CR LF leaves an
      // empty line between.
      line.end = s;
      line.width = sum;
      line.next = next;
      while (line.next < end && *line.next == ' ') ++line.next;
      return line;
    }
    float adv = font->require_char(code);
    if (fixed > 0) adv = fixed;
    if (wrap > 0 && sum + adv > wrap) {
      if (code == 32) {
        line.end = s;
        line.width = sum;
      } else if (blank) {
        line.end = blank;
        line.width = break_width;
      } else if (s > p) {
        line.end = s;
        line.width = sum;
      } else {
        // One character wider than a row still makes a row, so no walk stands still.
        line.end = next;
        line.width = adv;
      }
      break;
    }
    if (code == 32) {
      break_width = sum;
      blank = s;
    }
    sum += adv;
    s = next;
  }
  if (!line.end) {
    line.end = s;
    line.width = sum;
  }
  line.next = line.end;
  while (line.next < end && *line.next == ' ') ++line.next;
  return line;
}

TT_font_info* OGL_font(int index) { return get_font(index == 1 ? 1 : 0); }

namespace {
// The font a text style draws with, and its fixed advance (0: each glyph's own).
TT_font_info* style_font(charset_t style, float* fixed) {
  int fi = 0;
  *fixed = 0;
  switch (style) {
    case 1: fi = 1; break;
    case 2: fi = 1, *fixed = 6; break;
    case 3: fi = 1, *fixed = 8; break;
    case 4: fi = 1, *fixed = 10; break;
    default: break;
  }
  return get_font(fi);
}
}  // namespace

float OGL_measure_style(const std::string& text, charset_t style) {
  if (text.empty()) return 0;
  float fixed;
  TT_font_info* font = style_font(style, &fixed);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  return OGL_walk_line(font, p, p + text.size(), 0, fixed).width;
}

std::string OGL_fit_end(const std::string& text, float width, charset_t style) {
  if (text.empty()) return text;
  float fixed;
  TT_font_info* font = style_font(style, &fixed);
  const unsigned char* b = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* e = b + text.size();
  OGL_line_t head = OGL_walk_line(font, b, e, 0, fixed);
  if (head.end == e && head.width <= width) return text;
  float room = width - OGL_measure_style("...", style);
  if (room <= 0) return "...";
  // The head's characters while they fit the room, never split inside a UTF-8 character, and
  // without the blanks that would stand before the mark.
  float sum = 0;
  const unsigned char* cut = b;
  unsigned code;
  for (const unsigned char* c = b; c < head.end;) {
    const unsigned char* next = OGL_utf8_next(c, head.end, &code);
    float adv = font->require_char(code);
    sum += fixed > 0 ? fixed : adv;
    if (sum > room) break;
    c = next;
    cut = c;
  }
  while (cut > b && cut[-1] == ' ') --cut;
  return std::string(text.data(), cut - b) + "...";
}

float OGL_string(int colour, float x, float y, const std::string& text, float wrap, charset_t style,
                 just_t alignment) {
  if (text.empty()) return y;
  float fixed;
  TT_font_info* font = style_font(style, &fixed);
  const float X = x + wins.swin_x;
  float Y = y + wins.swin_y;
  const bool wrapping = wrap > 0 && wrap < 9999;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* end = p + text.size();
  unsigned code;
  while (p < end) {
    OGL_line_t line = OGL_walk_line(font, p, end, wrapping ? wrap : 0, fixed);
    font->sync_tex();
    OGL_setstate(1, 1, 1, 1, 1, 1);
    col_to_gl(colour, 1.0f);
    tman.bind_ref(font->slot, 0, 0);
    // The line's measure is the sum of the advances the pen moves by below, so centred and
    // right-aligned lines stand where their drawn width puts them.
    float pen = X;
    if (alignment == 1) pen = X - line.width / 2;
    else if (alignment == 2) pen = X - line.width;
    glBegin(GL_QUADS);
    for (const unsigned char* c = p; c < line.end;) {
      c = OGL_utf8_next(c, end, &code);
      float adv = font->draw_char(code, pen, Y);
      pen += fixed > 0 ? fixed : adv;
    }
    glEnd();
    if (wrapping) Y -= 10;
    p = line.next;
  }
  return Y - wins.swin_y;
}

float OGL_measure_string(const std::string& text) {
  if (text.empty()) return 0;
  TT_font_info* font = get_font(0);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.c_str());
  const unsigned char* end = p + strlen(text.c_str());
  float sum = 0;
  unsigned code;
  while (p < end) {
    p = OGL_utf8_next(p, end, &code);
    sum += font->require_char(code);
  }
  return sum;
}

float OGL_measure_range(const unsigned char* begin, const unsigned char* end) {
  if (begin == end) return 0;
  TT_font_info* font = get_font(0);
  if (begin > end) return 0;
  float sum = 0;
  unsigned code;
  while (begin < end) {
    begin = OGL_utf8_next(begin, end, &code);
    sum += font->require_char(code);
  }
  return sum;
}

const unsigned char* OGL_fit_forward(const unsigned char* begin, const unsigned char* end, float width) {
  if (begin == end) return begin;
  TT_font_info* font = get_font(0);
  float total = 0;
  unsigned code;
  for (const unsigned char* c = begin; c < end;) {
    const unsigned char* next = OGL_utf8_next(c, end, &code);
    total += font->require_char(code);
    if (total > width) return c;
    c = next;
  }
  return end;
}

const unsigned char* OGL_fit_reverse(const unsigned char* begin, const unsigned char* end, float width) {
  if (begin == end) return begin;
  TT_font_info* font = get_font(0);
  float total = 0;
  const unsigned char* start = end;
  unsigned code;
  while (start > begin) {
    const unsigned char* c = start - 1;
    while (c > begin && continuation(*c)) --c;
    OGL_utf8_next(c, end, &code);
    total += font->require_char(code);
    if (total > width) break;
    start = c;
  }
  return start;
}

std::string OGL_fit_middle(const std::string& text, float width) {
  if (OGL_measure_string(text) <= width) return text;
  const unsigned char* b = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* e = b + text.size();
  float room = width - OGL_measure_string("...");
  if (room <= 0) return "...";
  // The tail gets two thirds of the room, or more when the last component needs it.
  size_t slash = text.find_last_of('/', text.size() > 1 ? text.size() - 2 : 0);
  float name_w = slash == std::string::npos ? 0 : OGL_measure_range(b + slash, e);
  float tail_w = std::min(room, std::max(room * 2 / 3, name_w));
  const unsigned char* tail = OGL_fit_reverse(b, e, tail_w);
  const unsigned char* head = OGL_fit_forward(b, tail, room - OGL_measure_range(tail, e));
  return std::string(text.data(), head - b) + "..." + std::string(reinterpret_cast<const char*>(tail), e - tail);
}

void OGL_gray_string(int colour, float x, float y, std::string text) {
  float w = OGL_measure_string(text);
  OGL_grayrect(x - w / 2 - 2, y - 1, w + 4, 10, 0.5f);
  OGL_string(colour, x - w / 2, y, text, 9999, 0, 0);
}

void OGL_boxed_string(float x, float y, float width, const std::string& label, const std::string& text,
                      charset_t style, int colour) {
  std::string left, right, help;
  BTN_expand_label(label, left, right, help);
  BTN_frame1(9, x, y + 4, width, 57);
  BTN_util_draw_label(x - width / 2 - 8, y, 0, left, 0);
  BTN_util_draw_label(x + width / 2 + 8, y, 2, right, 0);
  OGL_string(colour, x, y, text, 9999, style, 1);
}

void OGL_char(int colour, float x, float y, int c) {
  if (c == 0) return;
  OGL_string(colour, x, y, std::string(1, (char)c), 9999, 4, 0);
}

void OGL_number(int colour, float x, float y, double value, int digits, int decimals, charset_t style,
                str_format_type format, just_t alignment) {
  if (style != 4) {
    std::string s;
    flt_to_str((float)value, &s, digits, decimals, format);
    OGL_string(colour, x, y, s, 9999, style, alignment);
    return;
  }
  float xi = std::round(x), yi = std::round(y);
  float pen = xi - 10;
  double m = std::fabs(value) * (decimals > 0 ? std::pow(10.0, decimals) : 1.0);
  if (value < 0 && m > 0.1) OGL_string(colour, pen + 1, yi, "-", 9999, 4, 0);
  int n = digits - decimals;
  if (decimals > 0) OGL_string(colour, pen + (n + 0.5f) * 10, yi, ".", 9999, 4, 0);
  for (int group = 3; group <= 9; group += 3)
    if (n > group) OGL_string(colour, pen + (n - group + 0.5f) * 10, yi, ",", 9999, 4, 0);
  double r = m + 0.5;
  for (int k = std::min(digits, 11) - 1; k >= 0; --k) {
    pen += 10;
    double whole = std::floor(r / std::pow(10.0, k));
    int d = whole > 2147483647.0 ? 0 : (int)std::fmod(whole, 10.0);
    if (k < 4) OGL_char(colour, pen, yi, '0' + d);
    else OGL_string(colour, pen, yi, std::string(1, (char)('0' + d)), 9999, 4, 0);
  }
}

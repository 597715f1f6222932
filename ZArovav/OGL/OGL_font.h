#pragma once
// TrueType text: the two built-in fonts (regular and bold DejaVu Sans at 10.5 points, one point
// per UI unit), their glyph atlases, and the functions that measure, fit, wrap and draw UTF-8
// text with them. Glyphs are rasterised on first use and packed into a 1024-wide 8-bit atlas
// that grows downwards in powers of two; the atlas is uploaded to the font's texture slot (360
// regular, 361 bold) when a draw needs it. Everything here belongs to the main thread (the
// drawing functions need the GL context; measuring and fitting do not).
#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <string>
#include <unordered_map>

#include "OGL_draw.h"
#include "OGL_state.h"
#include "UTL_stats.h"
#include "colr.h"
#include "hl_string.h"
#include "tman.h"
#include "wins.h"

// Text style: 0 regular; 1 bold; 2, 3, 4 bold with a fixed advance of 6, 8, 10 units.
typedef int charset_t;
// Horizontal alignment of each line: 0 left, 1 centred, 2 right (x is where the line ends).
typedef int just_t;

// One rasterised glyph (also remembered when FreeType failed: error set, all else 0).
struct OGL_char_info {
  int left = 0, top = 0, right = 0, bottom = 0;  // atlas rectangle, row 0 at the top
  float bearing_x = 0;     // image's left edge from the pen, in units
  float image_bottom = 0;  // image's bottom edge from the baseline (negative below)
  float advance = 0;       // pen advance in units
  int error = 0;           // FreeType error of the load, 0 on success
};

class xmap_class;

// A font: FreeType face plus glyph atlas. The first call after construction must be clear().
class TT_font_info {
 public:
  explicit TT_font_info(int slot);
  ~TT_font_info();
  TT_font_info(const TT_font_info&) = delete;
  TT_font_info& operator=(const TT_font_info&) = delete;

  // Drops every glyph and the face and loads `name` ("RESOURCE:" or a file) at `size` points.
  // A font that cannot be loaded is a quit alert; FreeType failing to start is a crash alert.
  void clear(const std::string& name, float size);
  // Rasterises the glyph of a code point once and returns its advance (0 for tab and for a
  // glyph FreeType cannot load).
  float require_char(unsigned code);
  // Emits the glyph's quad with the pen at (x, y) inside glBegin(GL_QUADS); returns the advance.
  // Only glyphs already required are drawn.
  float draw_char(unsigned code, float x, float y);
  // Uploads the atlas into the font's slot when it changed, and once even while it is empty
  // (then as a small transparent texture), so the slot never binds to nothing.
  void sync_tex();

  // The glyph record of a code point that was required, or null.
  const OGL_char_info* find_char(unsigned code) const;
  // True when the face was loaded for the condensed (Russian) layout.
  bool condensed() const { return condensed_; }

  int slot;
  int atlas_height = 0;
  int dirty = 0;
  int shelf_x = 0, shelf_top = 0, shelf_height = 0;
  float line_height = 0, descent = 0, ascent = 0;
  std::unordered_map<unsigned, OGL_char_info> glyphs;
  unsigned char* atlas = nullptr;  // 1024 x atlas_height coverage bytes; null while empty
  FT_Face face = nullptr;
  std::unique_ptr<xmap_class> file_view;  // keeps a font file from disk mapped

 private:
  void grow_to(int rows);
  bool uploaded_ = false;
  bool condensed_ = false;
};

// tt_t: which fonts TT_reset_font reloads.
enum tt_t { tt_regular = 0, tt_bold = 1, tt_both = 2 };

extern TT_font_info* tt_font[2];
extern std::string tt_names[2];
extern const float tt_sizes[2];
extern UTL_stat g_font_tex_mem;  // "font/tex_mem": both atlases in KB (one 1024-byte row = 1)

// Reloads the regular font, the bold font or both (each only when it exists). Called when the
// interface language changes between Russian and the others, whose glyphs differ in width.
void TT_reset_font(tt_t which);

// Draws text with its first baseline at (x, y) relative to the current sub-window: CR or LF
// starts a new line; a wrap width in (0, 9999) wraps at the last blank before the first
// character that would pass it, 10 units per line, so no line is drawn wider than the wrap
// width (but for a single character wider than it). Returns the y below the last line (y itself
// without wrapping).
float OGL_string(int colour, float x, float y, const std::string& text, float wrap, charset_t font,
                 just_t alignment);
// Width of the text in the regular font (up to the first zero byte); 0 for empty text.
float OGL_measure_string(const std::string& text);
// Width of the bytes [begin, end) in the regular font; 0 when begin >= end.
float OGL_measure_range(const unsigned char* begin, const unsigned char* end);
// End of the longest head of [begin, end) whose width does not exceed `width`.
const unsigned char* OGL_fit_forward(const unsigned char* begin, const unsigned char* end, float width);
// Start of the longest tail of [begin, end) whose width does not exceed `width`; never before begin.
const unsigned char* OGL_fit_reverse(const unsigned char* begin, const unsigned char* end, float width);
// The text itself when it fits `width`; else its head, "..." and its tail, the tail given the
// larger share (at least its last path component, so a file name shows) and never split inside
// a UTF-8 character. For one-line labels and paths that must stay inside a pane; callers log the
// whole text where it matters.
std::string OGL_fit_middle(const std::string& text, float width);
// Width of the text's first line as OGL_string draws it unwrapped in `style` (the bold face,
// a fixed advance); 0 for empty text.
float OGL_measure_style(const std::string& text, charset_t style);
// The text when its first line, drawn in `style`, fits `width` and it has no other line; else
// the longest head of that line that fits with "..." after it (blanks before the mark dropped,
// never split inside a UTF-8 character). For a label that must stay on one row inside its pane.
std::string OGL_fit_end(const std::string& text, float width, charset_t style);
// Text centred on x over a grey box.
void OGL_gray_string(int colour, float x, float y, std::string text);
// A value in a framed field with the label's parts on either side.
void OGL_boxed_string(float x, float y, float width, const std::string& label, const std::string& text,
                      charset_t font, int colour);
// A number; style 4 draws a fixed grid of 10-unit digit cells, every digit of up to ten exact
// (a float would round the ninth).
void OGL_number(int colour, float x, float y, double value, int digits, int decimals, charset_t font,
                str_format_type format, just_t alignment);
// One byte-sized character in style 4; 0 draws nothing.
void OGL_char(int colour, float x, float y, int character);

// The font of index 0 (regular) or 1 (bold), made and loaded on first use (and reloaded when
// the interface language switched between Russian and the others).
TT_font_info* OGL_font(int index);

// One line of the walk OGL_string draws, starting at p: where it ends, its width (the sum of
// the advances the drawing moves the pen by: the glyphs' fractional ones, or `fixed` per
// character; at most wrap unless the line is one character wider than it), and where the next
// line starts (after a CR or LF that ended it, leading blanks skipped; always past p for text
// that is not empty). wrap 0 turns wrapping off.
struct OGL_line_t {
  const unsigned char* end;
  float width;
  const unsigned char* next;
};
OGL_line_t OGL_walk_line(TT_font_info* font, const unsigned char* p, const unsigned char* end,
                         float wrap, float fixed);

// Decodes the character starting at p (never reading at or past end) and returns where the next
// character starts (stray continuation bytes after a character belong to it). Text that is not
// well-formed UTF-8 decodes to U+FFFD, never to a blank or a line end. Exposed for the fitting
// code and its tests.
const unsigned char* OGL_utf8_next(const unsigned char* p, const unsigned char* end, unsigned* code);

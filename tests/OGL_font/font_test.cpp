// Fonts, glyph atlases, UTF-8 decoding, measuring, fitting and the line walk of text drawing,
// with the two built-in fonts and no GL context.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "OGL_font.h"
#include "hl_types.h"

namespace {
const unsigned char* u(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// An exact-size heap copy, so that reading one byte past the end is an ASan error.
std::vector<unsigned char> exact(const std::string& s) { return std::vector<unsigned char>(s.begin(), s.end()); }

float adv(unsigned code) { return OGL_font(0)->require_char(code); }

struct lang_guard {
  int saved = mnw.lang;
  explicit lang_guard(int l) { mnw.lang = l; }
  ~lang_guard() { mnw.lang = saved; }
};
}  // namespace

// Runs first: measuring nothing makes no font.
TEST(Text, EmptyTextMakesNoFont) {
  EXPECT_EQ(OGL_measure_string(""), 0.0f);
  unsigned char b[1] = {'x'};
  EXPECT_EQ(OGL_measure_range(b, b), 0.0f);
  EXPECT_EQ(OGL_fit_forward(b, b, 10), b);
  EXPECT_EQ(OGL_fit_reverse(b, b, 10), b);
  EXPECT_EQ(tt_font[0], nullptr);
  EXPECT_EQ(tt_font[1], nullptr);
}

TEST(Utf8, DecodesAndNeverReadsPastTheEnd) {
  struct row {
    std::string text;
    unsigned code;
    size_t next;
  } rows[] = {
      {"A", 'A', 1},
      {"\xC3\xA9x", 0xE9, 2},
      {"\xE2\x82\xAC", 0x20AC, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"a\x80\x80" "b", 'a', 3},   // stray continuation bytes after a character belong to it
      // Not well-formed: one replacement character, never a blank or a line end.
      {"\x80" "a", 0xFFFD, 1},     // stray continuation byte at the start
      {"\xF8" "a", 0xFFFD, 1},     // no lead byte
      {"\xE2\x82", 0xFFFD, 2},     // cut off at the end
      {"\xF0", 0xFFFD, 1},
      {"\xC3", 0xFFFD, 1},
      {"\xC3" "a", 0xFFFD, 1},     // a lead byte without its continuation
      {"\xC0\xA0" "a", 0xFFFD, 2}, // over-long blank
      {"\xC0\x8A", 0xFFFD, 2},     // over-long line feed
      {"\xE0\x80\xA0", 0xFFFD, 3}, // over-long blank, three bytes
      {"\xED\xA0\x80", 0xFFFD, 3}, // surrogate
      {"\xF4\x90\x80\x80", 0xFFFD, 4}, // past U+10FFFF
  };
  for (const row& r : rows) {
    auto buf = exact(r.text);
    unsigned code = 12345;
    const unsigned char* n = OGL_utf8_next(buf.data(), buf.data() + buf.size(), &code);
    EXPECT_EQ(code, r.code) << r.text;
    EXPECT_EQ(n - buf.data(), (long)r.next) << r.text;
  }
}

TEST(Atlas, GlyphsPackOnShelvesAndTheAtlasGrows) {
  TT_font_info f(370);
  float mem0 = g_font_tex_mem.value;
  f.clear("RESOURCE:DejaVuSans.ttf", 10.5f);
  EXPECT_EQ(f.atlas_height, 0);
  EXPECT_EQ(f.atlas, nullptr);
  EXPECT_GT(f.line_height, 10.0f);
  EXPECT_GT(f.ascent, 0.0f);
  EXPECT_GT(f.descent, 0.0f);

  // A blank takes no space but still marks the atlas as changed.
  float space = f.require_char(' ');
  EXPECT_GT(space, 2.0f);
  const OGL_char_info* sp = f.find_char(' ');
  ASSERT_NE(sp, nullptr);
  EXPECT_EQ(sp->left, sp->right);
  EXPECT_EQ(f.atlas_height, 0);
  EXPECT_EQ(f.dirty, 1);

  // Tab is never rasterised.
  EXPECT_EQ(f.require_char('\t'), 0.0f);
  EXPECT_EQ(f.find_char('\t'), nullptr);

  // The first visible glyph sets the height to the power of two above its rows.
  f.require_char('M');
  const OGL_char_info m = *f.find_char('M');
  int rows = m.bottom - m.top;
  ASSERT_GT(rows, 0);
  int p2 = 1;
  while (p2 < rows) p2 <<= 1;
  EXPECT_EQ(f.atlas_height, p2);
  EXPECT_EQ(m.left, 0);
  EXPECT_EQ(m.top, 0);
  std::vector<unsigned char> m_pixels;
  for (int y = m.top; y < m.bottom; ++y)
    m_pixels.insert(m_pixels.end(), f.atlas + y * 1024 + m.left, f.atlas + y * 1024 + m.right);

  // Requiring again rasterises nothing new.
  f.dirty = 0;
  size_t count = f.glyphs.size();
  f.require_char('M');
  EXPECT_EQ(f.glyphs.size(), count);
  EXPECT_EQ(f.dirty, 0);

  // Enough glyphs for several shelves and several growths.
  for (unsigned c = 0x21; c < 0x7F; ++c) f.require_char(c);
  for (unsigned c = 0x410; c < 0x450; ++c) f.require_char(c);
  for (unsigned c = 0xC0; c < 0x180; ++c) f.require_char(c);
  EXPECT_GT(f.shelf_top, 0) << "expected more than one shelf";
  EXPECT_GE(f.atlas_height, 32);
  EXPECT_EQ(f.atlas_height & (f.atlas_height - 1), 0);
  EXPECT_FLOAT_EQ(g_font_tex_mem.value - mem0, (float)f.atlas_height);

  // Invariants: inside the atlas, no two rectangles overlap, and old glyphs kept their pixels.
  std::vector<const OGL_char_info*> all;
  for (const auto& kv : f.glyphs)
    if (!kv.second.error && kv.second.right > kv.second.left) all.push_back(&kv.second);
  for (const OGL_char_info* a : all) {
    EXPECT_GE(a->left, 0);
    EXPECT_LE(a->right, 1024);
    EXPECT_LE(a->bottom, f.atlas_height);
    for (const OGL_char_info* b : all) {
      if (a != b) {
        EXPECT_FALSE(a->left < b->right && b->left < a->right && a->top < b->bottom && b->top < a->bottom);
      }
    }
  }
  std::vector<unsigned char> again;
  for (int y = m.top; y < m.bottom; ++y)
    again.insert(again.end(), f.atlas + y * 1024 + m.left, f.atlas + y * 1024 + m.right);
  EXPECT_EQ(again, m_pixels);

  // Coverage went through the 0.6 power curve: only its values occur.
  std::set<int> curve;
  for (int v = 0; v < 256; ++v) curve.insert((int)std::floor(255.0 * std::pow(v / 255.0, 0.6)));
  bool full = false;
  for (int i = 0; i < 1024 * f.atlas_height; ++i) {
    EXPECT_TRUE(curve.count(f.atlas[i])) << i;
    if (f.atlas[i] == 255) full = true;
    if (!curve.count(f.atlas[i])) break;
  }
  EXPECT_TRUE(full);

  // A reload drops every glyph and the atlas.
  f.clear("RESOURCE:DejaVuSans.ttf", 10.5f);
  EXPECT_TRUE(f.glyphs.empty());
  EXPECT_EQ(f.atlas_height, 0);
  EXPECT_FLOAT_EQ(g_font_tex_mem.value, mem0);
}

TEST(Atlas, ShelfBreaksWhenTheNextGlyphWouldPassColumn1024) {
  TT_font_info f(371);
  f.clear("RESOURCE:DejaVuSans.ttf", 10.5f);
  // Fill the first shelf with 'W' until the next would not fit.
  f.require_char('W');
  int w = f.find_char('W')->right - f.find_char('W')->left;
  unsigned c = 0x100000;  // unmapped code points all load the missing-glyph shape: same width
  f.require_char(c);
  int wm = f.find_char(c)->right - f.find_char(c)->left;
  ASSERT_GT(wm, 0);
  int top0 = f.shelf_top;
  while (f.shelf_x + wm <= 1024) f.require_char(++c);
  EXPECT_EQ(f.shelf_top, top0);
  int height0 = f.shelf_height;
  f.require_char(++c);
  EXPECT_EQ(f.shelf_top, top0 + height0);
  EXPECT_EQ(f.find_char(c)->left, 0);
  EXPECT_EQ(f.find_char(c)->top, top0 + height0);
  (void)w;
}

TEST(Atlas, RussianGlyphsAreCondensed) {
  TT_font_info plain(372), narrow(373);
  plain.clear("RESOURCE:DejaVuSans.ttf", 10.5f);
  float a = plain.require_char(0x416);
  float bx = plain.find_char(0x416)->bearing_x;
  lang_guard ru(3);
  narrow.clear("RESOURCE:DejaVuSans.ttf", 10.5f);
  EXPECT_FLOAT_EQ(narrow.require_char(0x416), a * 0.9f);
  EXPECT_FLOAT_EQ(narrow.find_char(0x416)->bearing_x, bx * 0.9f);
  EXPECT_TRUE(narrow.condensed());
}

// Switching the interface to Russian reloads the shared fonts, so images and advances agree.
TEST(Text, LanguageSwitchReloadsTheFonts) {
  const std::string word = "Привет";
  float en = OGL_measure_string(word);
  EXPECT_FALSE(OGL_font(0)->condensed());
  {
    lang_guard ru(3);
    float ru_w = OGL_measure_string(word);
    EXPECT_TRUE(OGL_font(0)->condensed());
    EXPECT_NEAR(ru_w, en * 0.9f, 0.01f);
  }
  EXPECT_FLOAT_EQ(OGL_measure_string(word), en);
  EXPECT_FALSE(OGL_font(0)->condensed());
}

TEST(Text, Measuring) {
  EXPECT_FLOAT_EQ(OGL_measure_string("abc"), adv('a') + adv('b') + adv('c'));
  EXPECT_FLOAT_EQ(OGL_measure_string("a\tb"), adv('a') + adv('b'));
  EXPECT_FLOAT_EQ(OGL_measure_string("a\nb"), adv('a') + adv('\n') + adv('b'));
  EXPECT_FLOAT_EQ(OGL_measure_string(std::string("ab\0cd", 5)), OGL_measure_string("ab"));
  EXPECT_GT(OGL_measure_string("Größe"), OGL_measure_string("Gro"));
  std::string s = "héllo";
  EXPECT_FLOAT_EQ(OGL_measure_range(u(s), u(s) + s.size()), OGL_measure_string(s));
  EXPECT_EQ(OGL_measure_range(u(s) + 2, u(s)), 0.0f);
  // A truncated last character is measured without reading past the range.
  auto cut = exact("ab\xE2\x82");
  EXPECT_GT(OGL_measure_range(cut.data(), cut.data() + cut.size()), OGL_measure_string("ab"));
}

TEST(Text, FitForwardAndReverse) {
  auto abc = exact("abc");
  const unsigned char *b = abc.data(), *e = b + 3;
  EXPECT_EQ(OGL_fit_forward(b, e, adv('a') + adv('b')), b + 2);
  EXPECT_EQ(OGL_fit_forward(b, e, adv('a') - 0.01f), b);
  EXPECT_EQ(OGL_fit_forward(b, e, 1000), e);
  EXPECT_EQ(OGL_fit_reverse(b, e, adv('b') + adv('c')), b + 1);
  EXPECT_EQ(OGL_fit_reverse(b, e, adv('c') - 0.01f), e);
  EXPECT_EQ(OGL_fit_reverse(b, e, 1000), b);
  // Multi-byte characters are kept whole.
  auto ee = exact("éé");
  float we = adv(0xE9);
  EXPECT_EQ(OGL_fit_forward(ee.data(), ee.data() + 4, we + 0.5f), ee.data() + 2);
  EXPECT_EQ(OGL_fit_reverse(ee.data(), ee.data() + 4, we + 0.5f), ee.data() + 2);
  // Stray continuation bytes at the start: the reverse walk stops at the start, never before.
  auto stray = exact("\x80\x80" "a");
  EXPECT_EQ(OGL_fit_reverse(stray.data(), stray.data() + 3, 1000), stray.data());
  auto lone = exact("\xBF");
  EXPECT_EQ(OGL_fit_reverse(lone.data(), lone.data() + 1, 1000), lone.data());
}

// A long path shortened for a pane: it fits, keeps its head and its file name, and a text that
// fits comes back whole.
TEST(Text, FitMiddleKeepsTheTail) {
  const std::string path = "/home/pilot/Vantrel Installations/ein sehr langer Ordnername/"
                           "Aircraft/Heavy Metal/Überflieger 747/Überflieger 747.acf";
  EXPECT_EQ(OGL_fit_middle("short", 1000), "short");
  for (float w : {120.0f, 200.0f, 320.0f}) {
    std::string fit = OGL_fit_middle(path, w);
    SCOPED_TRACE(fit);
    EXPECT_LE(OGL_measure_string(fit), w);
    EXPECT_NE(fit.find("..."), std::string::npos);
    if (w >= 200) {
      EXPECT_EQ(fit.compare(0, 1, "/"), 0);
    }
    if (w >= OGL_measure_string("...Überflieger 747.acf")) {
      EXPECT_NE(fit.find("Überflieger 747.acf"), std::string::npos);
    }
  }
  // Too narrow for anything but the mark.
  EXPECT_EQ(OGL_fit_middle(path, 1), "...");
}

// The width a row is drawn with: the sum of the advances OGL_string moves the pen by.
float drawn_width(TT_font_info* f, const unsigned char* p, const unsigned char* end, float fixed) {
  float pen = 0;
  unsigned code;
  while (p < end) {
    p = OGL_utf8_next(p, end, &code);
    float a = f->require_char(code);
    pen += fixed > 0 ? fixed : a;
  }
  return pen;
}

// The line walk: where OGL_string breaks lines, and the widths it aligns them by.
TEST(Text, LineWalk) {
  TT_font_info* f = OGL_font(0);
  auto walk = [&](const std::string& s, float wrap, float fixed, std::vector<std::string>* lines,
                  std::vector<float>* widths) {
    const unsigned char *p = u(s), *end = u(s) + s.size();
    size_t steps = 0;
    while (p < end) {
      // Each line takes at least one character: a walk that stands still is a fault.
      ASSERT_LE(++steps, s.size()) << "the walk does not advance";
      OGL_line_t l = OGL_walk_line(f, p, end, wrap, fixed);
      lines->push_back(std::string((const char*)p, (const char*)l.end));
      if (widths) widths->push_back(l.width);
      p = l.next;
    }
  };
  struct row {
    std::string text;
    float wrap;
    std::vector<std::string> want;
  };
  float ab = adv('a') + adv('b'), abcd = ab + adv(' ') + adv('c') + adv('d');
  std::vector<row> rows = {
      {"hello world", 0, {"hello world"}},
      // Exactly as wide as the wrap width: one line.
      {"ab cd", abcd, {"ab cd"}},
      // The last letter would pass the width by a fraction: break at the blank, and the blank
      // does not start the next line.
      {"ab cd", abcd - 0.25f, {"ab", "cd"}},
      // A blank that would pass the width ends the line there.
      {"ab cd", ab + 0.5f, {"ab", "cd"}},
      // A long word breaks right before the character that would pass the width.
      {"aaaaaaa", 3 * adv('a') + 0.5f, {"aaa", "aaa", "a"}},
      // A character wider than the width still makes a line of its own.
      {"abc", 1, {"a", "b", "c"}},
      {"ab\ncd", 0, {"ab", "cd"}},
      {"ab\r\ncd", 100, {"ab", "", "cd"}},
      {"ab\n", 100, {"ab"}},
      {"  lead\n  next", 0, {"  lead", "next"}},
      // An over-long blank is not a blank: the line breaks inside the word, not at it.
      {"ab\xC0\xA0" "cd", ab + adv(0xFFFD) + adv('c') + 0.5f, {"ab\xC0\xA0" "c", "d"}},
      {"\xC0\x8A" "ab", 0, {"\xC0\x8A" "ab"}},
  };
  for (const row& r : rows) {
    std::vector<std::string> got;
    walk(r.text, r.wrap, 0, &got, nullptr);
    EXPECT_EQ(got, r.want) << r.text << " wrap " << r.wrap;
  }
  // A line broken at a blank is as wide as the text before it.
  std::vector<std::string> got;
  std::vector<float> widths;
  walk("ab cd", abcd - 0.25f, 0, &got, &widths);
  EXPECT_EQ(widths, (std::vector<float>{ab, adv('c') + adv('d')}));
  // A fixed advance counts every character, blanks and tabs included, and wraps by it.
  got.clear();
  widths.clear();
  walk("a\tb c", 0, 8, &got, &widths);
  EXPECT_EQ(widths, (std::vector<float>{40}));
  got.clear();
  widths.clear();
  walk("abcde", 20, 8, &got, &widths);
  EXPECT_EQ(got, (std::vector<std::string>{"ab", "cd", "e"}));
  EXPECT_EQ(widths, (std::vector<float>{16, 16, 8}));
}

// The condensed Russian face has fractional advances: a row is measured by the advances it is
// drawn with, so a paragraph wrapped to a page's width never draws a row past it (measured in
// whole units, a row of about a hundred letters was drawn 30-50 units wider than its wrap).
TEST(Text, RussianRowsStayWithinTheirWrapWidth) {
  lang_guard ru(3);
  const std::string text =
      "Вы можете установить Vantrel 9 только на компьютер, которым владеете; копирование, "
      "распространение и изменение программы без разрешения Corvellan Flight Works запрещено.  "
      "Нажмите на флажок ниже, если вы принимаете условия лицензионного соглашения, и затем "
      "нажмите «Продолжить».";
  for (int style : {0, 1}) {
    TT_font_info* f = OGL_font(style);
    ASSERT_TRUE(f->condensed());
    float fractions = 0;
    for (unsigned c : {0x412u, 0x44Bu, 0x43Cu}) fractions += f->require_char(c) - std::trunc(f->require_char(c));
    EXPECT_GT(fractions, 0.1f) << "the face this test is about has fractional advances";
    for (float wrap : {170.0f, 520.0f, 540.0f}) {
      const unsigned char *p = u(text), *end = p + text.size();
      int rows = 0;
      float widest = 0;
      while (p < end) {
        OGL_line_t l = OGL_walk_line(f, p, end, wrap, 0);
        float drawn = drawn_width(f, p, l.end, 0);
        EXPECT_LE(drawn, wrap) << "style " << style << " row " << rows << ": "
                               << std::string((const char*)p, (const char*)l.end);
        EXPECT_FLOAT_EQ(l.width, drawn);
        widest = std::max(widest, drawn);
        p = l.next;
        ++rows;
      }
      // Rows are filled, not cut short.
      EXPECT_GT(widest, wrap - 40) << "style " << style << " wrap " << wrap;
      EXPECT_GE(rows, 2);
    }
  }
}

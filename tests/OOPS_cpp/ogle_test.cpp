// The text-editing engine through a small owner: every character 10 units wide (a line break 0),
// lines 10 high, the text field's UTF-8 stepping and word breaks. Keystroke scripts, the word
// wrap, positions from points, drawing calls and scroll requests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "butn_utf8.h"
#include "ogle.h"

namespace {

struct Owner {
  std::string text;
  float wrap = 1000;       // logical width
  float vis_w = 1000;      // visible width
  float vis_h = 100;       // visible height, from top 100 down
  float dx = 0, dy = 0;    // scroll offset
  float logical_h = 10;
  std::vector<std::string> drawn;        // "text@x,y"
  std::vector<std::vector<float>> rects;  // selection rectangles and carets
  int scrolls = 0;
  OGLE_Rec* rec = nullptr;

  Owner(const std::string& t, float wrap_width = 1000);
  ~Owner() { OGLE_Destroy(rec); }
  int start() const { return rec->sel_start; }
  int end() const { return rec->sel_end; }
};

Owner* of(OGLE_Rec* r) { return static_cast<Owner*>(OGLE_GetRef(r)); }

float width_of(const char* b, const char* e) {
  float w = 0;
  for (const char* p = b; p < e; ++p)
    if (!BTN_utf8_cont((unsigned char)*p) && *p != '\n' && *p != '\r') w += 10;
  return w;
}

const OGLE_Callbacks kOwner = {
    [](OGLE_Rec* r, float* v) {
      Owner* o = of(r);
      v[0] = 0, v[1] = 100 - o->vis_h, v[2] = o->vis_w, v[3] = 100;
    },
    [](OGLE_Rec* r, float* v) {
      Owner* o = of(r);
      v[0] = -o->dx, v[1] = 100 - o->logical_h - o->dy, v[2] = o->wrap - o->dx, v[3] = 100 - o->dy;
    },
    [](OGLE_Rec* r, float h) { of(r)->logical_h = h; },
    [](OGLE_Rec* r, float x, float y) {
      of(r)->dx = x;
      of(r)->dy = y;
      ++of(r)->scrolls;
    },
    [](OGLE_Rec* r, const char** b, const char** e) {
      *b = of(r)->text.data();
      *e = *b + of(r)->text.size();
    },
    [](OGLE_Rec* r, int from, int to, const char* b, const char* e) {
      of(r)->text.replace((size_t)from, (size_t)(to - from), b ? std::string(b, e) : "");
    },
    [](OGLE_Rec*) { return 10.0f; },
    [](OGLE_Rec*, const char* b, const char* e) { return width_of(b, e); },
    [](OGLE_Rec*, const char* b, const char* e, float w) {
      const char* p = b;
      while (p < e) {
        const char* q = BTN_utf8_after(b, e, p);
        if (width_of(b, q) > w) break;
        p = q;
      }
      return (int)(p - b);
    },
    [](OGLE_Rec*, const char*, const char*, float) { return 0; },
    [](OGLE_Rec* r, const char* b, const char* e, float x, float y) {
      of(r)->drawn.push_back(std::string(b, e) + "@" + std::to_string((int)x) + "," +
                             std::to_string((int)y));
    },
    [](OGLE_Rec* r, const float* v) { of(r)->rects.push_back({v[0], v[1], v[2], v[3]}); },
    [](OGLE_Rec*, const char* b, const char* e) { return BTN_word_break(b, e); },
    [](OGLE_Rec* r, const char* p) {
      const std::string& t = of(r)->text;
      return BTN_utf8_after(t.data(), t.data() + t.size(), p);
    },
    [](OGLE_Rec* r, int pos) {
      const std::string& t = of(r)->text;
      return BTN_utf8_next_pos(t.data(), t.data() + t.size(), pos);
    },
    [](OGLE_Rec* r, int pos) {
      const std::string& t = of(r)->text;
      return BTN_utf8_prev_pos(t.data(), t.data() + t.size(), pos);
    },
};

Owner::Owner(const std::string& t, float wrap_width) : text(t), wrap(wrap_width) {
  rec = OGLE_Create(&kOwner, this);
  OGLE_Repaginate(rec);
}

// Key script tokens: a byte typed as it is, or one of these.
const char kBack = 8, kLeft = 28, kRight = 29, kUp = 30, kDown = 31;
enum { kShift = 0x1000, kHome = 0x200, kEnd = 0x300, kDel = 0x400, kBig = 0x500 /* "é" */ };

void run(Owner& o, const std::vector<int>& script) {
  for (int k : script) {
    int extend = (k & kShift) ? 1 : 0;
    switch (k & ~kShift) {
      case kHome: OGLE_MoveTo(o.rec, 0, extend); break;
      case kEnd: OGLE_MoveTo(o.rec, (int)o.text.size(), extend); break;
      case kDel: OGLE_DeleteForward(o.rec); break;
      case kBig: OGLE_Key_MBCS(o.rec, 2, "\xC3\xA9", extend); break;
      default: OGLE_Key(o.rec, (char)(k & 0xFF), extend);
    }
  }
}

TEST(TextEngine, KeystrokeScripts) {
  const struct {
    const char* name;
    const char* text;
    float wrap;
    int s, e, end_active;  // starting selection
    std::vector<int> keys;
    const char* want_text;
    int want_s, want_e, want_active;
  } cases[] = {
      {"typing at the caret", "", 1000, 0, 0, 1, {'a', 'b', 'c'}, "abc", 3, 3, 1},
      {"a byte over a selection", "abcdefgh", 1000, 2, 6, 1, {'X'}, "abXgh", 3, 3, 1},
      {"a two-byte character", "ab", 1000, 1, 1, 1, {kBig}, "a\xC3\xA9" "b", 3, 3, 1},
      {"left at 0 stays", "abc", 1000, 0, 0, 1, {kLeft}, "abc", 0, 0, 1},
      {"right at the end stays", "abc", 1000, 3, 3, 1, {kRight}, "abc", 3, 3, 1},
      {"right over a character", "\xC3\xA9x", 1000, 0, 0, 1, {kRight}, "\xC3\xA9x", 2, 2, 1},
      {"left collapses to the start", "abcdef", 1000, 2, 4, 1, {kLeft}, "abcdef", 2, 2, 1},
      {"right collapses to the end", "abcdef", 1000, 2, 4, 0, {kRight}, "abcdef", 4, 4, 0},
      {"shift+right twice", "abcdef", 1000, 3, 3, 1, {kRight | kShift, kRight | kShift},
       "abcdef", 3, 5, 1},
      {"then shift+left three times", "abcdef", 1000, 3, 3, 1,
       {kRight | kShift, kRight | kShift, kLeft | kShift, kLeft | kShift, kLeft | kShift},
       "abcdef", 2, 3, 0},
      {"backspace at 0", "abc", 1000, 0, 0, 0, {kBack}, "abc", 0, 0, 1},
      {"backspace a two-byte character", "a\xC3\xA9" "b", 1000, 3, 3, 1, {kBack}, "ab", 1, 1, 1},
      {"backspace the selection", "abcdef", 1000, 1, 4, 0, {kBack}, "aef", 1, 1, 1},
      {"delete forward", "a\xC3\xA9" "b", 1000, 1, 1, 1, {kDel}, "ab", 1, 1, 1},
      {"delete the selection", "abcdef", 1000, 1, 4, 1, {kDel}, "aef", 1, 1, 1},
      {"delete at the end", "abc", 1000, 3, 3, 1, {kDel}, "abc", 3, 3, 1},
      {"home and end", "abcdef", 1000, 3, 3, 1, {kHome}, "abcdef", 0, 0, 1},
      {"end", "abcdef", 1000, 3, 3, 1, {kEnd}, "abcdef", 6, 6, 1},
      {"shift+home selects to the start", "abcdef", 1000, 3, 3, 1, {kHome | kShift},
       "abcdef", 0, 3, 0},
      {"shift+home, shift+right shrinks", "abcdef", 1000, 3, 3, 1,
       {kHome | kShift, kRight | kShift}, "abcdef", 1, 3, 0},
      {"shift+end, then typing replaces", "abcdef", 1000, 2, 2, 1, {kEnd | kShift, 'Z'}, "abZ",
       3, 3, 1},
      // Lines of 5 characters: "abcd " "efgh " "ij".
      {"up on the first line", "abcd efgh ij", 50, 2, 2, 1, {kUp}, "abcd efgh ij", 0, 0, 1},
      {"down on the last line", "abcd efgh ij", 50, 11, 11, 1, {kDown}, "abcd efgh ij", 12, 12,
       1},
      {"down keeps the column", "abcd efgh ij", 50, 2, 2, 1, {kDown}, "abcd efgh ij", 7, 7, 1},
      {"down twice into a shorter line and back", "abcd efgh ij", 50, 4, 4, 1,
       {kDown, kDown, kUp}, "abcd efgh ij", 9, 9, 1},
      {"up collapses to the start", "abcd efgh ij", 50, 3, 8, 1, {kUp}, "abcd efgh ij", 3, 3, 1},
      {"shift+down extends, and again", "abcd efgh ij", 50, 1, 1, 1,
       {kDown | kShift, kDown | kShift}, "abcd efgh ij", 1, 11, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Owner o(c.text, c.wrap);
    o.rec->sel_start = c.s, o.rec->sel_end = c.e, o.rec->end_active = c.end_active;
    run(o, c.keys);
    EXPECT_EQ(o.text, c.want_text);
    EXPECT_EQ(o.start(), c.want_s);
    EXPECT_EQ(o.end(), c.want_e);
    EXPECT_EQ(o.rec->end_active, c.want_active);
  }
}

TEST(TextEngine, WordWrapLayout) {
  const struct {
    const char* text;
    float wrap;
    std::vector<int> starts;
  } cases[] = {
      {"", 50, {0}},
      {"abc", 50, {0}},
      {"ab cd", 50, {0}},                   // exactly the width fits
      {"ab cd ef", 50, {0, 6}},             // the blank stays, the word moves down
      {"abcdefgh", 30, {0, 1, 2, 3, 4, 5}}, // one character per line until "fgh" fits
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 20, {0, 2, 4, 6}},  // never half a character
      {"ab      ", 30, {0}},                // trailing blanks belong to the line
      {"ab\n", 50, {0}},                    // no empty line after a final line feed
      {"ab\ncd", 50, {0, 3}},
      {"a\r\nb", 50, {0, 2, 3}},            // CR ends a line, the LF another
      {"a \nb", 50, {0, 3}},                // a line feed after a blank still breaks
      {"one two three four", 90, {0, 8, 14}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Owner o(c.text, c.wrap);
    EXPECT_EQ(o.rec->line_starts, c.starts);
    EXPECT_FLOAT_EQ(o.logical_h, 10.0f * c.starts.size());
  }
  // Laying out a shorter text again cuts the old lines away.
  Owner o("abcd efgh ij", 50);
  ASSERT_EQ(o.rec->line_starts.size(), 3u);
  o.text = "ab";
  OGLE_Repaginate(o.rec);
  EXPECT_EQ(o.rec->line_starts, std::vector<int>{0});
}

TEST(TextEngine, ClickAndDragPositions) {
  // Lines "abcd " "efgh\n" "ij" under the owner's top edge at y 100, 10 high each.
  const struct {
    float x, y;
    int want;
  } clicks[] = {
      {25, 95, 2},    // inside line 0: the characters that fit left of x
      {-40, 95, 0},   // left of the text: clamped to the left edge
      {25, 85, 7},    // line 1
      {400, 85, 9},   // right of line 1: its end, before its line feed
      {5, 150, 0},    // above the text
      {5, 50, 12},    // below the last line: the end
      {15, 75, 11},
  };
  for (const auto& c : clicks) {
    Owner o("abcd efgh\nij", 50);
    OGLE_Click(o.rec, c.x, c.y, 0);
    EXPECT_EQ(o.start(), c.want) << c.x << "," << c.y;
    EXPECT_EQ(o.end(), c.want);
  }

  Owner o("abcd efgh\nij", 50);
  OGLE_Click(o.rec, 25, 95, 0);  // caret at 2
  OGLE_Drag(o.rec, 25, 85);      // to 7
  EXPECT_EQ(o.start(), 2);
  EXPECT_EQ(o.end(), 7);
  EXPECT_EQ(o.rec->end_active, 1);
  OGLE_Drag(o.rec, 0, 95);  // back past the anchor: the ends swap, the start is active
  EXPECT_EQ(o.start(), 0);
  EXPECT_EQ(o.end(), 2);
  EXPECT_EQ(o.rec->end_active, 0);
  // A click with extend before the selection moves the start; after it, the end.
  OGLE_SetSelection(o.rec, 3, 5);
  OGLE_Click(o.rec, 15, 95, 1);
  EXPECT_EQ(o.start(), 1);
  EXPECT_EQ(o.end(), 5);
  EXPECT_EQ(o.rec->end_active, 0);
  OGLE_Click(o.rec, 15, 85, 1);
  EXPECT_EQ(o.start(), 1);
  EXPECT_EQ(o.end(), 6);
  EXPECT_EQ(o.rec->end_active, 1);
}

TEST(TextEngine, ReplaceTextMovesTheSelection) {
  const struct {
    const char* name;
    int s, e, from, to;
    const char* bytes;
    int want_s, want_e;
  } cases[] = {
      {"exactly the selection: the new bytes stay selected", 2, 4, 2, 4, "XYZ", 2, 5},
      {"insert at the caret: the caret follows", 3, 3, 3, 3, "XY", 5, 5},
      {"before the selection: both ends shift", 4, 6, 0, 2, "", 2, 4},
      {"after the start: unchanged", 2, 4, 3, 3, "XY", 2, 4},
      {"a deletion that swallows the caret", 5, 5, 2, 7, "", 2, 2},
      {"inside the selection, past the new end: kept in the text", 2, 8, 3, 8, "", 2, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Owner o("abcdefgh");
    OGLE_SetSelection(o.rec, c.s, c.e);
    std::string b = c.bytes;
    OGLE_ReplaceText(o.rec, c.from, c.to, b.data(), b.data() + b.size());
    EXPECT_EQ(o.start(), c.want_s);
    EXPECT_EQ(o.end(), c.want_e);
  }
  // The owner's clamp: a selection beyond the text comes back into it, ordered.
  Owner o("abc");
  OGLE_SetSelection(o.rec, 9, 1);
  EXPECT_EQ(o.start(), 1);
  EXPECT_EQ(o.end(), 3);
}

TEST(TextEngine, DrawingCalls) {
  // A selection over three lines: the part of the first, the whole second, the head of the last.
  Owner o("abcd efgh ijk", 50);
  OGLE_SetSelection(o.rec, 2, 12);
  OGLE_Draw(o.rec, 1);
  std::vector<std::vector<float>> want = {{20, 90, 50, 100}, {0, 80, 50, 90}, {0, 70, 20, 80}};
  EXPECT_EQ(o.rects, want) << "no caret while a selection shows";
  EXPECT_EQ(o.drawn, (std::vector<std::string>{"abcd @0,90", "efgh @0,80", "ijk@0,70"}));

  // The caret: an upright rectangle on its line; none with show_caret 0.
  const struct {
    const char* text;
    int caret;
    std::vector<float> want;
  } carets[] = {
      {"", 0, {0, 90, 0, 100}},            // an empty text has one line at the left
      {"abcd efgh", 7, {20, 80, 20, 90}},  // second line (wrapped after "abcd ")
      {"ab\n", 3, {20, 90, 20, 100}},      // after a final line feed: the end of the last line
  };
  for (const auto& c : carets) {
    SCOPED_TRACE(c.text);
    Owner w(c.text, 50);
    OGLE_SetSelection(w.rec, c.caret, c.caret);
    OGLE_Draw(w.rec, 0);
    EXPECT_TRUE(w.rects.empty());
    OGLE_Draw(w.rec, 1);
    ASSERT_EQ(w.rects.size(), 1u);
    EXPECT_EQ(w.rects[0], c.want);
  }

  // Only the visible lines are drawn: a window one line high, scrolled to the second line.
  Owner v("abcd efgh ijk", 50);
  v.vis_h = 10;
  v.dy = -10;  // logical top at 110: line 1 is in view
  OGLE_Draw(v.rec, 0);
  EXPECT_EQ(v.drawn, (std::vector<std::string>{"efgh @0,90"}));
}

TEST(TextEngine, RevealScrollsSideways) {
  // A field 50 wide over one long line: the caret leaving the right edge scrolls it to stand at
  // the right edge; leaving the left edge, at the left edge.
  Owner o("abcdefghijkl");
  o.vis_w = 50;
  o.vis_h = 10;
  OGLE_SetSelection(o.rec, 0, 0);
  for (int i = 0; i < 5; ++i) OGLE_Key(o.rec, kRight, 0);
  EXPECT_EQ(o.scrolls, 0) << "the caret at x 50 is still in view";
  OGLE_Key(o.rec, kRight, 0);
  EXPECT_FLOAT_EQ(o.dx, 10);
  EXPECT_FLOAT_EQ(o.dy, 0);
  OGLE_MoveTo(o.rec, 12, 0);
  EXPECT_FLOAT_EQ(o.dx, 70);
  OGLE_MoveTo(o.rec, 3, 0);
  EXPECT_FLOAT_EQ(o.dx, 30);
  int n = o.scrolls;
  OGLE_RevealSelection(o.rec);
  EXPECT_EQ(o.scrolls, n) << "no request when nothing would move";
}

// The class face runs the same engine through the object's own operations.
class StringEditor : public OGLE {
 public:
  std::string text;
  void GetVisibleBounds(float* v) override { v[0] = 0, v[1] = 0, v[2] = 100, v[3] = 10; }
  void GetLogicalBounds(float* v) override { v[0] = 0, v[1] = 0, v[2] = 100, v[3] = 10; }
  void SetLogicalHeight(float) override {}
  void ScrollTo(float, float) override {}
  void GetText(const char** b, const char** e) override {
    *b = text.data();
    *e = *b + text.size();
  }
  void ReplaceText(int f, int t, const char* b, const char* e) override {
    text.replace((size_t)f, (size_t)(t - f), b ? std::string(b, e) : "");
  }
  float GetLineHeight() override { return 10; }
  float MeasureString(const char* b, const char* e) override { return width_of(b, e); }
  int FitStringFwd(const char* b, const char* e, float w) override {
    return std::min((int)(e - b), (int)(w / 10));
  }
  int FitStringRev(const char*, const char*, float) override { return 0; }
  void DrawString(const char*, const char*, float, float) override {}
  void DrawSelection(const float*) override {}
  const char* WordBreak(const char* b, const char* e) override { return BTN_word_break(b, e); }
  const char* MBCS_Next(const char* p) override { return p + 1; }
  int MBCS_NextPos(int p) override { return p + 1; }
  int MBCS_PrevPos(int p) override { return p - 1; }
};

TEST(TextEngine, ClassFace) {
  StringEditor ed;
  ed.Repaginate();
  ed.Key('h', 0);
  ed.Key('i', 0);
  ed.Click(10, 5, 0);
  ed.Key('-', 0);
  int s = -1, e = -1;
  ed.GetSelection(&s, &e);
  EXPECT_EQ(ed.text, "h-i");
  EXPECT_EQ(s, 2);
  EXPECT_EQ(e, 2);
}

TEST(TextFieldBytes, CutNeverSplitsACharacter) {
  const struct {
    std::string text;
    size_t max;
    std::string want;
  } cases[] = {
      {"abcdef", 5, "abcde"},
      {"abc", 5, "abc"},
      {"ab\xC3\xA9", 3, "ab"},                 // "é" would be cut in two: it goes whole
      {"ab\xC3\xA9", 4, "ab\xC3\xA9"},
      {"\xE2\x82\xAC\xE2\x82\xAC", 5, "\xE2\x82\xAC"},  // two euro signs into 5 bytes
      {"\xF0\x9F\x98\x80", 2, ""},
  };
  for (const auto& c : cases) {
    std::string t = c.text;
    BTN_utf8_cut(t, c.max);
    EXPECT_EQ(t, c.want) << c.max;
  }
  std::string cyr;
  for (int i = 0; i < 16; ++i) cyr += "\xD0\x96";  // 32 bytes
  std::string named = "x" + cyr;                    // 33 bytes: "x" and 16 letters
  BTN_utf8_cut(named, 30);
  EXPECT_EQ(named.size(), 29u) << "x and 14 letters; the 15th would be split";
}

TEST(TextFieldBytes, EncodeAndStep) {
  const struct {
    int c;
    const char* bytes;
  } enc[] = {{'a', "a"}, {0xE9, "\xC3\xA9"}, {0x416, "\xD0\x96"}, {0x20AC, "\xE2\x82\xAC"},
             {0x1F600, "\xF0\x9F\x98\x80"}, {0xD800, ""}, {0x110000, ""}, {-1, ""}};
  for (const auto& e : enc) {
    char out[4];
    int n = BTN_utf8_encode(e.c, out);
    EXPECT_EQ(std::string(out, (size_t)n), e.bytes) << e.c;
  }
  // Stepping over "a", "é", "€": positions 0, 1, 3, 6.
  std::string t = "a\xC3\xA9\xE2\x82\xAC";
  const char* b = t.data();
  const char* e = b + t.size();
  EXPECT_EQ(BTN_utf8_next_pos(b, e, 0), 1);
  EXPECT_EQ(BTN_utf8_next_pos(b, e, 1), 3);
  EXPECT_EQ(BTN_utf8_next_pos(b, e, 2), 3);  // from inside a character: to the next one
  EXPECT_EQ(BTN_utf8_next_pos(b, e, 3), 6);
  EXPECT_EQ(BTN_utf8_next_pos(b, e, 6), 7);  // past the end, for the engine to clamp
  EXPECT_EQ(BTN_utf8_prev_pos(b, e, 6), 3);
  EXPECT_EQ(BTN_utf8_prev_pos(b, e, 3), 1);
  EXPECT_EQ(BTN_utf8_prev_pos(b, e, 1), 0);
  EXPECT_EQ(BTN_utf8_prev_pos(b, e, 0), -1);
}

}  // namespace

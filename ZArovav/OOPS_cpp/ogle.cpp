// The text-editing engine: see ogle.h.
#include "ogle.h"

#include <algorithm>
#include <cmath>

namespace {

// The engine classifies single bytes only, always as unsigned values (UTF-8 lead and
// continuation bytes are never white space).
bool is_space(char c) {
  // Tab, line feed, vertical tab, form feed and carriage return are bytes 9 through 13, so one
  // range test covers all five.
  unsigned char u = (unsigned char)c;
  return u == ' ' || (u >= '\t' && u <= '\r');
}
bool is_break(char c) { return c == '\n' || c == '\r'; }

// Holds two pointers into the owner's bytes; the engine keeps no text of its own.
struct text_t {
  const char* begin;
  const char* end;
  int len() const { return (int)(end - begin); }
};

// Zero-filled first, so an owner that writes nothing, a null begin or an end before begin all
// yield an empty range with len() 0.
text_t get_text(OGLE_Rec* r) {
  text_t t{nullptr, nullptr};
  r->cb.GetText(r, &t.begin, &t.end);
  if (!t.begin || t.end < t.begin) t.end = t.begin;
  return t;
}

// Fields follow the header's left, bottom, right, top order of the callbacks' float arrays.
struct rect_t {
  float l, b, r, t;
};
// Zero-filled, so an owner that writes nothing gives an empty rectangle at the origin.
rect_t visible(OGLE_Rec* r) {
  float v[4] = {0, 0, 0, 0};
  r->cb.GetVisibleBounds(r, v);
  return {v[0], v[1], v[2], v[3]};
}
rect_t logical(OGLE_Rec* r) {
  float v[4] = {0, 0, 0, 0};
  r->cb.GetLogicalBounds(r, v);
  return {v[0], v[1], v[2], v[3]};
}

// Zero until the first OGLE_Repaginate; every later layout leaves at least one line.
int nlines(OGLE_Rec* r) { return (int)r->line_starts.size(); }

// The line holding position p: the last line starting at or before p; -1 without a layout.
int line_of(OGLE_Rec* r, int p) {
  const std::vector<int>& s = r->line_starts;
  if (s.empty()) return -1;
  int i = (int)(std::upper_bound(s.begin(), s.end(), p) - s.begin()) - 1;
  return std::max(i, 0);
}
// Line -1 starts at 0 and a line past the layout starts at the text's length, so callers need not
// test the index.
int line_start(OGLE_Rec* r, int i, int len) {
  if (i < 0) return 0;
  if (i < nlines(r)) return r->line_starts[i];
  return len;
}
// A line's end is the next line's first byte: its range includes its line break.
int line_end(OGLE_Rec* r, int i, int len) {
  if (i + 1 < nlines(r) && i + 1 >= 0) return r->line_starts[i + 1];
  return len;
}
// The end of line i without its closing line break, for placing a point on the line: a point
// right of a line's text stays on that line instead of landing after its line feed.
int line_text_end(OGLE_Rec* r, const text_t& t, int i) {
  int s = line_start(r, i, t.len()), e = line_end(r, i, t.len());
  // Example: a line "ab\n" at offsets 0..3 gives 2, so a point right of "ab" lands before the line
  // feed.
  if (e > s && is_break(t.begin[e - 1])) --e;
  return e;
}

// An empty or reversed range is width 0 without asking the owner.
float measure(OGLE_Rec* r, const text_t& t, int from, int to) {
  if (to <= from) return 0;
  return r->cb.MeasureString(r, t.begin + from, t.begin + to);
}

// Swapping the ends also flips end_active, so the same position stays the moving one: start 8, end
// 3 with the end active becomes start 3, end 8 with the start active.
void order(OGLE_Rec* r) {
  if (r->sel_end < r->sel_start) {
    std::swap(r->sel_start, r->sel_end);
    r->end_active = 1 - r->end_active;
  }
}

// Clamps each end into [0, length]; clamping keeps their order, so no reordering is needed
// afterwards.
void clamp_sel(OGLE_Rec* r) {
  int len = get_text(r).len();
  r->sel_end = std::min(std::max(r->sel_end, 0), len);
  r->sel_start = std::min(std::max(r->sel_start, 0), len);
}

// The owner's character step, kept moving forward and inside the text whatever it answers.
const char* next_char(OGLE_Rec* r, const char* p, const char* end) {
  const char* q = r->cb.MBCS_Next(r, p);
  if (q <= p) q = p + 1;
  return std::min(q, end);
}

// The length in bytes of the line that starts at cur.
int line_length(OGLE_Rec* r, const text_t& t, int cur, float wrap) {
  const char* end = t.end;
  const char* seg = t.begin + cur;
  if (seg >= end) return 0;
  const char* p = seg;
  int used = 0;
  float acc = 0;
  for (;;) {
    // A white-space run; a line break in it ends the line where it stands.
    while (p < end && is_space(*p) && !is_break(*p)) p = next_char(r, p, end);
    if (p >= end) return used + (int)(p - seg);  // trailing blanks stay, whatever their width
    // seg is the previous word's end here, so ws is the width of the blanks between the two words.
    float ws = p > seg ? r->cb.MeasureString(r, seg, p) : 0.0f;
    used += (int)(p - seg);
    // The break byte belongs to this line, so the next line starts just after it.
    if (is_break(*p)) return used + 1;
    const char* q = r->cb.WordBreak(r, p, end);
    // An owner answer that makes no progress becomes one character, so the loop always advances.
    if (q <= p) q = next_char(r, p, end);
    if (q > end) q = end;
    acc = (ws + acc) + r->cb.MeasureString(r, p, q);
    // A wrap width of 0 or less sends every word here, one line per word or per character.
    if (acc > wrap) {
      if (used > 0) return used;  // the word begins the next line
      // A word wider than the line at its start: one character per line until the rest fits.
      return (int)(next_char(r, p, end) - p);
    }
    used += (int)(q - p);
    if (q >= end) return used;
    // The next run's width is measured from this word's end.
    seg = p = q;
  }
}

}  // namespace

// The callback table is copied into the record, so the caller's table need not outlive it.
OGLE_Rec* OGLE_Create(const OGLE_Callbacks* callbacks, void* ref) {
  OGLE_Rec* r = new OGLE_Rec;
  r->cb = *callbacks;
  r->ref = ref;
  return r;
}

// Deleting null does nothing.
void OGLE_Destroy(OGLE_Rec* rec) { delete rec; }

void* OGLE_GetRef(OGLE_Rec* rec) { return rec->ref; }

void OGLE_GetSelection(OGLE_Rec* rec, int* start, int* end) {
  if (start) *start = rec->sel_start;
  if (end) *end = rec->sel_end;
}

// Ordering before clamping keeps end_active on the side the caller gave as end, even when start >
// end.
void OGLE_SetSelection(OGLE_Rec* rec, int start, int end) {
  rec->sel_start = start;
  rec->sel_end = end;
  order(rec);
  clamp_sel(rec);
}

// Reuses the vector: entries are overwritten in place and the resize drops what the previous
// layout left beyond the new last line. Example: 12 bytes measured as lines of 5, 5 and 2 give
// starts {0, 5, 10} and a height of 3 lines; an empty text keeps the single start 0. A text ending
// in a line break gets no empty line after it.
void OGLE_Repaginate(OGLE_Rec* rec) {
  rect_t lb = logical(rec);
  float wrap = lb.r - lb.l;
  float h = rec->cb.GetLineHeight(rec);
  text_t t = get_text(rec);
  std::vector<int>& starts = rec->line_starts;
  if (starts.empty())
    starts.push_back(0);
  else
    starts[0] = 0;
  size_t line = 0;
  int cur = 0;
  for (;;) {
    int n = line_length(rec, t, cur, wrap);
    int next = cur + n;
    if (n <= 0 || next >= t.len()) {
      starts.resize(line + 1);
      break;
    }
    ++line;
    if (line < starts.size())
      starts[line] = next;
    else
      starts.push_back(next);
    cur = next;
  }
  rec->cb.SetLogicalHeight(rec, (float)starts.size() * h);
}

int OGLE_CoordToCharPos(OGLE_Rec* rec, float x, float y) {
  rect_t lb = logical(rec);
  float h = rec->cb.GetLineHeight(rec);
  text_t t = get_text(rec);
  x = std::min(std::max(x, lb.l), lb.r);
  if (h <= 0) return 0;
  float fl = std::floor((lb.t - y) / h);
  if (fl < 0) return 0;
  if (fl >= (float)nlines(rec)) return t.len();
  int line = (int)fl;
  int s = line_start(rec, line, t.len());
  int e = line_text_end(rec, t, line);
  int fit = rec->cb.FitStringFwd(rec, t.begin + s, t.begin + e, x - lb.l);
  return s + std::min(std::max(fit, 0), e - s);
}

// goal_x is filled only when it is -1, so a run of Up and Down presses keeps the column of the
// first; a target line before the first gives 0, past the last the length.
int OGLE_CharPosVerticalAdjust(OGLE_Rec* rec, int pos, int lines, float& goal_x) {
  text_t t = get_text(rec);
  int L = line_of(rec, pos);
  if (L < 0) return pos;
  if (goal_x == -1) goal_x = measure(rec, t, line_start(rec, L, t.len()), pos);
  int T = L + lines;
  if (T < 0) return 0;
  if (T >= nlines(rec)) return t.len();
  int s = line_start(rec, T, t.len());
  int e = line_text_end(rec, t, T);
  int fit = rec->cb.FitStringFwd(rec, t.begin + s, t.begin + e, goal_x);
  return s + std::min(std::max(fit, 0), e - s);
}

// The y tested is the line's top when the end is active and its bottom when the start is, the edge
// the motion goes toward. Each offset changes only when the point lies outside the visible window
// on that axis, and ScrollTo is called only if one changed.
void OGLE_RevealSelection(OGLE_Rec* rec) {
  text_t t = get_text(rec);
  rect_t vb = visible(rec), lb = logical(rec);
  float h = rec->cb.GetLineHeight(rec);
  int p = rec->end_active ? rec->sel_end : rec->sel_start;
  int L = std::max(line_of(rec, p), 0);
  float x = lb.l + measure(rec, t, line_start(rec, L, t.len()), p);
  float y = lb.t - (float)(L - rec->end_active + 1) * h;
  float dx0 = vb.l - lb.l, dy0 = vb.b - lb.b;
  float dx = dx0, dy = dy0;
  if (x < vb.l)
    dx = x - lb.l;
  else if (x > vb.r)
    dx = x - lb.l - (vb.r - vb.l);
  if (y < vb.b)
    dy = y - lb.b;
  else if (y > vb.t)
    dy = y - lb.b - (vb.t - vb.b);
  if (dx != dx0 || dy != dy0) rec->cb.ScrollTo(rec, dx, dy);
}

// The visible lines come from the distance below the logical top. Example: top 100, height 20,
// visible top 70 and bottom 10 give first 1 and last ceil(90 / 20) = 5, capped at the line count.
// Selection bands are drawn first, then each line's text with its break at that line's bottom
// edge, then the caret.
void OGLE_Draw(OGLE_Rec* rec, int show_caret) {
  text_t t = get_text(rec);
  rect_t vb = visible(rec), lb = logical(rec);
  float h = rec->cb.GetLineHeight(rec);
  if (h <= 0) return;
  int n = nlines(rec);
  int first = std::max(0, (int)std::floor((lb.t - vb.t) / h));
  int last = std::min(n, (int)std::ceil((lb.t - vb.b) / h));
  if (last <= first) return;
  int ss = rec->sel_start, se = rec->sel_end;
  if (ss < se) {
    for (int i = first; i < last; ++i) {
      int s = line_start(rec, i, t.len()), e = line_end(rec, i, t.len());
      float band[4] = {0, lb.t - (float)(i + 1) * h, 0, lb.t - (float)i * h};
      // Bands by case: a line holding the selection's start runs from it to its end or the right
      // edge; a line wholly inside is full width; a line where the selection ends runs from the
      // left edge to the end; the first line after it stops the loop.
      if (e <= ss) continue;
      if (s < ss) {
        band[0] = lb.l + measure(rec, t, s, ss);
        band[2] = se < e ? lb.l + measure(rec, t, s, se) : lb.r;
      } else if (e < se) {
        band[0] = lb.l;
        band[2] = lb.r;
      } else if (se <= s) {
        break;
      } else {
        band[0] = lb.l;
        band[2] = lb.l + measure(rec, t, s, se);
      }
      rec->cb.DrawSelection(rec, band);
    }
  }
  for (int i = first; i < last; ++i) {
    int s = line_start(rec, i, t.len()), e = line_end(rec, i, t.len());
    rec->cb.DrawString(rec, t.begin + s, t.begin + e, lb.l, lb.t - (float)(i + 1) * h);
  }
  if (!show_caret || ss != se) return;
  for (int i = first; i < last; ++i) {
    int s = line_start(rec, i, t.len()), e = line_end(rec, i, t.len());
    if (s > ss) break;
    // A caret at a line's end belongs to the next line, which starts there, except at the end of
    // the text on the last line.
    if (ss < e || (ss == e && i == n - 1)) {
      float x = lb.l + measure(rec, t, s, ss);
      float caret[4] = {x, lb.t - (float)(i + 1) * h, x, lb.t - (float)i * h};
      rec->cb.DrawSelection(rec, caret);
      break;
    }
  }
}

// An extending click before the start moves the start; any other moves the end, which then becomes
// the active side.
void OGLE_Click(OGLE_Rec* rec, float x, float y, int extend) {
  rec->goal_x = -1;
  int c = OGLE_CoordToCharPos(rec, x, y);
  if (!extend) {
    rec->sel_start = rec->sel_end = c;
    rec->end_active = 1;
  } else if (c < rec->sel_start) {
    rec->sel_start = c;
    rec->end_active = 0;
  } else {
    rec->sel_end = c;
    rec->end_active = 1;
  }
  order(rec);
  clamp_sel(rec);
  OGLE_RevealSelection(rec);
}

void OGLE_Drag(OGLE_Rec* rec, float x, float y) {
  rec->goal_x = -1;
  int c = OGLE_CoordToCharPos(rec, x, y);
  (rec->end_active ? rec->sel_end : rec->sel_start) = c;
  order(rec);
  clamp_sel(rec);
  OGLE_RevealSelection(rec);
}

void OGLE_MoveTo(OGLE_Rec* rec, int pos, int extend) {
  rec->goal_x = -1;
  if (extend) {
    (rec->end_active ? rec->sel_end : rec->sel_start) = pos;
    order(rec);
  } else {
    rec->sel_start = rec->sel_end = pos;
    rec->end_active = 1;
  }
  clamp_sel(rec);
  OGLE_RevealSelection(rec);
}

// The selection moves before the owner's edit. An edit beginning after the start leaves it alone;
// one covering the start shifts only the end, collapsing to a caret if it ends before the start;
// one wholly before shifts both. Example: caret 10 and 3 bytes at 2..5 replaced by 1 gives d -2,
// so the caret goes to 8.
void OGLE_ReplaceText(OGLE_Rec* rec, int from, int to, const char* begin, const char* end) {
  if (end < begin) end = begin;
  int d = (int)(end - begin) - (to - from);
  if (from > rec->sel_start) {
    // after the start: the selection stays
  } else if (rec->sel_start < to) {
    rec->sel_end += d;
    if (rec->sel_end < rec->sel_start) rec->sel_start = rec->sel_end = std::max(from, rec->sel_start + d);
  } else {
    rec->sel_start += d;
    rec->sel_end += d;
  }
  rec->cb.ReplaceText(rec, from, to, begin, end);
  OGLE_Repaginate(rec);
  // A range that began inside the selection can leave its end past the shortened text.
  clamp_sel(rec);
}

void OGLE_Key(OGLE_Rec* rec, char key, int extend) {
  unsigned char k = (unsigned char)key;
  // Every key but Up and Down forgets goal_x.
  if (k != 30 && k != 31) rec->goal_x = -1;
  int& ss = rec->sel_start;
  int& se = rec->sel_end;
  switch (k) {
    case 8:
      if (ss < se) {
        rec->cb.ReplaceText(rec, ss, se, nullptr, nullptr);
        se = ss;
        OGLE_Repaginate(rec);
        OGLE_RevealSelection(rec);
      } else if (ss > 0) {
        int p = rec->cb.MBCS_PrevPos(rec, ss);
        if (p >= ss) p = ss - 1;
        if (p < 0) p = 0;
        rec->cb.ReplaceText(rec, p, ss, nullptr, nullptr);
        ss = se = p;
        OGLE_Repaginate(rec);
        OGLE_RevealSelection(rec);
      }
      rec->end_active = 1;
      return;
    case 28:
    case 29: {
      // Owner answers are not checked; the clamp below keeps them in the text, so a PrevPos of -1
      // at position 0 becomes 0.
      auto step = [&](int p) {
        return k == 28 ? rec->cb.MBCS_PrevPos(rec, p) : rec->cb.MBCS_NextPos(rec, p);
      };
      if (extend) {
        int& e = rec->end_active ? se : ss;
        e = step(e);
        order(rec);
      } else if (ss == se) {
        ss = se = step(ss);
      } else if (k == 28) {
        se = ss;
      } else {
        ss = se;
      }
      clamp_sel(rec);
      OGLE_RevealSelection(rec);
      return;
    }
    case 30:
    case 31: {
      int lines = k == 30 ? -1 : 1;
      if (extend) {
        // Up and Down move the other end than Left and Right do; ordering flips the flag when
        // the ends cross, so a run of presses keeps extending the same way.
        int& e = rec->end_active ? ss : se;
        e = OGLE_CharPosVerticalAdjust(rec, e, lines, rec->goal_x);
        order(rec);
      } else if (ss == se) {
        ss = se = OGLE_CharPosVerticalAdjust(rec, ss, lines, rec->goal_x);
      } else if (k == 30) {
        se = ss;
      } else {
        ss = se;
      }
      clamp_sel(rec);
      OGLE_RevealSelection(rec);
      return;
    }
    default:
      rec->cb.ReplaceText(rec, ss, se, &key, &key + 1);
      se = ss = ss + 1;
      rec->end_active = 1;
      OGLE_Repaginate(rec);
      OGLE_RevealSelection(rec);
      return;
  }
}

// A count of 0 or less does nothing; the caret lands after the inserted bytes.
void OGLE_Key_MBCS(OGLE_Rec* rec, int count, const char* bytes, int extend) {
  if (count == 1) {
    OGLE_Key(rec, bytes[0], extend);
    return;
  }
  if (count <= 0) return;
  rec->goal_x = -1;
  rec->cb.ReplaceText(rec, rec->sel_start, rec->sel_end, bytes, bytes + count);
  rec->sel_end = rec->sel_start = rec->sel_start + count;
  rec->end_active = 1;
  OGLE_Repaginate(rec);
  OGLE_RevealSelection(rec);
}

// A selection is deleted through the Backspace path; the owner's next position is forced forward
// and kept at or before the length.
void OGLE_DeleteForward(OGLE_Rec* rec) {
  rec->goal_x = -1;
  if (rec->sel_start < rec->sel_end) {
    OGLE_Key(rec, 8, 0);
    return;
  }
  int len = get_text(rec).len();
  int c = rec->sel_start;
  if (c >= len) return;
  int n = rec->cb.MBCS_NextPos(rec, c);
  if (n <= c) n = c + 1;
  if (n > len) n = len;
  rec->cb.ReplaceText(rec, c, n, nullptr, nullptr);
  rec->sel_start = rec->sel_end = c;
  rec->end_active = 1;
  OGLE_Repaginate(rec);
  OGLE_RevealSelection(rec);
}

// --- The class face: trampolines from the callback slots to the object's operations ---------

#define OGLE_OBJ(rec) (static_cast<OGLE*>((rec)->ref))

// Each trampoline recovers the object from the record's ref, set by the constructor, and forwards
// to its virtual operation.
void OGLE::GetVisibleBoundsCB(OGLE_Rec* r, float* v) { OGLE_OBJ(r)->GetVisibleBounds(v); }
void OGLE::GetLogicalBoundsCB(OGLE_Rec* r, float* v) { OGLE_OBJ(r)->GetLogicalBounds(v); }
void OGLE::SetLogicalHeightCB(OGLE_Rec* r, float h) { OGLE_OBJ(r)->SetLogicalHeight(h); }
void OGLE::ScrollToCB(OGLE_Rec* r, float dx, float dy) { OGLE_OBJ(r)->ScrollTo(dx, dy); }
void OGLE::GetTextCB(OGLE_Rec* r, const char** b, const char** e) { OGLE_OBJ(r)->GetText(b, e); }
void OGLE::ReplaceTextCB(OGLE_Rec* r, int f, int t, const char* b, const char* e) {
  OGLE_OBJ(r)->ReplaceText(f, t, b, e);
}
float OGLE::GetLineHeightCB(OGLE_Rec* r) { return OGLE_OBJ(r)->GetLineHeight(); }
float OGLE::MeasureStringCB(OGLE_Rec* r, const char* b, const char* e) {
  return OGLE_OBJ(r)->MeasureString(b, e);
}
int OGLE::FitStringFwdCB(OGLE_Rec* r, const char* b, const char* e, float w) {
  return OGLE_OBJ(r)->FitStringFwd(b, e, w);
}
int OGLE::FitStringRevCB(OGLE_Rec* r, const char* b, const char* e, float w) {
  return OGLE_OBJ(r)->FitStringRev(b, e, w);
}
void OGLE::DrawStringCB(OGLE_Rec* r, const char* b, const char* e, float x, float y) {
  OGLE_OBJ(r)->DrawString(b, e, x, y);
}
void OGLE::DrawSelectionCB(OGLE_Rec* r, const float* v) { OGLE_OBJ(r)->DrawSelection(v); }
const char* OGLE::WordBreakCB(OGLE_Rec* r, const char* b, const char* e) {
  return OGLE_OBJ(r)->WordBreak(b, e);
}
const char* OGLE::MBCS_NextCB(OGLE_Rec* r, const char* p) { return OGLE_OBJ(r)->MBCS_Next(p); }
int OGLE::MBCS_NextPosCB(OGLE_Rec* r, int p) { return OGLE_OBJ(r)->MBCS_NextPos(p); }
int OGLE::MBCS_PrevPosCB(OGLE_Rec* r, int p) { return OGLE_OBJ(r)->MBCS_PrevPos(p); }

// Positional initialization: the order must match the slots of OGLE_Callbacks field for field.
const OGLE_Callbacks OGLE::kTrampolines = {
    GetVisibleBoundsCB, GetLogicalBoundsCB, SetLogicalHeightCB, ScrollToCB,
    GetTextCB,          ReplaceTextCB,      GetLineHeightCB,    MeasureStringCB,
    FitStringFwdCB,     FitStringRevCB,     DrawStringCB,       DrawSelectionCB,
    WordBreakCB,        MBCS_NextCB,        MBCS_NextPosCB,     MBCS_PrevPosCB};

// The record's ref is this object, which is what OGLE_GetRef returns and each trampoline casts
// back.
OGLE::OGLE() : rec_(OGLE_Create(&kTrampolines, this)) {}

OGLE::~OGLE() { OGLE_Destroy(rec_); }

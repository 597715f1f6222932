// The drawing layer under every widget: the drawing record, label splitting and drawing, atlas
// sprites, horizontal and vertical strips, nine-slice panels, sub-window backgrounds, close
// boxes, tabs and the heading dial.
// Sections: drawing calls | labels | strips | panels | windows and boxes | tabs and dial
#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "OGL_font.h"
#include "OGL_draw.h"
#include "OGL_state.h"
#include "OGL_view.h"
#include "butn.h"
#include "butn_emit.h"
#include "colr.h"
#include "help.h"
#include "hl_alert.h"
#include "hl_event.h"
#include "hl_types.h"
#include "tman.h"
#include "wins.h"

// ---------------------------------------------------------------------------------------------
// Drawing calls

static std::vector<BTN_draw_op>* g_record = nullptr;

// Sets the target that every emitter below checks first: while it is not null they append a
// BTN_draw_op and return without touching GL. Passing null goes back to drawing.
void BTN_record_to(std::vector<BTN_draw_op>* ops) { g_record = ops; }

void btn_image_size(int slot, float* w, float* h) {
  if (slot == 362) {
    *w = 1024;
    *h = 128;
  } else {
    *w = 512;
    *h = 512;
  }
}

// Copies the piece's corners and image pixels unchanged, so recorded quads stay in UI units and
// atlas pixels. Only called while g_record is set.
static void record_quad(int slot, int colour, float alpha, const btn_piece& p) {
  BTN_draw_op op;
  op.kind = 'q';
  op.slot = slot;
  op.colour = colour;
  op.alpha = alpha;
  op.x0 = p.x0;
  op.y0 = p.y0;
  op.x1 = p.x1;
  op.y1 = p.y1;
  op.s0 = p.s0;
  op.t0 = p.t0;
  op.s1 = p.s1;
  op.t1 = p.t1;
  g_record->push_back(op);
}

// Draws all pieces of one strip or panel in a single GL_QUADS batch, with one state setup, bind
// and colour. Recording appends one 'q' op per piece. An empty list draws nothing and skips the
// state setup.
void btn_emit_pieces(int slot, int colour, float alpha, const std::vector<btn_piece>& pieces) {
  if (g_record) {
    for (const btn_piece& p : pieces) record_quad(slot, colour, alpha, p);
    return;
  }
  if (pieces.empty()) return;
  float iw, ih;
  btn_image_size(slot, &iw, &ih);
  OGL_setstate(1, 1, 1, al_blend, 1, 1);
  tman.bind_ref(slot, 0, 0);
  col_to_gl(colour, alpha);
  float ox = wins.swin_x, oy = wins.swin_y;
  glBegin(GL_QUADS);
  for (const btn_piece& p : pieces) {
    // Example: atlas column 102 on the 512-wide interface atlas becomes 102 / 512 = 0.19921875.
    float s0 = p.s0 / iw, s1 = p.s1 / iw, t0 = p.t0 / ih, t1 = p.t1 / ih;
    glTexCoord2f(s0, t0);
    glVertex2f(ox + p.x0, oy + p.y0);
    glTexCoord2f(s0, t1);
    glVertex2f(ox + p.x0, oy + p.y1);
    glTexCoord2f(s1, t1);
    glVertex2f(ox + p.x1, oy + p.y1);
    glTexCoord2f(s1, t0);
    glVertex2f(ox + p.x1, oy + p.y0);
  }
  glEnd();
}

// One quad through OGL_2dquad, with the same corner order and pixel-to-0..1 conversion as
// btn_emit_pieces.
void btn_sprite(int slot, int colour, float alpha, const btn_piece& p) {
  if (g_record) {
    record_quad(slot, colour, alpha, p);
    return;
  }
  float iw, ih;
  btn_image_size(slot, &iw, &ih);
  float s0 = p.s0 / iw, s1 = p.s1 / iw, t0 = p.t0 / ih, t1 = p.t1 / ih;
  OGL_2dquad(slot, colour, alpha, p.x0, p.y0, s0, t0, p.x0, p.y1, s0, t1, p.x1, p.y1, s1, t1, p.x1,
             p.y0, s1, t0, 1, al_blend, 0);
}

// Empty text is neither drawn nor recorded, so callers may pass empty label parts freely.
void btn_text(int colour, float x, float y, const std::string& text, float wrap, int font,
              int just) {
  if (text.empty()) return;
  if (g_record) {
    BTN_draw_op op;
    op.kind = 't';
    op.colour = colour;
    op.x0 = x;
    op.y0 = y;
    op.text = text;
    op.just = just;
    g_record->push_back(op);
    return;
  }
  OGL_string(colour, x, y, text, wrap, font, just);
}

// The record stores the opposite corner (x + width, y + height), while GL receives the width and
// height.
void btn_fill(int colour, float alpha, float x, float y, float width, float height) {
  if (g_record) {
    BTN_draw_op op;
    op.kind = 'f';
    op.colour = colour;
    op.alpha = alpha;
    op.x0 = x;
    op.y0 = y;
    op.x1 = x + width;
    op.y1 = y + height;
    g_record->push_back(op);
    return;
  }
  OGL_fillrect(colour, alpha, x, y, width, height);
}

void btn_line(int colour, float alpha, float x1, float y1, float x2, float y2) {
  if (g_record) {
    BTN_draw_op op;
    op.kind = 'l';
    op.colour = colour;
    op.alpha = alpha;
    op.x0 = x1;
    op.y0 = y1;
    op.x1 = x2;
    op.y1 = y2;
    g_record->push_back(op);
    return;
  }
  OGL_line(colour, alpha, x1, y1, x2, y2);
}

// While recording, the swap becomes an 's' op and no buffer is swapped.
void btn_swap() {
  if (g_record) {
    BTN_draw_op op;
    op.kind = 's';
    g_record->push_back(op);
    return;
  }
  OGL_sbuff();
}

// ---------------------------------------------------------------------------------------------
// Labels

// Drops one blank directly before (before = true) or after each occurrence of sep; the walk goes
// on past a removal, so a second blank on the same side stays.
static void drop_blank_pass(std::string& s, char sep, bool before) {
  // A string of 0 or 1 characters cannot hold a blank next to a separator.
  if (s.size() <= 1) return;
  for (size_t j = 1; j < s.size(); ++j) {
    if (before && s[j - 1] == ' ' && s[j] == sep) {
      s.erase(j - 1, 1);
    } else if (!before && s[j - 1] == sep && s[j] == ' ') {
      s.erase(j, 1);
    }
  }
}

// Example: "Save | now {Writes" becomes "Save|now{Writes" after the passes, so text is "Save",
// extra is "now" and help is "Writes". When a "|" exists, text always ends at it; a "|" after the
// last "{" leaves extra empty.
void BTN_expand_label(std::string s, std::string& text, std::string& extra, std::string& help) {
  drop_blank_pass(s, '|', true);
  drop_blank_pass(s, '|', false);
  drop_blank_pass(s, '{', true);
  drop_blank_pass(s, '{', false);
  size_t p = s.rfind('|');
  size_t brace = s.rfind('{');
  size_t b = brace == std::string::npos ? s.size() : brace;
  size_t c = p != std::string::npos ? p : b;
  text = s.substr(0, c);
  extra = (p != std::string::npos && p < b) ? s.substr(p + 1, b - p - 1) : std::string();
  help = brace != std::string::npos ? s.substr(brace + 1) : std::string();
}

// Example: "Show all items" (14 bytes, half 7) has blanks at 4 and 8. Blank 4 gives best 5 and cut
// 4; blank 8 is closer, giving best 9 and cut 8. The result is "Show all" over "items" with rise
// 5. Closeness compares k against best, which is k + 1. A part with a leading "-" is measured with
// its "-".
BTN_label_lines BTN_label_layout(const std::string& part, int just) {
  BTN_label_lines out;
  if (part.empty()) return out;
  long n = (long)part.size();
  bool no_wrap = part[0] == '-';
  out.line1 = no_wrap ? part.substr(1) : part;
  long limit = no_wrap ? 9999 : 12;
  if (just != 1 && n > limit) {
    long half = n / 2, best = 0, cut = 0;
    for (long k = 0; k < n; ++k) {
      char ch = part[(size_t)k];
      if (ch != ' ' && ch != '-' && ch != '/') continue;
      if (std::labs(k - half) < std::labs(best - half)) {
        best = k + 1;
        cut = ch == ' ' ? k : k + 1;
      }
    }
    // When no break byte was found, or the break falls at either end, the part stays on one line
    // with rise 0.
    if (cut > 0 && cut < n - 1 && best > 0 && best < n - 1) {
      out.line1 = part.substr(0, (size_t)cut);
      out.line2 = part.substr((size_t)best);
      out.rise = 5;
    }
  }
  return out;
}

void BTN_util_draw_label(float x, float y, int just, const std::string& text, int highlight) {
  if (text.empty() || just < 0 || just > 2) return;
  int colour = highlight ? 91 : 48;
  if (highlight) frame_redraw_within(0);  // a lit label pulses
  BTN_label_lines L = BTN_label_layout(text, just);
  y += L.rise;
  // Centred parts are never split by the layout, so only one line exists here.
  if (just == 1) {
    btn_text(colour, x, y - 1, L.line1, 9999, 0, 1);
    return;
  }
  // This function's 0 and 2 are the reverse of the text routine's alignment codes.
  int align = just == 0 ? 2 : 0;
  btn_text(colour, x, y - 1, L.line1, 9999, 0, align);
  // The second line sits 10 below the first; with rise 5 the pair is centred on the baseline a
  // single line would use.
  if (!L.line2.empty()) btn_text(colour, x, y - 11, L.line2, 9999, 0, align);
}

// The quad and its atlas cut have the same half sizes, so the sprite shows one atlas pixel per UI
// unit.
void BTN_util_element(float x, float y, float ax, float ay, float hw, float hh, int colour) {
  btn_sprite(359, colour, 1.0f,
             {x - hw, y - hh, x + hw, y + hh, ax - hw, ay - hh, ax + hw, ay + hh});
}

// ---------------------------------------------------------------------------------------------
// Strips

namespace {

// Image columns from S: left cap S..S+A, tile S+A..S+M, right cap S+M..S+B. The rows run T..T+H. E
// is added to the rounded width, and shift moves the strip vertically.
struct strip_style {
  int slot;
  float S, T, H, A, M, B, E, shift;
};
// Indexed by style; style 6 (the vertical strip) has no row here.
const strip_style strip_styles[14] = {
    {359, 1, 487, 26, 10, 90, 100, 0, -3},    {359, 102, 487, 26, 20, 80, 100, 0, -3},
    {359, 304, 486, 26, 10, 42, 52, 0, 0},    {359, 304, 459, 26, 10, 42, 52, 0, 0},
    {359, 112, 161, 16, 10, 18, 28, 0, 0},    {359, 83, 161, 16, 10, 18, 28, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0},              {359, 240, 242, 24, 10, 55, 65, 0, 0},
    {359, 289, 219, 16, 7, 9, 16, 0, 0},      {359, 262, 133, 26, 10, 41, 51, 4, 0},
    {359, 357, 488, 24, 26, 42, 68, 4, 0},    {362, 926, 96, 31, 16, 32, 48, 0, 0},
    {362, 975, 96, 31, 16, 32, 48, 0, 0},     {362, 877, 96, 31, 16, 32, 48, 0, 0},
};

// std::round takes halves away from zero: 2.5 gives 3, -2.5 gives -3.
float round_half_away(float v) { return std::round(v); }

}  // namespace

// The pieces of a strip laid along one axis from 0 to W: caps of length A, tiles of length M - A,
// the image running from S. The caller turns (along, image) pairs into quads.
struct strip_run {
  float p0, p1, i0, i1;
};
// n counts the whole tiles that fit between the caps, truncated toward zero. The last tile, index
// n, is cut at W - A with its image scaled by tile_image_scale. Example: W 100, A 10, M 42 gives n
// = 80 / 32 = 2. The tiles span 10-42 and 42-74, and the third is cut to 74-90, showing 16 x 32/42
// ≈ 12.19 pixels. When tiles end exactly at W - A, a zero-length piece is still emitted.
static std::vector<strip_run> strip_runs(float W, float S, float A, float M, float B,
                                         float tile_image_scale) {
  std::vector<strip_run> out;
  int n = (int)((W - 2 * A) / (M - A));
  // Only a width far shorter than the two caps gives no pieces at all.
  if (n < -2) return out;
  for (int i = -1; i <= n + 1; ++i) {
    if (i == n + 1) {
      out.push_back({W - A, W, S + M, S + B});
    } else if (i == -1) {
      out.push_back({0, A, S, S + A});
    } else {
      float a = A + i * (M - A), b = A + (i + 1) * (M - A), i1 = S + M;
      if (b > W - A) {
        b = W - A;
        i1 = S + A + (b - a) * tile_image_scale;
        if (i1 < S + A) i1 = S + A;
        if (i1 > S + M) i1 = S + M;
      }
      out.push_back({a, b, S + A, i1});
    }
  }
  return out;
}

// The centre is rounded, and the width is rounded to an even number before E is added. Example:
// style 2, width 75, x 100.4 gives W = 2 x round(37.5) = 76, X = 100, left edge 62.
void BTN_frame1(int style, float x, float y, float width, int colour) {
  if (style < 0 || style > 13 || style == 6) {
    MACIBM_alert(0, "Bad BTN_frame1 call!", "", "", "", t_crash);
    return;
  }
  const strip_style& st = strip_styles[style];
  float X = round_half_away(x);
  float W = 2 * round_half_away(width / 2) + st.E;
  float Y = y + st.shift;
  float L = X - W / 2;
  std::vector<btn_piece> pieces;
  // The scale (M - A) / M shrinks the image shown by the partial tile.
  for (const strip_run& r : strip_runs(W, st.S, st.A, st.M, st.B, (st.M - st.A) / st.M))
    pieces.push_back({L + r.p0, Y - st.H / 2, L + r.p1, Y + st.H / 2, r.i0, st.T, r.i1,
                      st.T + st.H});
  btn_emit_pieces(st.slot, colour, 1.0f, pieces);
}

void BTN_frame0(int style, float x, float y, float height) {
  if (style != 6) {
    MACIBM_alert(0, "Bad BTN_frame0 call!", "", "", "", t_crash);
    return;
  }
  if (x != std::trunc(x)) {
    MACIBM_alert(0, "BTN_frame0 non-int x_center!", "", "", "", t_crash);
    return;
  }
  if (y != std::trunc(y)) {
    MACIBM_alert(0, "BTN_frame0 non-int y_center!", "", "", "", t_crash);
    return;
  }
  // Example: height 101 gives 2 x round(50.5) + 8 = 110.
  float H = 2 * round_half_away(height / 2) + 8;
  float B0 = y - H / 2;
  // The same scheme as a horizontal strip, turned upright: caps 10, tiles 20, image rows from 248.
  std::vector<btn_piece> pieces;
  // The scale 2/3 equals tile 20 over cap plus tile 30, matching the (M - A) / M rule of the
  // horizontal strips.
  for (const strip_run& r : strip_runs(H, 248, 10, 30, 40, 2.0f / 3.0f))
    pieces.push_back({x - 10, B0 + r.p0, x + 10, B0 + r.p1, 102, r.i0, 122, r.i1});
  btn_emit_pieces(359, 57, 1.0f, pieces);
}

// ---------------------------------------------------------------------------------------------
// Panels

namespace {

// The image is a B x B square at column S and row T. CW is the side cap width, and CB and CT are
// the bottom and top cap heights. OS, OB and OT are how far the panel reaches beyond the given
// rectangle at the sides, bottom and top.
struct panel_style {
  int slot;
  float S, T, B, CW, CB, CT, OS, OB, OT;
};
const panel_style panel_styles[10] = {
    {359, 1, 358, 100, 35, 30, 30, 9, 14, 4},        // 14 sub-window with close boxes
    {359, 102, 358, 100, 35, 30, 30, 9, 14, 4},      // 15 sub-window
    {359, 203, 358, 100, 35, 30, 30, 9, 14, 4},      // 16 inner panel
    {359, 304, 358, 100, 35, 30, 30, 9, 14, 4},      // 17 tool-tip
    {359, 405, 358, 100, 35, 30, 30, 9, 14, 4},      // 18 dialog
    {359, 1, 289, 68, 23.8f, 20.4f, 20.4f, 2, 2, 2}, // 19 list
    {359, 70, 315, 42, 20, 26, 14, 8, 13, 2},        // 20 menu and pop-up list
    {359, 113, 315, 42, 14.7f, 12.6f, 12.6f, 8, 13, 2},  // 21
    {359, 440, 12, 44, 15.4f, 13.2f, 13.2f, 6, 9, 4},    // 22
    {362, 982, 2, 41, 14.35f, 12.3f, 12.3f, 1, 1, 1},    // 23 wizard panels
};

struct span {
  float p0, p1, i0, i1;
};

// A middle piece that reaches past `limit` ends there and shows the first part of its image,
// one pixel per unit.
span cut_middle(float p0, float p1, float i0, float i1, float limit) {
  if (p1 > limit) {
    p1 = limit;
    float e = i0 + (p1 - p0);
    i1 = e < i0 ? i0 : (e > i1 ? i1 : e);
  }
  return {p0, p1, i0, i1};
}

}  // namespace

// An 18 x 18 box just under the top edge, at x 7..25 (left) or W-25..W-7 (right); atlas row 197 is
// the pressed look, 178 the normal one.
static void close_box(float W, float H, bool right, int pressed) {
  float x0 = right ? W - 25 : 7;
  float t0 = pressed ? 197 : 178;
  btn_sprite(359, 57, 1.0f, {x0, H - 19, x0 + 18, H - 1, 120, t0, 138, t0 + 18});
}

// These are the same rectangles close_box draws. Example: w 300, h 200, point (280, 190) lies in
// 275..293 and 181..199, so the result is 2.
int BTN_zap_box_hit(float x, float y, float w, float h) {
  if (y < h - 19 || y > h - 1) return 0;
  if (x >= 7 && x <= 25) return 1;
  if (x >= w - 25 && x <= w - 7) return 2;
  return 0;
}

// Example: style 16 with height 100 gives HT 118 and middle rows of 40, so nr = (118 - 60) / 40 =
// 1. The rows are the bottom cap 0..30, 30..70, 70..110 cut to 70..88 showing 18 image pixels, and
// the top cap 88..118 (from Y0).
void BTN_frame2(int style, float left, float bottom, float width, float height, std::string title,
                float opacity) {
  if (style < 14 || style > 23) {
    MACIBM_alert(0, "Bad BTN_frame2 call!", "", "", title, t_crash);
    return;
  }
  const panel_style& st = panel_styles[style - 14];
  float X0 = left - st.OS, Y0 = bottom - st.OB;
  float WT = width + 2 * st.OS, HT = height + st.OB + st.OT;

  std::vector<span> rows;
  rows.push_back({Y0, Y0 + st.CB, st.T, st.T + st.CB});
  float TH = st.B - st.CB - st.CT;
  int nr = (int)((HT - st.CT - st.CB) / TH);
  // A negative count is clamped, so at least one middle row is always pushed.
  if (nr < 0) nr = 0;
  for (int j = 0; j <= nr; ++j) {
    float a = Y0 + st.CB + j * TH;
    rows.push_back(cut_middle(a, a + TH, st.T + st.CB, st.T + st.B - st.CT, Y0 + HT - st.CT));
  }
  rows.push_back({Y0 + HT - st.CT, Y0 + HT, st.T + st.B - st.CT, st.T + st.B});

  std::vector<span> cols;
  float TW = st.B - 2 * st.CW;
  int nc = (int)((WT - 2 * st.CW) / TW);
  // Columns follow the strip scheme. When nc < -2 there are no columns, so the grid is empty and
  // nothing is drawn.
  if (nc >= -2) {
    for (int i = -1; i <= nc + 1; ++i) {
      if (i == -1) {
        cols.push_back({X0, X0 + st.CW, st.S, st.S + st.CW});
      } else if (i == nc + 1) {
        cols.push_back({X0 + WT - st.CW, X0 + WT, st.S + st.B - st.CW, st.S + st.B});
      } else {
        float a = X0 + st.CW + i * TW;
        cols.push_back(cut_middle(a, a + TW, st.S + st.CW, st.S + st.B - st.CW, X0 + WT - st.CW));
      }
    }
  }

  std::vector<btn_piece> pieces;
  for (const span& r : rows)
    for (const span& c : cols) pieces.push_back({c.p0, r.p0, c.p1, r.p1, c.i0, r.i0, c.i1, r.i1});
  btn_emit_pieces(st.slot, 57, opacity, pieces);

  if (style == 23) {
    btn_text(48, left + 10, bottom + height - 16, title, 9999, 0, 0);
  } else if (!title.empty()) {
    // Style 14 titles use colour 45, drawn 13 below the top; style 18 uses colour 52 and others
    // 48, both 16 below the top. Titles are centred by measured width.
    int colour = style == 14 ? 45 : style == 18 ? 52 : 48;
    float ty = bottom + height - (style == 14 ? 13 : 16);
    btn_text(colour, left + width / 2 - OGL_measure_string(title) / 2, ty, title, 9999, 0, 0);
  }

  // Close boxes appear only on style 14 and only when the current window is neither 0 nor
  // 994..999. As in BTN_zap_boxes, the right box is skipped in a frame whose press lands in the
  // left box.
  if (style == 14) {
    int w = wins.cur_win;
    if (w != 0 && !(w >= 994 && w <= 999)) {
      float W = wins.swin_dx, H = wins.swin_dy;
      close_box(W, H, false, 0);
      if (!(mnw.mouse_down_now && BTN_zap_box_hit(mnw.mouse_x, mnw.mouse_y, W, H) == 1))
        close_box(W, H, true, 0);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Windows and boxes

void BTN_subwin(float top_gap, int style, float left, float bottom, float width, float height,
                std::string title, float* right_out, float* top_out) {
  // Negative arguments take their defaults. The outputs give the point 10 beyond the panel, so
  // callers can place the next element there.
  if (left < 0) left = 10;
  if (bottom < 0) bottom = 10;
  if (width < 0) width = wins.swin_dx - 10 - left;
  if (height < 0) height = wins.swin_dy - 28 - bottom - top_gap;
  BTN_frame2(style, left, bottom, width, height, title, 1.0f);
  if (right_out) *right_out = left + width + 10;
  if (top_out) *top_out = bottom + height + 10;
}

void BTN_fillwin(int close_look, int inner) {
  float W = wins.swin_dx, H = wins.swin_dy;
  BTN_frame2(close_look ? 14 : 15, 0, 0, W, H, stls.str5, 1.0f);
  if (inner == 1)
    BTN_frame1(1, W / 2, H - 50, W, 57);
  else if (inner != 24)
    BTN_frame2(inner, 10, 10, W - 20, H - 40, "", 1.0f);
}

// Returns as soon as the left box is hit, so the right box is not drawn in that frame.
int BTN_zap_boxes(int pressed_look) {
  float W = wins.swin_dx, H = wins.swin_dy;
  close_box(W, H, false, pressed_look);
  if (mnw.mouse_down_now && BTN_zap_box_hit(mnw.mouse_x, mnw.mouse_y, W, H) == 1) return 1;
  close_box(W, H, true, pressed_look);
  return mnw.mouse_down_now && BTN_zap_box_hit(mnw.mouse_x, mnw.mouse_y, W, H) == 2;
}

// ---------------------------------------------------------------------------------------------
// Tabs and dial

int BTN_tab(int column, int row, int* selected, int value, std::string label) {
  // Tabs sit 88 apart starting at x 53, and rows 32 apart starting 38 below the top. The press is
  // tested before drawing, so a pressed tab already shows as selected in that frame. The hit area
  // runs from 50 left of centre to 40 right.
  float cx = 88.0f * column + 53, cy = wins.swin_dy - 38 - 32.0f * row;
  int result = 0;
  if (mnw.mouse_down_now && mnw.mouse_x >= cx - 50 && mnw.mouse_x <= cx + 40 &&
      mnw.mouse_y >= cy - 13 && mnw.mouse_y <= cy + 13) {
    *selected = value;
    result = 1;
  }
  bool on = *selected == value;
  float t0 = on ? 486 : 459;
  btn_sprite(359, 57, 1.0f, {cx - 49, cy - 13, cx + 49, cy + 13, 204, t0, 302, t0 + 26});
  btn_text(on ? 46 : 47, cx - 40, cy - 4, label, 9999, 0, 0);
  return result;
}

// atan2(dx, dy) measures clockwise from straight up. Mouse 10 right gives 90, 10 below gives 180,
// and 10 left gives -90, which becomes 270. Only a held mouse inside the 60 x 60 square moves the
// heading.
void plot_dir(float x, float y, float* heading, int second_look) {
  if (mnw.mouse_held && mnw.mouse_x >= x - 30 && mnw.mouse_x <= x + 30 && mnw.mouse_y >= y - 30 &&
      mnw.mouse_y <= y + 30) {
    float h = std::atan2(mnw.mouse_x - x, mnw.mouse_y - y) * 180.0f / 3.14159265358979f;
    if (h < 0) h += 360;
    if (h >= 360) h -= 360;
    *heading = h;
  }
  float t0 = second_look ? 272 : 315;
  if (g_record) {
    // The record shows the needle unturned, centred on the point.
    record_quad(359, 57, 1.0f, {x - 5, y - 21, x + 5, y + 21, 156, t0, 166, t0 + 42});
  } else {
    OGL_setstate(1, 1, 1, al_blend, 1, 1);
    tman.bind_ref(359, 0, 0);
    col_to_gl(57, 1.0f);
    glPushMatrix();
    glTranslatef(wins.swin_x + x, wins.swin_y + y, 0);
    // Rotating by minus the heading turns the needle clockwise, matching the heading's sense.
    glRotatef(-*heading, 0, 0, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(156 / 512.0f, t0 / 512.0f);
    glVertex2f(-5, -21);
    glTexCoord2f(156 / 512.0f, (t0 + 42) / 512.0f);
    glVertex2f(-5, 21);
    glTexCoord2f(166 / 512.0f, (t0 + 42) / 512.0f);
    glVertex2f(5, 21);
    glTexCoord2f(166 / 512.0f, t0 / 512.0f);
    glVertex2f(5, -21);
    glEnd();
    glPopMatrix();
  }
  // The dial face is drawn after the needle, on top of it.
  btn_sprite(359, 57, 1.0f, {x - 28, y - 29, x + 28, y + 29, 178, 160, 234, 218});
  if (g_record) {
    BTN_draw_op op;
    op.kind = 't';
    op.colour = 50;
    op.x0 = x - 14;
    op.y0 = y - 2;
    // The record shows the heading truncated to whole degrees.
    op.text = std::to_string((int)*heading);
    g_record->push_back(op);
  } else {
    OGL_number(50, x - 14, y - 2, *heading, 3, 0, 4, (str_format_type)0, 0);
  }
}

// In the record the value is formatted with the given decimals (a negative count gives 0), and
// digits, font and format are ignored; GL drawing passes them all to OGL_number.
void btn_number(int colour, float x, float y, double value, int digits, int decimals, int font,
                int format, int just) {
  if (g_record) {
    char buf[64];
    snprintf(buf, sizeof buf, "%.*f", decimals < 0 ? 0 : decimals, value);
    BTN_draw_op op;
    op.kind = 't';
    op.colour = colour;
    op.x0 = x;
    op.y0 = y;
    op.text = buf;
    op.just = just;
    g_record->push_back(op);
    return;
  }
  OGL_number(colour, x, y, value, digits, decimals, (charset_t)font, (str_format_type)format,
             (just_t)just);
}

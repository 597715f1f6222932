// The installer's own pictures, drawn from scratch: the interface atlas, the wizard background,
// the six picture-button sheets and the world map (from an equirectangular Earth picture that
// the build scales to 504 x 252). Every rectangle the widgets cut from these pictures is drawn
// where they cut it; see art_layout.h for the colours the tests check.
//
//   artgen <output folder> <earth 504x252 PPM> <DejaVuSans.ttf> <DejaVuSans-Bold.ttf>
//
// Sections: helpers; interface atlas (swatches, strips, panels, sprites, pointers);
// background; picture-button sheets; world map; main.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "art_layout.h"
#include "canvas.h"

// ---- helpers --------------------------------------------------------------------------------

static rgba C(art::colour_t c, float a = 1.0f) { return rgb8(c.r, c.g, c.b, a); }
static const rgba white = rgb8(255, 255, 255), black = rgb8(0, 0, 0);
static const rgba border = rgb8(150, 161, 176), border_dark = rgb8(98, 111, 130);
static const rgba shadow = rgb8(10, 20, 35, 0.16f);

static FT_Library ft;
static FT_Face face_regular, face_bold;

// Soft drop shadow: stacked translucent rounded rectangles growing outwards.
static void drop_shadow(canvas& c, float x0, float y0, float x1, float y1, float r, int spread) {
  for (int i = spread; i >= 1; --i) {
    rgba s = shadow;
    s.a = shadow.a / spread;
    c.round_rect(x0 - i + 1, y0 - i - 1, x1 + i - 1, y1 + i - 3, r + i, s, s);
  }
}

// ---- interface atlas ------------------------------------------------------------------------

// A horizontal strip skin: a rounded bar from (S, T), B wide and H high. Its middle columns
// must be uniform so that they can be tiled; the caps hold the rounded ends.
static void strip_button(canvas& c, float S, float T, float H, float B, float r, rgba bot, rgba top,
                         rgba edge, float inset = 0) {
  c.framed_rect(S + inset, T + inset, S + B - inset, T + H - inset, r, 1.0f, edge, bot, top);
}

static void make_strips(canvas& c) {
  rgba bar_b = rgb8(226, 231, 238), bar_t = rgb8(246, 248, 251);
  // 0 menu bar: dark, as the menus draw their titles in white (palette colour 43).
  c.round_rect(1, 487, 101, 511, 0, C(art::menu_face_low), C(art::menu_face_high));
  c.set_rect(1, 487, 101, 488, rgb8(20, 30, 44));
  // 1 bar across a sub-window: a light flat bar with a hairline at the bottom.
  c.round_rect(102, 487, 202, 511, 0, bar_b, bar_t);
  c.set_rect(102, 487, 202, 488, border);
  // Those two strips are 26 high from row 487: their top row wraps to row 0 of the atlas.
  c.set_rect(1, 0, 101, 1, C(art::menu_face_high));
  c.set_rect(102, 0, 202, 1, bar_t);
  // 2 push button and 3 its lit look.
  strip_button(c, 304, 486, 26, 52, 6, rgb8(230, 234, 240), rgb8(252, 253, 254), border, 1);
  strip_button(c, 304, 459, 26, 52, 6, C(art::accent), C(art::accent), rgb8(30, 76, 150), 1);
  // 4 progress track, 5 progress fill.
  strip_button(c, 112, 161, 16, 28, 7, C(art::progress_track), C(art::progress_track), border, 1);
  strip_button(c, 83, 161, 16, 28, 7, C(art::accent), C(art::accent), rgb8(36, 90, 178), 1);
  // 7 slider track (a groove in a 24-high strip) and 8 its fill.
  c.framed_rect(241, 251, 304, 257, 3, 1, border, rgb8(206, 213, 222), rgb8(206, 213, 222));
  c.framed_rect(290, 224, 304, 230, 3, 1, rgb8(36, 90, 178), C(art::accent), C(art::accent));
  // 9 text and number field box: white with a frame.
  strip_button(c, 262, 133, 26, 51, 4, white, white, border, 1);
  // 10 pop-up choice box: a dark button (its text is white, colour 43) whose right cap carries a
  // light chevron.
  strip_button(c, 357, 488, 24, 68, 6, C(art::menu_face_low), C(art::menu_face_high),
               rgb8(20, 30, 44), 1);
  c.set_rect(357 + 42, 492, 357 + 43, 508, rgb8(110, 126, 150));
  float cx = 357 + 55, cy = 500;
  c.line(cx - 4, cy + 2, cx, cy - 2, 2, rgb8(230, 236, 244));
  c.line(cx, cy - 2, cx + 4, cy + 2, 2, rgb8(230, 236, 244));
}

// Nine-slice panel of source size B at (S, T); the body lies inside the outsets, the margin
// holds a soft shadow.
static void panel(canvas& c, float S, float T, float B, float os, float ob, float ot, float r,
                  rgba body, rgba edge, int shadow_px, float title_h = 0, rgba title = {0, 0, 0, 0}) {
  float x0 = S + os, y0 = T + ob, x1 = S + B - os, y1 = T + B - ot;
  if (shadow_px) drop_shadow(c, x0, y0, x1, y1, r, shadow_px);
  c.framed_rect(x0, y0, x1, y1, r, 1, edge, body, body);
  if (title_h > 0) {
    // The title bar fills the top of the body; its lower edge is square so the bar tiles.
    c.shape(x0 + 1, y1 - title_h, x1 - 1, y1 - 1,
            [=](float x, float y) {
              float cy = std::min(y, y1 - 1 - (r - 1));
              float cxx = std::min(std::max(x, x0 + 1 + (r - 1)), x1 - 1 - (r - 1));
              if (y < y1 - 1 - (r - 1)) return true;
              float dx = x - cxx, dy = y - cy;
              return dx * dx + dy * dy <= (r - 1) * (r - 1);
            },
            title);
  }
}

static void make_panels(canvas& c) {
  rgba body = C(art::panel_face);
  panel(c, 1, 358, 100, 9, 14, 4, 6, body, border, 6, 26, C(art::title_dark));    // 14
  panel(c, 102, 358, 100, 9, 14, 4, 6, body, border, 6, 26, rgb8(226, 232, 240)); // 15
  panel(c, 203, 358, 100, 9, 14, 4, 5, rgb8(241, 244, 248), rgb8(190, 199, 211), 0);  // 16
  panel(c, 304, 358, 100, 9, 14, 4, 6, rgb8(255, 251, 230), rgb8(196, 182, 120), 5);  // 17
  // 18: a plain body without a title bar. Its users write dark text from the top edge down (the
  // folder chooser's path levels, the start-up panel), which a dark bar would swallow.
  panel(c, 405, 358, 100, 9, 14, 4, 6, body, border, 6);                           // 18
  panel(c, 1, 289, 68, 2, 2, 2, 4, white, border, 0);                             // 19
  panel(c, 70, 315, 42, 8, 13, 2, 5, C(art::menu_face_low), rgb8(20, 30, 44), 6);  // 20: menus
  // 21: its caps are only 12.6 high and 14.7 wide, so its edges lie inside them.
  panel(c, 113, 315, 42, 5, 5, 5, 4, white, border, 3);                           // 21
  panel(c, 440, 12, 44, 6, 9, 4, 5, white, border, 4);                            // 22
  // The vertical strip (scroll-bar trough): 20 wide, caps 10 high, middle 20.
  c.framed_rect(105, 249, 119, 287, 7, 1, rgb8(190, 199, 211), rgb8(232, 236, 241), rgb8(232, 236, 241));
}

static void close_box(canvas& c, float x, float y, bool pressed) {
  c.framed_rect(x + 1, y + 1, x + 17, y + 17, 4, 1, pressed ? rgb8(120, 30, 30) : rgb8(70, 84, 104),
                pressed ? rgb8(170, 45, 45) : rgb8(92, 108, 130), pressed ? rgb8(200, 60, 60) : rgb8(112, 128, 150));
  c.line(x + 5.5f, y + 5.5f, x + 12.5f, y + 12.5f, 2, white);
  c.line(x + 5.5f, y + 12.5f, x + 12.5f, y + 5.5f, 2, white);
}

static void arrow_tri(canvas& c, float cx, float cy, float w, float h, bool up, rgba col) {
  if (up)
    c.polygon({cx - w / 2, cy - h / 2, cx + w / 2, cy - h / 2, cx, cy + h / 2}, col);
  else
    c.polygon({cx - w / 2, cy + h / 2, cx + w / 2, cy + h / 2, cx, cy - h / 2}, col);
}

static void make_sprites(canvas& c) {
  close_box(c, 120, 178, false);
  close_box(c, 120, 197, true);
  // Check box and its mark.
  c.framed_rect(141, 180, 155, 194, 3, 1, border_dark, white, white);
  c.line(143.5f, 205.5f, 147, 201.5f, 2.4f, C(art::accent));
  c.line(147, 201.5f, 154, 211, 2.4f, C(art::accent));
  // Radio button and its dot.
  c.circle(92, 132, 7.5f, border_dark);
  c.circle(92, 132, 6.5f, white);
  c.circle(92, 151, 3.6f, C(art::accent));
  // Tabs: a top-rounded tab, lighter when selected.
  c.shape(205, 459, 301, 485, [](float x, float y) {
    float cx = std::min(std::max(x, 211.0f), 295.0f), cy = std::min(y, 479.0f);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= 36 || y < 479;
  }, rgb8(196, 205, 217));
  c.shape(206, 459, 300, 484, [](float x, float y) {
    float cx = std::min(std::max(x, 211.0f), 295.0f), cy = std::min(y, 479.0f);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= 25 || y < 479;
  }, rgb8(218, 225, 234));
  c.shape(205, 486, 301, 512, [](float x, float y) {
    float cx = std::min(std::max(x, 211.0f), 295.0f), cy = std::min(y, 506.0f);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= 36 || y < 506;
  }, border);
  c.shape(206, 486, 300, 511, [](float x, float y) {
    float cx = std::min(std::max(x, 211.0f), 295.0f), cy = std::min(y, 506.0f);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= 25 || y < 506;
  }, white);
  // Direction dial: face (56 x 58) with ticks, needles in two looks.
  c.circle(206, 189, 27, border_dark);
  c.circle(206, 189, 25.5f, rgb8(246, 248, 251));
  for (int i = 0; i < 12; ++i) {
    float a = i * 3.14159265f / 6, l = i % 3 == 0 ? 6.0f : 3.0f;
    c.line(206 + std::sin(a) * 24, 189 + std::cos(a) * 24, 206 + std::sin(a) * (24 - l),
           189 + std::cos(a) * (24 - l), 1.4f, border_dark);
  }
  for (int look = 0; look < 2; ++look) {
    float t0 = look ? 272 : 315;
    rgba col = look ? rgb8(200, 60, 60) : C(art::accent);
    c.polygon({161, t0 + 41, 165, t0 + 21, 161, t0 + 1, 157, t0 + 21}, col);
    c.circle(161, t0 + 21, 2.5f, white);
  }
  // Vertical slider: up arrow, thumb, down arrow; horizontal thumb.
  c.framed_rect(84, 267, 100, 287, 4, 1, border, rgb8(232, 236, 241), rgb8(250, 251, 252));
  arrow_tri(c, 92, 277, 8, 6, true, border_dark);
  c.framed_rect(84, 241, 100, 263, 5, 1, border_dark, rgb8(170, 182, 198), rgb8(196, 206, 219));
  for (int k = -1; k <= 1; ++k) c.set_rect(88, 252 + 3 * k, 96, 253 + 3 * k, rgb8(120, 134, 152));
  c.framed_rect(84, 217, 100, 237, 4, 1, border, rgb8(232, 236, 241), rgb8(250, 251, 252));
  arrow_tri(c, 92, 227, 8, 6, false, border_dark);
  c.framed_rect(264, 268, 280, 288, 5, 1, border_dark, rgb8(170, 182, 198), rgb8(196, 206, 219));
  // Number-field arrows (14 x 18 cells at columns 83..97).
  arrow_tri(c, 90, 186, 8, 6, false, border_dark);
  arrow_tri(c, 90, 207, 8, 6, true, border_dark);
  // Submenu marker, 9 x 9 around (167, 187).
  c.polygon({164, 183, 164, 191, 170.5f, 187}, border_dark);
  // Folder icon 26 x 26 at (208, 133).
  c.round_rect(210, 137, 232, 153, 2, rgb8(214, 160, 56), rgb8(232, 184, 80));
  c.round_rect(210, 150, 220, 156, 2, rgb8(214, 160, 56), rgb8(214, 160, 56));
  c.round_rect(210, 137, 232, 150, 2, rgb8(236, 190, 90), rgb8(246, 208, 118));
  // List icons, 12 x 12 on rows 82..94 (columns in 1/256 of the atlas).
  const int icon_cols[] = {17, 24, 31, 45, 52, 59, 66, 73};
  for (int i = 0; i < 8; ++i) {
    float x = icon_cols[i] * 2.0f + 1, y = 83;
    if (i == 0) {  // folder
      c.round_rect(x, y + 1, x + 12, y + 9, 1, rgb8(214, 160, 56), rgb8(240, 196, 100));
      c.round_rect(x, y + 8, x + 5, y + 10, 1, rgb8(214, 160, 56), rgb8(214, 160, 56));
    } else {  // documents in the accent family, one shade each
      float k = i / 8.0f;
      c.framed_rect(x + 2, y, x + 10, y + 11, 1, 1, border_dark, white, white);
      c.set_rect((int)x + 4, (int)y + 3, (int)x + 8, (int)y + 4, mix(C(art::accent), rgb8(60, 160, 100), k));
      c.set_rect((int)x + 4, (int)y + 6, (int)x + 8, (int)y + 7, mix(C(art::accent), rgb8(60, 160, 100), k));
    }
  }
}

// A pointer arrow: outline dark, fill white, tip at (x, y), pointing up-left.
static void pointer_arrow(canvas& c, float x, float y, float s) {
  std::vector<float> p = {0, 0, 0, -16, 4, -12, 7, -19, 10, -18, 7, -11, 12, -11};
  std::vector<float> out, in;
  for (size_t i = 0; i < p.size(); i += 2) {
    out.push_back(x + p[i] * s);
    out.push_back(y + p[i + 1] * s);
  }
  c.polygon(out, rgb8(20, 24, 30));
  for (size_t i = 0; i < p.size(); i += 2) {
    in.push_back(x + 1.2f + p[i] * s * 0.78f);
    in.push_back(y - 2.2f + p[i + 1] * s * 0.78f);
  }
  c.polygon(in, white);
}

static void double_arrow(canvas& c, float x0, float y0, float x1, float y1, bool horizontal) {
  float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  for (int pass = 0; pass < 2; ++pass) {
    rgba col = pass ? white : rgb8(20, 24, 30);
    float wd = pass ? 2.5f : 5.0f, hw = pass ? 5.0f : 7.0f;
    if (horizontal) {
      c.line(x0 + 6, cy, x1 - 6, cy, wd, col);
      c.polygon({x0 + 1, cy, x0 + 10, cy + hw, x0 + 10, cy - hw}, col);
      c.polygon({x1 - 1, cy, x1 - 10, cy + hw, x1 - 10, cy - hw}, col);
    } else {
      c.line(cx, y0 + 6, cx, y1 - 6, wd, col);
      c.polygon({cx, y0 + 1, cx + hw, y0 + 10, cx - hw, y0 + 10}, col);
      c.polygon({cx, y1 - 1, cx + hw, y1 - 10, cx - hw, y1 - 10}, col);
    }
  }
}

static void make_pointers(canvas& c) {
  double_arrow(c, 199, 328, 261, 357, true);      // kinds 3 to 5
  double_arrow(c, 199, 291, 261, 327, true);      // kinds 6 to 8
  double_arrow(c, 262, 310, 326, 357, true);      // kinds 9 to 11
  double_arrow(c, 487, 309, 506, 357, false);     // kinds 12 to 14
  double_arrow(c, 262, 291, 326, 309, true);      // kinds 15 to 17
  for (int held = 0; held < 2; ++held)            // kinds 18 and 19: open and closed grips
    for (float t : {325.0f, 293.0f}) {
      float cx = (held ? 375.0f : 343.0f), cy = t + 15;
      c.circle(cx, cy, held ? 9.0f : 12.0f, rgb8(20, 24, 30));
      c.circle(cx, cy, held ? 7.0f : 10.0f, white);
      if (t < 300) c.circle(cx, cy, 3, rgb8(20, 24, 30));
    }
  pointer_arrow(c, 176, 353, 1.3f);               // kind 20: the arrow
  c.line(183, 296, 183, 320, 5, rgb8(20, 24, 30));  // kind 21: text beam
  c.line(183, 296, 183, 320, 2, white);
  c.line(178, 297, 188, 297, 2, rgb8(20, 24, 30));
  c.line(178, 319, 188, 319, 2, rgb8(20, 24, 30));
  c.line(201, 270, 237, 270, 4, rgb8(20, 24, 30));  // kind 22: cross-hair
  c.line(219, 252, 219, 288, 4, rgb8(20, 24, 30));
  c.line(202, 270, 236, 270, 1.6f, white);
  c.line(219, 253, 219, 287, 1.6f, white);
  for (int k = 0; k < 2; ++k) {                   // kinds 23 and 24: zoom in and out
    float cx = k ? 466.0f : 434.0f, cy = 344;
    c.ring(cx, cy, 10, 3, rgb8(20, 24, 30));
    c.line(cx + 6, cy - 6, cx + 13, cy - 13, 4, rgb8(20, 24, 30));
    c.line(cx - 4, cy, cx + 4, cy, 2, rgb8(20, 24, 30));
    if (k) c.line(cx, cy - 4, cx, cy + 4, 2, rgb8(20, 24, 30));
  }
}

static bool make_interface(const std::string& out) {
  canvas c(512, 512);
  make_strips(c);
  make_panels(c);
  make_sprites(c);
  make_pointers(c);
  // Swatches last, written as stored bytes (the start-up code reads them through its own gamma).
  for (const auto& s : art::swatches) c.set_rect(s.x - 3, s.y - 3, s.x + 4, s.y + 4, rgb8(s.r, s.g, s.b));
  return c.save_png(out, true, [](int x, int y) {
    for (const auto& s : art::swatches)
      if (x >= s.x - 3 && x < s.x + 4 && y >= s.y - 3 && y < s.y + 4) return true;
    return false;
  });
}

// ---- background -----------------------------------------------------------------------------

static bool make_background(const std::string& out) {
  canvas c(1024, 1024);
  for (int y = 0; y < 1024; ++y) {
    float t = std::min(1.0f, y / 600.0f);
    rgba row = mix(C(art::background_bottom), C(art::background_top), t);
    c.set_rect(0, y, 1024, y + 1, row);
  }
  // Soft light discs for depth, then a header band with the product's name.
  c.circle(760, 120, 260, rgb8(255, 255, 255, 0.10f));
  c.circle(930, 420, 200, rgb8(255, 255, 255, 0.08f));
  c.circle(80, 610, 180, rgb8(47, 111, 214, 0.05f));
  c.set_rect(0, 506, 1024, 600, rgb8(255, 255, 255, 0.35f));
  c.set_rect(0, 506, 1024, 508, rgb8(47, 111, 214, 0.55f));
  c.round_rect(24, 530, 70, 576, 10, C(art::accent), rgb8(80, 146, 236));
  c.polygon({33, 570, 47, 536, 61, 570, 54, 570, 47, 550, 40, 570}, white);
  float x = 84 + c.text(face_bold, 30, 84, 541, "Vantrel", C(art::title_dark));
  c.text(face_regular, 30, x + 10, 541, "Installer", rgb8(74, 92, 118));
  return c.save_png(out, true);
}

// ---- picture-button sheets ------------------------------------------------------------------

static bool make_sheet(const art::language_t& L, const std::string& out) {
  canvas c(art::sheet_w, art::sheet_h);
  for (int p = 0; p < 7; ++p) {
    float x0 = (float)L.cuts[p], w = (float)(L.cuts[p + 1] - L.cuts[p]);
    int size = 15;
    while (size > 8 && canvas::text_width(face_bold, size, L.words[p]) > w - 6) --size;
    float tw = canvas::text_width(face_bold, size, L.words[p]);
    float tx = x0 + (w - tw) / 2;
    struct { int base; art::colour_t col; } rows[] = {
        {46, art::word_normal}, {23, art::word_pressed}, {0, art::word_hover}};
    for (auto& r : rows) c.text(face_bold, size, tx, r.base + 6, L.words[p], C(r.col));
  }
  // Picture-button backgrounds (upper right): 13 greyed, 11 normal and hover, 12 pressed.
  strip_button(c, 877, 96, 31, 48, 8, rgb8(226, 229, 234), rgb8(236, 238, 242), rgb8(196, 202, 211), 1);
  strip_button(c, 926, 96, 31, 48, 8, rgb8(230, 234, 240), rgb8(254, 254, 255), border, 1);
  strip_button(c, 975, 96, 31, 48, 8, rgb8(36, 92, 184), rgb8(60, 124, 222), rgb8(28, 72, 146), 1);
  // Wizard panel (lower right): white, slightly translucent, rounded.
  c.framed_rect(983, 3, 1022, 42, 8, 1, rgb8(168, 180, 196, 0.9f), rgb8(255, 255, 255, 0.94f),
                rgb8(255, 255, 255, 0.94f));
  return c.save_png(out, true);
}

// ---- world map ------------------------------------------------------------------------------

static bool make_map(const std::string& earth_ppm, const std::string& out) {
  FILE* f = fopen(earth_ppm.c_str(), "rb");
  if (!f) return false;
  int w = 0, h = 0, maxv = 0;
  if (fscanf(f, "P6 %d %d %d", &w, &h, &maxv) != 3 || w != art::map_w || h != art::map_band || maxv != 255) {
    fclose(f);
    fprintf(stderr, "artgen: %s is not a %dx%d PPM\n", earth_ppm.c_str(), art::map_w, art::map_band);
    return false;
  }
  fgetc(f);
  std::vector<unsigned char> earth((size_t)w * h * 3);
  bool ok = fread(earth.data(), 1, earth.size(), f) == earth.size();
  fclose(f);
  if (!ok) return false;
  canvas c(art::map_w, art::map_band * 3);
  for (int band = 0; band < 3; ++band)
    for (int y = 0; y < art::map_band; ++y)
      for (int x = 0; x < art::map_w; ++x) {
        // Band rows run south to north; the PPM's first row is the north edge.
        const unsigned char* e = &earth[((size_t)(art::map_band - 1 - y) * w + x) * 3];
        rgba p = rgb8(e[0], e[1], e[2]);
        int cx = x % art::map_cell, cy = y % art::map_cell;
        bool edge = cx == 0 || cy == 0 || cx == art::map_cell - 1 || cy == art::map_cell - 1;
        if (band == 0) {
          p = mix(p, rgb8(20, 30, 45), 0.18f);  // the base map, a little muted
        } else if (band == 1) {
          p = mix(p, rgb8(235, 240, 246), 0.30f);  // selectable, not wanted: a light veil
          if (edge) p = mix(p, rgb8(255, 255, 255), 0.55f);
        } else {
          p = mix(p, C(art::map_wanted), art::map_wanted_tint);  // wanted
          if (edge) p = mix(p, rgb8(200, 255, 220), 0.6f);
        }
        c.at(x, y + band * art::map_band) = p;
      }
  return c.save_png(out, true);
}

// ---- main -----------------------------------------------------------------------------------

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: artgen <out folder> <earth.ppm> <regular.ttf> <bold.ttf>\n");
    return 2;
  }
  std::string dir = std::string(argv[1]) + "/";
  if (FT_Init_FreeType(&ft) || FT_New_Face(ft, argv[3], 0, &face_regular) ||
      FT_New_Face(ft, argv[4], 0, &face_bold)) {
    fprintf(stderr, "artgen: cannot load the fonts\n");
    return 1;
  }
  bool ok = make_interface(dir + "interface.png") && make_background(dir + "background.png") &&
            make_map(argv[2], dir + "map.png");
  for (const auto& L : art::languages) ok = ok && make_sheet(L, dir + "elements_" + L.name + ".png");
  if (!ok) {
    fprintf(stderr, "artgen: a picture could not be written\n");
    return 1;
  }
  return 0;
}

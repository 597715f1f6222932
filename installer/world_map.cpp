// The world-map tile picker.
#include "world_map.h"

#include <GL/gl.h>

#include <algorithm>

#include "OGL_state.h"
#include "colr.h"
#include "hl_types.h"
#include "tman.h"
#include "utils.h"
#include "wins.h"
#include "wizard.h"

namespace {
const int kCols = 36, kRows = 18;
// Cells are drawn kMapCell units wide, while the picture stores them kTexel texels wide.
const float kCell = kMapCell;
// A cell's side in the picture, and the picture's texture size.
const float kTexel = 14.0f, kTexW = 512.0f, kTexH = 1024.0f;
}  // namespace

int world_map_mouse(int want[36][18], float x0, float y0, float px, float py, int down, int held,
                    float& ax, float& ay, int& use) {
  if (down) {
    ax = px;
    ay = py;
    for (int c = 0; c < kCols; ++c) {
      float l = x0 + kCell * c;
      // Both edges are inclusive, so a pointer on a shared edge matches two cells, and the later
      // one in the loop decides.
      if (px < l || px > l + kCell) continue;
      for (int r = 0; r < kRows; ++r) {
        float b = y0 + kCell * r;
        // A press outside every cell keeps the previous paint value.
        if (py >= b && py <= b + kCell) use = want[c][r] ? 0 : 1;
      }
    }
  }
  // A press released within the same frame (a quick click on a slow frame) still paints its tile.
  if (!held && !down) return 0;
  int changed = 0;
  float lo_x = std::min(ax, px), hi_x = std::max(ax, px);
  float lo_y = std::min(ay, py), hi_y = std::max(ay, py);
  for (int c = 0; c < kCols; ++c)
    for (int r = 0; r < kRows; ++r) {
      float l = x0 + kCell * c, b = y0 + kCell * r;
      // The overlap test is strict: a rectangle that only touches a cell's edge does not paint it.
      // A click without a drag is a zero-size rectangle, so it paints the cell only when the
      // pointer is strictly inside it.
      if (l + kCell > lo_x && hi_x > l && b + kCell > lo_y && hi_y > b) {
        want[c][r] = use;
        changed = 1;
      }
    }
  return changed;
}

void world_map_select(int want[36][18], int value) {
  for (int c = 0; c < kCols; ++c)
    for (int r = 0; r < kRows; ++r) want[c][r] = value;
}

// Sends the palette colour with the drawing rules of the palette (night, monochrome, alpha).
static void map_colour(int index) {
  float r = colr.rgb[index][0], g = colr.rgb[index][1], b = colr.rgb[index][2];
  // The tint applies only to palette entries below 39.
  if (index < 39) {
    r *= colr.tint[0];
    g *= colr.tint[1];
    b *= colr.tint[2];
  }
  // s is the channel sum clamped to [0.01, 1].
  float s = std::min(1.0f, std::max(0.01f, r + g + b));
  float d = colr.darkness;
  // Darkness pushes red toward s and green and blue toward zero; at d = 0.5, green and blue reach
  // 0 and red reaches s. Monochrome applies only when there is no darkness.
  if (d > 0) {
    r = std::min(s, r + 2 * d * (s - r));
    g = std::max(0.0f, g - 2 * d * g);
    b = std::max(0.0f, b - 2 * d * b);
  } else if (colr.monochrome) {
    r = b = 0;
    g = s;
  }
  float a = ren.global_alpha;
  // Alpha is sent only when it is at most 0.99; otherwise the colour is opaque.
  if (a <= 0.99f)
    glColor4f(r, g, b, a);
  else
    glColor3f(r, g, b);
}

static void quad(float x, float y, float w, float h, float s0, float t0, float s1, float t1) {
  glTexCoord2f(s0, t0);
  glVertex2f(x, y);
  glTexCoord2f(s0, t1);
  glVertex2f(x, y + h);
  glTexCoord2f(s1, t1);
  glVertex2f(x + w, y + h);
  glTexCoord2f(s1, t0);
  glVertex2f(x + w, y);
}

void UTIL_world_map() {
  // The drag anchor and paint value persist across frames because a drag spans many frames.
  static float o_x = 0, o_y = 0;
  static int o_use = 1;
  float X0 = wins.swin_x + kMapLeft, Y0 = wins.swin_y + kMapBottom;
  // The pointer in the same frame as the map's corner.
  float px = mnw.mouse_x + wins.swin_x, py = mnw.mouse_y + wins.swin_y;

  OGL_setstate(1, 1, 1, 1, 1, 1);
  tman.bind_ref(363, 0, 0);
  // The mouse is applied before drawing, so a cell painted this frame shows its new state at once.
  int changed = world_map_mouse(stg.want_tile, X0, Y0, px, py, mnw.mouse_down_now, mnw.mouse_held,
                                o_x, o_y, o_use);

  glBegin(GL_QUADS);
  glColor3f(1, 1, 1);
  const float band_h = kTexel * kRows;  // one band of the picture: 252 texel rows
  // The whole map comes from the picture's first band: s runs to 504/512 and t to 252/1024.
  quad(X0, Y0, kMapWidth, kMapHeight, 0, 0, kTexel * kCols / kTexW, band_h / kTexH);
  for (int c = 0; c < kCols; ++c)
    for (int r = 0; r < kRows; ++r) {
      if (!stg.have_tile[c][r]) continue;
      map_colour(57);
      // Cells with scenery are drawn again from the second band, or from the third when wanted.
      // For cell c = 2, r = 1 when wanted, t runs from 518/1024 to 532/1024 and s from 28/512 to
      // 42/512.
      float band = stg.want_tile[c][r] ? 2 * band_h : band_h;
      quad(X0 + kCell * c, Y0 + kCell * r, kCell, kCell, kTexel * c / kTexW,
           (band + kTexel * r) / kTexH, (kTexel * c + kTexel) / kTexW,
           (band + kTexel * r + kTexel) / kTexH);
    }
  glEnd();

  // While the button is held, the drag rectangle from the anchor to the pointer is outlined in
  // half-transparent black.
  if (mnw.mouse_held) {
    OGL_setstate(1, 0, 1, 1, 1, 1);
    glColor4f(0, 0, 0, 0.5f);
    glBegin(GL_LINE_LOOP);
    glVertex2f(px, py);
    glVertex2f(o_x, py);
    glVertex2f(o_x, o_y);
    glVertex2f(px, o_y);
    glEnd();
  }

  int w = 0;
  // SELECT NONE reports its width in w, which places SELECT ALL to its left at 765 - w.
  if (interface_rect(770, 122, pic_select_none, -1, &w, 1, 0)) {
    world_map_select(stg.want_tile, 0);
    changed = 1;
  }
  int all = interface_rect(765.0f - w, 122, pic_select_all, -1, nullptr, 1, 0);
  if (all) world_map_select(stg.want_tile, 1);
  // Sizes are recomputed once, whether the change came from painting or from either button.
  if (all || changed) recalc_disk_sizes();
}

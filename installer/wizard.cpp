// The wizard engine: one frame of the wizard (APP_update), the picture buttons and the rules a
// frame follows.
#include "wizard.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "OGL_draw.h"
#include "OGL_font.h"
#include "OGL_view.h"
#include "OGL_still_layer.h"
#include "TEX_obj.h"
#include "app_hooks.h"
#include "colr.h"
#include "hl_event.h"
#include "hl_types.h"
#include "tman.h"
#include "wins.h"
#include "wizard_steps.h"
#include "wizard_widgets.h"
#include "xtim.h"

wizard_step g_wizard = dvd_start;
std::vector<std::string> step_names;
std::vector<wizard_step> step_funcs;

int accept_eula = 0;

void declare_flow(const std::vector<flow_step>& steps) {
  step_names.clear();
  step_funcs.clear();
  for (const flow_step& s : steps) {
    step_names.push_back(s.title);
    step_funcs.push_back(s.step);
  }
}

// The word pictures on each language's sheet were drawn at these columns by the art generator;
// the two tables must agree texel for texel.
const float btn_cuts[8][6] = {
    {0, 0, 0, 0, 0, 0},
    {56, 91, 96, 75, 54, 60},
    {145, 172, 181, 144, 212, 156},
    {246, 284, 256, 211, 312, 269},
    {357, 477, 422, 346, 480, 421},
    {489, 695, 611, 422, 673, 606},
    {605, 874, 762, 501, 840, 789},
    {691, 958, 859, 616, 921, 892},
};

// The step called in the previous frame.
static wizard_step last = nullptr;

void wizard_log_shown(const std::string& what, const std::string& text) {
  static std::vector<std::pair<std::string, std::string>> shown;
  for (auto& w : shown)
    if (w.first == what) {
      if (w.second == text) return;
      w.second = text;
      xer << what << ": " << text << "\n";
      return;
    }
  shown.emplace_back(what, text);
  xer << what << ": " << text << "\n";
}

// The page as one line: title, whether CONTINUE and GO BACK lead anywhere, the text, the choices.
static std::string page_line(const wizard_screen& s) {
  std::string line = s.title + " | next=" + (s.next ? "1" : "0") + " back=" + (s.back ? "1" : "0");
  line += " | ";
  for (char c : s.body) line += c == '\n' ? std::string("\\n") : std::string(1, c);
  for (const std::string& c : s.choice_labels) line += " [" + c + "]";
  return line;
}

sidebar_row wizard_sidebar_row(const std::string& name, bool current) {
  // The current step's colour marks it too, so a name too wide in bold keeps every word in the
  // regular face before any is cut.
  if (current && OGL_measure_style(name, 1) <= kSidebarTextWidth) return {name, 1};
  return {OGL_fit_end(name, kSidebarTextWidth, 0), 0};
}

int wizard_quit(int, wizard_screen&) {
  app_done = 1;
  return 1;
}

// ============================================================================================
// Rules of a frame
// ============================================================================================

picture_box interface_rect_box(float x, float y, int picture, int align, int lang) {
  if (lang < 0 || lang > 5) lang = 0;
  if (picture < 0 || picture > 6) picture = 0;
  float c0 = btn_cuts[picture][lang], c1 = btn_cuts[picture + 1][lang];
  float w = c1 - c0;
  picture_box b;
  b.bg_width = (int)(w + 20);
  b.left = align == 0 ? x - w / 2 : align == 1 ? x : x - w;
  b.right = b.left + w;
  b.bottom = y;
  b.top = y + 22;
  return b;
}

float wizard_progress_end(float progress) {
  float f = 0.96f * progress + 0.04f;
  if (f < 0.04f) f = 0.04f;
  if (f > 1.0f) f = 1.0f;
  return 240.0f + 520.0f * f;
}

// The body's rows as OGL_string wraps and draws them.
static std::vector<std::string> body_rows(const std::string& text) {
  std::vector<std::string> rows;
  TT_font_info* font = OGL_font(0);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* end = p + text.size();
  while (p < end) {
    OGL_line_t line = OGL_walk_line(font, p, end, wizard_body_wrap, 0);
    rows.emplace_back(reinterpret_cast<const char*>(p), line.end - p);
    p = line.next;
  }
  return rows;
}

// The body with each of its paths wider than `width` shortened in its middle to that width.
static std::string with_paths_shortened(std::string body, std::vector<std::string> paths,
                                        float width) {
  // Longer paths first: a path inside another must not break the longer one's match.
  std::sort(paths.begin(), paths.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& path : paths) {
    if (path.empty() || OGL_measure_string(path) <= width) continue;
    const std::string shown = OGL_fit_middle(path, width);
    for (size_t at = body.find(path); at != std::string::npos;
         at = body.find(path, at + shown.size()))
      body.replace(at, path.size(), shown);
  }
  return body;
}

wizard_layout wizard_page_layout(const wizard_screen& s) {
  const size_t choices = s.choice_labels.size();
  // The lowest baseline the body may take: clear of the widgets, the bar, the panel's edge, and
  // of every choice when the choices stand as low as they may.
  float lowest = wizard_panel_bottom + wizard_row_descent + 6;
  if (s.progress >= 0) lowest = std::max(lowest, wizard_bar_top + wizard_row_descent + 2);
  if (s.body_lowest >= 0) lowest = std::max(lowest, s.body_lowest);
  const float lowest_choice = wizard_panel_bottom + wizard_choice_half + 2;
  const float row_clear = wizard_choice_half + wizard_row_descent + 1;
  if (choices)
    lowest = std::max(lowest, lowest_choice + wizard_choice_pitch * (float)(choices - 1) + row_clear);
  const size_t room = (size_t)(std::max(0.0f, wizard_body_top - lowest) / wizard_body_pitch) + 1;

  wizard_layout lay;
  lay.rows = body_rows(s.body);
  if (lay.rows.size() > room && !s.body_paths.empty()) {
    // The widest width of the paths that lets the body fit, down to a third of a row.
    float low = wizard_body_wrap / 3, high = 0;
    for (const std::string& p : s.body_paths) high = std::max(high, OGL_measure_string(p));
    std::vector<std::string> best = body_rows(with_paths_shortened(s.body, s.body_paths, low));
    if (best.size() <= room)
      for (int i = 0; i < 14 && high - low > 1; ++i) {
        const float mid = (low + high) / 2;
        std::vector<std::string> rows = body_rows(with_paths_shortened(s.body, s.body_paths, mid));
        if (rows.size() <= room) {
          low = mid;
          best = std::move(rows);
        } else {
          high = mid;
        }
      }
    lay.rows = std::move(best);
  }
  if (lay.rows.size() > room) {
    lay.rows.resize(room);
    std::string& last = lay.rows.back();
    const unsigned char* b = reinterpret_cast<const unsigned char*>(last.data());
    const unsigned char* e =
        OGL_fit_forward(b, b + last.size(), wizard_body_wrap - OGL_measure_string("..."));
    last = std::string(last.data(), (size_t)(e - b)) + "...";
  }
  lay.last_row_y = wizard_body_top - wizard_body_pitch * (float)(lay.rows.empty() ? 0 : lay.rows.size() - 1);
  lay.first_choice_y = wizard_choice_y;
  if (!lay.rows.empty()) lay.first_choice_y = std::min(lay.first_choice_y, lay.last_row_y - row_clear);
  return lay;
}

static int page_serial = 0;

int wizard_page_serial() { return page_serial; }

int wizard_call_step(wizard_screen& screen) {
  screen = wizard_screen();
  wizard_step now = g_wizard;
  if (now != last) ++page_serial;
  int r = now(now != last ? 1 : 0, screen);
  last = r && screen.resume_next && screen.next ? screen.next : now;
  return r;
}

void wizard_forget_last() { last = nullptr; }

wizard_step wizard_after_frame(wizard_step now, const wizard_screen& s, int choice,
                               int right_pressed, int back_pressed, int result) {
  if (choice >= 0 && choice < (int)s.choice_targets.size()) now = s.choice_targets[choice];
  if (right_pressed && s.next) now = s.next;
  if (back_pressed && s.back) now = s.back;
  if (result && s.next) now = s.next;
  return now;
}

// ============================================================================================
// Picture buttons
// ============================================================================================

int interface_rect(float x, float y, int picture, int align, int* width_out, int enabled, int look) {
  picture_box b = interface_rect_box(x, y, picture, align, mnw.lang);
  if (width_out) *width_out = b.bg_width;
  colr.col_assign(113, 1, 1, 1);
  bool inside = mnw.mouse_x >= b.left && mnw.mouse_x <= b.right && mnw.mouse_y >= b.bottom &&
                mnw.mouse_y <= b.top;
  bool hover = enabled && inside;
  int style = look == 2 ? 13 : 11;
  float t0 = 46.0f / 128, t1 = 68.0f / 128;  // normal row
  if (hover && mnw.mouse_held) {
    style = 12;
    t0 = 23.0f / 128;
    t1 = 45.0f / 128;
  } else if (hover) {
    style = 11;
    t0 = 0;
    t1 = 22.0f / 128;
  }
  BTN_frame1(style, (b.left + b.right) / 2, (b.bottom + b.top) / 2 - 0.5f, (float)b.bg_width, 0);
  int lang = mnw.lang < 0 || mnw.lang > 5 ? 0 : mnw.lang;
  int p = picture < 0 || picture > 6 ? 0 : picture;
  float s0 = btn_cuts[p][lang] / 1024.0f, s1 = btn_cuts[p + 1][lang] / 1024.0f;
  OGL_2dquad(362, 113, look == 2 ? 0.5f : 1.0f, b.left, b.bottom, s0, t0, b.left, b.top, s0, t1,
             b.right, b.top, s1, t1, b.right, b.bottom, s1, t0, 1, al_blend, 0);
  return mnw.mouse_down_now && inside ? 1 : 0;
}

// ============================================================================================
// One frame
// ============================================================================================

// Everything the page's ground depends on besides the window's size: the place it is drawn at,
// the scale, the two pictures' GL names (a reload makes new ones) and the colours it is drawn in.
static std::string ground_key(float W, float H) {
  std::ostringstream k;
  k << W << ' ' << H << ' ' << wins.swin_x << ' ' << wins.swin_y << ' ' << wins.pix_scale;
  for (int slot : {364, 362}) {
    TEX_obj* t = tman.get_known_obj(slot);
    k << ' ' << (t ? t->gl_name.load() : 0u);
  }
  for (int colour : {113, 57}) {
    float rgba[4];
    colr.col_rule(colour, 1.0f, rgba);
    for (float c : rgba) k << ' ' << c;
  }
  return k.str();
}

static int band_frames = 0;

void APP_update() {
  colr.col_assign(113, 1, 1, 1);
  float W = (float)wins.pix_dx, H = (float)wins.pix_dy;
  // The ground and the two panels are the same on every page: painted once, then put back as
  // one quad per frame.
  static OGL_still_layer ground;
  const std::string gkey = ground_key(W, H);
  auto draw_ground = [&] {
    ground.draw(gkey, [W, H] {
      OGL_2dquad(364, 113, 1.0f, 0, 0, 0, 0, 0, H, 0, H / 1024.0f, W, H, W / 1024.0f,
                 H / 1024.0f, W, 0, W / 1024.0f, 0, 1, al_none, 0);
      BTN_frame2(23, 10, 50, 190, 453, "", 1.0f);
      BTN_frame2(23, 210, 50, 580, 453, "", 1.0f);
    });
    // One row per step: a second row would land between two steps.
    for (size_t i = 0; i < step_names.size(); ++i) {
      bool marked = i < step_funcs.size() && step_funcs[i] == g_wizard;
      sidebar_row row = wizard_sidebar_row(step_names[i], marked);
      OGL_string(marked ? 73 : 50, kSidebarTextLeft, 480 - 20.0f * i, row.text, 9999, row.style,
                 0);
    }
  };

  // While an install runs, a frame whose page is the previous frame's but for the bar and its
  // line draws and shows only their band. Everything else the page shows is compared after the
  // step; a page that differs is drawn and shown whole.
  static uint64_t last_frame = 0;
  static int last_bar_page = 0;
  static std::string last_page;
  const uint64_t frame = frame_number();
  wizard_band_facts facts;
  facts.last_was_bar_page = last_bar_page && last_frame + 1 == frame;
  facts.input = frame_had_input();
  facts.drawn_by_time = frame_drawn_by_time();
  facts.mouse_held = mnw.mouse_held;
  facts.can_show_part = OGL_can_show_part();
  facts.ground_kept = ground.holds(gkey);
  bool band = wizard_band_only(facts) != 0;
  last_bar_page = 0;
  last_frame = frame;
  const int band_y = (int)std::floor(wizard_band_bottom * wins.pix_scale);
  const int band_h = (int)std::ceil(wizard_band_top * wins.pix_scale) - band_y;
  auto clip_to_band = [&](bool on) {
    if (!on) {
      glDisable(GL_SCISSOR_TEST);
      return;
    }
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, band_y, wins.pix_dx, band_h);
  };
  clip_to_band(band);
  draw_ground();
  // The step may show a box of its own, whose frames are drawn whole.
  clip_to_band(false);

  if (!g_wizard) {
    app_done = 1;
    return;
  }

  wizard_screen screen;
  wizard_step step = g_wizard;
  int result = wizard_call_step(screen);
  std::string shown = page_line(screen);
  wizard_log_shown("Wizard page", shown);

  // All the page shows outside the band: the ground, the step, its texts and buttons, and where
  // the pointer is (buttons light up under it).
  std::ostringstream page;
  page << gkey << '\n'
       << (const void*)step << ' ' << (const void*)g_wizard << ' ' << (screen.next == wizard_quit)
       << ' ' << (screen.quit_callback != nullptr) << ' ' << mnw.mouse_x << ' ' << mnw.mouse_y
       << '\n'
       << shown;
  const std::string page_now = page.str();
  if (band && (frame_number() != frame || result || page_now != last_page || !screen.working ||
               screen.progress < 0)) {
    band = false;
    draw_ground();
  }
  last_page = page_now;
  clip_to_band(band);

  OGL_string(12, 500, 480, screen.title, 540, 1, 1);
  const wizard_layout lay = wizard_page_layout(screen);
  for (size_t i = 0; i < lay.rows.size(); ++i)
    OGL_string(12, 230, wizard_body_top - wizard_body_pitch * (float)i, lay.rows[i], 9999, 0, 0);

  int choice = -1;
  for (size_t i = 0; i < screen.choice_labels.size(); ++i)
    if (BTN_action(500, lay.first_choice_y - wizard_choice_pitch * (float)i, 250, 0, 1,
                   screen.choice_labels[i], "-"))
      choice = (int)i;

  if (screen.progress >= 0) {
    float E = wizard_progress_end(screen.progress);
    BTN_frame1(4, 500 - wins.swin_x, 155 - wins.swin_y, 520, 0);
    BTN_frame1(5, (240 + E) / 2 - wins.swin_x, 155 - wins.swin_y, E - 240, 0);
    OGL_string(12, 242, 120, screen.progress_text, 520, 0, 0);
  }

  int w = 0, right = 0;
  if (screen.next == wizard_quit) {
    right = interface_rect(770, 12, pic_quit, -1, &w, 1, 0);
  } else {
    if (interface_rect(30, 12, pic_quit, 1, nullptr, 1, 0)) {
      if (!screen.quit_callback || screen.quit_callback()) app_done = 1;
    }
    bool on = screen.next != nullptr;
    right = interface_rect(770, 12, pic_continue, -1, &w, on ? 1 : 0, on ? 0 : 2);
  }
  bool back_on = screen.back != nullptr;
  int back = interface_rect(760.0f - w, 12, pic_go_back, -1, nullptr, back_on ? 1 : 0,
                            back_on ? 0 : 2);
  if (band) {
    clip_to_band(false);
    OGL_show_part(0, band_y, wins.pix_dx, band_h);
    ++band_frames;
  }
  last_bar_page = screen.working && screen.progress >= 0 && !result && frame_number() == frame;
  g_wizard = wizard_after_frame(g_wizard, screen, choice, right, back, result);
  // The same page as in the previous frame, with nothing that changes by itself: the frame pump
  // may wait longer for input before it draws the page again.
  // The bar and its line count too: a waiting page may show them.
  std::string drawn = shown + "\n" + screen.progress_text + "\n" + std::to_string(screen.progress);
  static std::string last_drawn;
  frame_page_still = wizard_page_still(screen, result, g_wizard == step, drawn == last_drawn,
                                       frame_idle_work != nullptr);
  last_drawn = drawn;
  // What the page shows then is compared with what it shows now.
  if (screen.idle_until >= 0) frame_redraw_within(screen.idle_until - xtim.run_time, false);
}

int wizard_band_frames() { return band_frames; }

int wizard_band_only(const wizard_band_facts& f) {
  return f.last_was_bar_page && !f.input && !f.drawn_by_time && !f.mouse_held &&
                 f.can_show_part && f.ground_kept
             ? 1
             : 0;
}

int wizard_page_still(const wizard_screen& s, int result, int same_step, int same_text,
                      int work_pending) {
  bool moving = s.idle_until < 0 && (s.working || s.progress >= 0);
  return !result && same_step && same_text && !work_pending && !moving ? 1 : 0;
}

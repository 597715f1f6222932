// The alert box, the shutdown, the language set-up, web pages and the save-changes prompt.
#include "hl_alert_box.h"

#include <GL/gl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <algorithm>
#include <vector>

#include "FILE_errors.h"
#include "FILE_ops.h"
#include "OGL_draw.h"
#include "OGL_extensions.h"
#include "OGL_font.h"
#include "OGL_framebuffer.h"
#include "UTL_cmdline.h"
#include "UTL_translate.h"
#include "butn.h"
#include "cons.h"
#include "hl_alert.h"
#include "hl_alert_hooks.h"
#include "hl_event.h"
#include "hl_init.h"
#include "hl_thread.h"
#include "hl_types.h"
#include "keys.h"
#include "pref.h"
#include "wins.h"

alert_hooks_t alert_hooks{nullptr, MACIBM_alert_box};

// ---------------------------------------------------------------------------------------------
// Alert box

// Whatever the interrupted drawing left behind: open primitives, pending errors, programs,
// off-screen targets, scissoring, outline mode.
static void reset_gl_for_box() {
  glEnd();
  glEndList();
  for (int i = 0; i < 30; ++i) glGetError();
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // An interrupted G-buffer pass draws into its four colour targets.
  if (OGL_framebuffer::mTypeNow == 2 && glExt.glDrawBuffersARB) {
    const GLenum bufs[4] = {0x8CE0, 0x8CE1, 0x8CE2, 0x8CE3};  // GL_COLOR_ATTACHMENT0..3_EXT
    glExt.glDrawBuffersARB(4, bufs);
  }
  if (glExt.glsl_avail) {
    typedef void (*use_fn)(unsigned int);
    if (use_fn f = (use_fn)OGL_extensions::glGetProcAddress("glUseProgramObjectARB")) f(0);
  }
  if (glExt.framebuf_avail) {
    typedef void (*bind_fn)(unsigned int, unsigned int);
    if (bind_fn f = (bind_fn)OGL_extensions::glGetProcAddress("glBindFramebufferEXT"))
      f(0x8D40 /* GL_FRAMEBUFFER_EXT */, 0);
  }
  glDisable(GL_SCISSOR_TEST);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

// The rows of one text wrapped to `wrap` (each row's bytes and where it starts in the text), cut
// to at most `keep` rows (1 or more) when longer: its first rows, the last one ending with "...",
// and then a row of the text's end, which holds the end of a long path (the file or folder that
// failed). That row starts after a blank or "/" where one lies in its first half, and never
// before the first row left out or a line break. Only the head is kept when one row is allowed.
static std::vector<std::string> alert_text_rows(const std::string& text,
                                                const std::vector<std::string>& all,
                                                const std::vector<size_t>& starts, size_t keep,
                                                float wrap) {
  if (all.size() <= keep) return all;
  const size_t head = keep >= 2 ? keep - 1 : 1;
  std::vector<std::string> rows(all.begin(), all.begin() + head);
  std::string& last = rows.back();
  const unsigned char* b = reinterpret_cast<const unsigned char*>(last.data());
  const unsigned char* fit = OGL_fit_forward(b, b + last.size(), wrap - OGL_measure_string("..."));
  last = std::string(reinterpret_cast<const char*>(b), fit - b) + "...";
  if (keep < 2) return rows;
  size_t from = starts[head];
  size_t line_end = text.find_last_of("\r\n");
  if (line_end != std::string::npos && line_end + 1 > from) from = line_end + 1;
  const unsigned char* t = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* e = t + text.size();
  size_t tail = (size_t)(OGL_fit_reverse(t + from, e, wrap) - t);
  if (tail > from) {
    size_t cut = text.find_first_of(" /", tail);
    if (cut != std::string::npos && cut < tail + (text.size() - tail) / 2) tail = cut + 1;
  }
  while (tail < text.size() && text[tail] == ' ') ++tail;
  rows.push_back(text.substr(tail));
  return rows;
}

std::vector<alert_row> alert_layout_rows(const std::vector<std::string>& texts,
                                         const std::vector<float>& places, float step,
                                         float lowest, float wrap) {
  TT_font_info* font = OGL_font(0);
  std::vector<std::vector<std::string>> wrapped(texts.size());
  std::vector<std::vector<size_t>> starts(texts.size());
  std::vector<size_t> keep(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    const unsigned char* begin = reinterpret_cast<const unsigned char*>(texts[i].data());
    const unsigned char* p = begin;
    const unsigned char* end = p + texts[i].size();
    while (p < end) {
      // Rows are fitted with the advances the drawing uses (fractional in the condensed
      // layout), so no row is drawn wider than the wrap; they break at the last blank that
      // fits, or inside a word longer than a row.
      OGL_line_t line = OGL_walk_line(font, p, end, 0, 0);
      const unsigned char* stop = OGL_fit_forward(p, line.end, wrap);
      const unsigned char* next = line.next;
      if (stop < line.end) {
        const unsigned char* blank = stop;
        while (blank > p && *blank != ' ') --blank;
        if (blank > p) {
          stop = blank;
        } else if (stop == p) {
          unsigned code;
          stop = OGL_utf8_next(p, line.end, &code);
        }
        next = stop;
        while (next < end && *next == ' ') ++next;
      }
      wrapped[i].emplace_back(reinterpret_cast<const char*>(p), stop - p);
      starts[i].push_back((size_t)(p - begin));
      p = next;
    }
    keep[i] = wrapped[i].size();
  }
  // Lay the texts out top-down; while the rows reach below the lowest baseline, the text with
  // the most rows gives one up.
  for (;;) {
    std::vector<alert_row> rows;
    float next = places.empty() ? 0 : places[0];
    for (size_t i = 0; i < texts.size(); ++i) {
      if (wrapped[i].empty()) continue;
      float y = std::min(i < places.size() ? places[i] : next, next);
      for (std::string& r : alert_text_rows(texts[i], wrapped[i], starts[i], keep[i], wrap)) {
        rows.push_back({y, r});
        y -= step;
      }
      next = y - step / 2;
    }
    size_t most = 0;
    for (size_t i = 1; i < keep.size(); ++i)
      if (keep[i] > keep[most]) most = i;
    if (rows.empty() || rows.back().y >= lowest || keep[most] <= 1) return rows;
    --keep[most];
  }
}

std::vector<alert_row> MACIBM_alert_rows(int type, const std::string& l1, const std::string& l2,
                                         const std::string& l3, const std::string& l4,
                                         const std::string& source_line, float width) {
  // A row of the font is 12.2 units from its highest accent to its lowest descent: rows 13
  // apart stay clear of each other, and the last one keeps its descent above the button's band.
  std::vector<std::string> texts = {l1, l2, l3, l4};
  std::vector<float> places = {215, 175, 135, 95};
  if (type == t_quit || type == t_crash) {
    texts.push_back(source_line);
    places.push_back(55);
  }
  return alert_layout_rows(texts, places, 13, 35 + 4, 0.9f * width);
}

int MACIBM_alert_box_pass(int type, const std::string& l1, const std::string& l2,
                          const std::string& l3, const std::string& l4,
                          const std::string& source_line) {
  const float W = wins.swin_dx;
  OGL_plot_back_col();
  if (type == t_language) stls.str5 = "Language/";
  BTN_fillwin(1, 24);
  BTN_subwin(0, 16, -1, 35, -1, -1, "", nullptr, nullptr);
  if (type != t_language) {
    for (const alert_row& r : MACIBM_alert_rows(type, l1, l2, l3, l4, source_line, W))
      OGL_string(48, W / 2, r.y, r.text, 9999, 0, 1);
  } else {
    std::vector<int> langs;
    UTL_lang_get_languages(langs);
    for (size_t i = 0; i < langs.size(); ++i)
      BTN_is_int(W / 2 - 25, 180 - 20 * (float)i, &mnw.lang, langs[i],
                 UTL_lang_get_button(langs[i]));
  }
  std::string label = type == t_language ? "Accept" : UTL_translate_string("Understood");
  return BTN_action(W / 2, 18, 0, 0, 1, label, "-");
}

int MACIBM_alert_box_dismissed(int type, int clicked, int ret, int esc) {
  // Escape never closes the language chooser: a language must be accepted.
  return clicked || ret || (type != t_language && esc);
}

void MACIBM_alert_box(int return_win, const std::string& l1, const std::string& l2,
                      const std::string& l3, const std::string& l4, int type,
                      const std::string& source_line) {
  reset_gl_for_box();
  wins.start_win(994);
  while (wins.cur_win == 994) {
    int clicked = MACIBM_alert_box_pass(type, l1, l2, l3, l4, source_line);
    // A close request (app_done) ends the box as if it were dismissed, so the program can end.
    if (app_done || MACIBM_alert_box_dismissed(type, clicked, return_hit, escape_hit)) {
      escape_hit = 0;
      return_hit = 0;
      if (type == t_quit || type == t_crash) return;
      // start_win carries the pointer position over to the returned sub-window; the position
      // from before the box would be stale once the mouse moved to the button.
      wins.start_win(return_win);
      return;
    }
    MACIBM_event_proc();
  }
}

// ---------------------------------------------------------------------------------------------
// Shutdown

static bool test_switches() {
  return cmdline.has_option("--fps_test") || cmdline.has_option("--qa_script");
}

void MACIBM_finishup(int save) {
  if (save && !test_switches()) {
    pref.IO_set(11, 1);
    keys.keys_io(1);
  }
  // Every way out stops the pools (the install pools too) before the program ends, so no worker
  // writes to the log or the model while static objects are destroyed.
  THREAD_shutdown();
  // Only what exists is torn down: a run without a display or window gets here too.
  if (cons.display) {
    MACIBM_setres(0);
    if (cons.num_cons(-1) == 2) cons.cons_nuke(1);
    cons.cons_nuke(0);
    XUngrabKeyboard(cons.display, CurrentTime);
    XFlush(cons.display);
  }
  xer.close();
}

// ---------------------------------------------------------------------------------------------
// Language, web pages, the save-changes prompt

void MACIBM_setupforlang() {
  if (mnw.lang == 0)
    UTL_translate_clear();
  else
    UTL_translate_load(mnw.lang);
}

// The first program of that name on PATH that may be run, "" when there is none.
static std::string program_on_path(const std::string& name) {
  const char* path = getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t b = 0;
  for (;;) {
    size_t e = dirs.find(':', b);
    std::string dir = dirs.substr(b, e == std::string::npos ? std::string::npos : e - b);
    if (!dir.empty()) {
      std::string full = dir + "/" + name;
      struct stat st;
      if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(full.c_str(), X_OK) == 0)
        return full;
    }
    if (e == std::string::npos) return "";
    b = e + 1;
  }
}

int go_to_URL(std::string url) {
  xer << "Opening: " << url << "\n";
  // Only web addresses reach the browser, and never through a shell.
  if (url.compare(0, 7, "http://") != 0 && url.compare(0, 8, "https://") != 0) {
    xer << "Result: refused, not an http or https address\n";
    return 0;
  }
  const std::string opener = program_on_path("xdg-open");
  if (opener.empty()) {
    xer << "Result: no xdg-open to open it with\n";
    return 0;
  }
  // The opener runs as a grandchild, which may live as long as the browser: the window never
  // waits on it, and no child of this run is left unreaped.
  if (int e = FILE_spawn({opener, url}, true)) {
    xer << "Result: could not start " << opener << ": " << error_str(e) << "\n";
    return 0;
  }
  xer << "Result: started " << opener << "\n";
  return 1;
}

int MACIBM_nuke_alert(std::string name, int cancel) {
  wins.start_win(995);
  while (wins.cur_win == 995) {
    // A close request answers without a button: nothing is saved or discarded.
    if (app_done) {
      wins.start_win(0);
      return 3;
    }
    const float W = wins.swin_dx, H = wins.swin_dy;
    OGL_plot_back_col();
    BTN_fillwin(1, 24);
    OGL_string(48, 20, H - 40,
               UTL_translate_string("Save changes to ") + name + " " +
                   UTL_translate_string("first?"),
               W - 40, 0, 0);
    std::string save = UTL_translate_string("Save"), dont = UTL_translate_string("Don't Save");
    if (BTN_action((OGL_measure_string(save) + 21) / 2 + 20, 60, 0, 0, 1, save, "-")) {
      wins.start_win(0);
      return 1;
    }
    if (BTN_action((OGL_measure_string(dont) + 21) / 2 + 20, 25, 0, 0, 1, dont, "-")) {
      wins.start_win(0);
      return 2;
    }
    if (cancel) {
      std::string c = UTL_translate_string("Cancel");
      if (BTN_action(W - (OGL_measure_string(c) + 21) / 2 - 20, 25, 0, 0, 1, c, "-") ||
          escape_hit) {
        wins.start_win(0);
        return 3;
      }
    }
    MACIBM_event_proc();
  }
  return 3;
}

void IBM_turnoff() {}

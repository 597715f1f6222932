// The decision boxes of the install engine.
#include "sub_wins.h"

#include <algorithm>
#include <cmath>

#include "OGL_draw.h"
#include "OGL_font.h"
#include "UTL_translate.h"
#include "butn.h"
#include "hl_event.h"
#include "hl_types.h"
#include "wins.h"

namespace {

const int kSelectWin = 996, kAbortWin = 997;

// A push button's strip is 26 units high around its centre; its label needs its own width
// plus the strip's rounded ends (the toolkit's own sizing of a button to its label).
const float kButtonHalfHeight = 13, kLabelRoom = 21;
// Rows of text: 13 units apart (a row of the font is 12.2 units from its highest accent to its
// lowest descent), the first 46 below the box's top (under its title bar), the lowest with its
// descent clear of the buttons' strips.
const float kRowStep = 13, kTopGap = 46, kDescent = 4;
// Text starts 20 units in from either side of the box; buttons 16.
const float kTextMargin = 20, kButtonMargin = 16, kColumnGap = 12;

float box_width(int win) {
  float w = 0;
  wins_dialog_size(win, &w, nullptr, nullptr);
  return w;
}
float box_height(int win) {
  float h = 0;
  wins_dialog_size(win, nullptr, &h, nullptr);
  return h;
}

float label_width(const std::string& label) { return OGL_measure_string(label) + kLabelRoom; }

// A box stays up while its sub-window is current; a close request for the whole window ends it
// as if it had been left, so the program can end instead of waiting for an answer.
bool box_open(int id) { return wins.cur_win == id && !app_done; }

// The box's way out when the window is to close: back on the main screen, no answer.
void left_without_answer(int id) {
  xer << "Answer: none\n";
  if (app_done && wins.cur_win == id) wins.start_win(0);
}

// Draws the buttons; the answer of the one pressed in this frame (logged with its label), or
// -1.
int press(const std::vector<decision_button>& buttons) {
  for (const decision_button& b : buttons)
    if (BTN_action(b.x, b.y, b.w, 0, 1, b.label, "-")) {
      xer << "Answer: " << b.label << "\n";
      wins.start_win(0);
      return b.result;
    }
  return -1;
}

}  // namespace

std::vector<decision_button> select_alert_buttons(int deleting) {
  // Translated on every call, so a language change shows at once.
  std::string labels[5] = {
      deleting ? UTL_translate_string("DELETE THE OLD FILE")
               : UTL_translate_string("OVERWRITE THE OLD FILE"),
      UTL_translate_string("KEEP THE OLD FILE"),
      deleting ? UTL_translate_string("DELETE EVERY OLD FILE IN THIS DIRECTORY")
               : UTL_translate_string("OVERWRITE EVERY OLD FILE IN THIS DIRECTORY"),
      UTL_translate_string("KEEP EVERY OLD FILE IN THIS DIRECTORY"),
      UTL_translate_string("CANCEL THE WHOLE INSTALLATION!")};
  const int results[5] = {1, 2, 4, 5, 3};
  const float W = box_width(kSelectWin);
  // Three rows 28 apart, their strips 2 units clear of each other.
  const float row_step = 2 * kButtonHalfHeight + 2, lowest = 28;
  const float ys[5] = {lowest + 2 * row_step, lowest + row_step, lowest + 2 * row_step,
                       lowest + row_step, lowest};
  // Two columns, this file (1, 2) and its folder (3, 4), and the cancel button alone at the
  // right of the row below them: the longest labels of every table stand side by side.
  float col[3] = {std::max(label_width(labels[0]), label_width(labels[1])),
                  std::max(label_width(labels[2]), label_width(labels[3])), label_width(labels[4])};
  const float room = W - 2 * kButtonMargin;
  if (col[0] + kColumnGap + col[1] > room) {
    // A table whose labels cannot stand side by side: each column gets its share of the row,
    // and a label too long for it is shortened in its middle.
    const float need = col[0] + col[1];
    for (int c = 0; c < 2; ++c) col[c] = std::floor(col[c] * (room - kColumnGap) / need);
  }
  col[2] = std::min(col[2], room);
  for (int i = 0; i < 5; ++i) {
    const float w = col[std::min(i / 2, 2)];
    if (label_width(labels[i]) > w) labels[i] = OGL_fit_middle(labels[i], w - kLabelRoom);
  }
  const float x0 = kButtonMargin + col[0] / 2, x1 = kButtonMargin + col[0] + kColumnGap + col[1] / 2;
  const float x2 = W - kButtonMargin - col[2] / 2;
  const float xs[5] = {x0, x0, x1, x1, x2};
  std::vector<decision_button> out;
  for (int i = 0; i < 5; ++i)
    out.push_back({xs[i], ys[i], col[std::min(i / 2, 2)], labels[i], results[i]});
  return out;
}

std::vector<alert_row> select_alert_rows(const std::string& path, int deleting) {
  const float W = box_width(kSelectWin), H = box_height(kSelectWin), wrap = W - 2 * kTextMargin;
  std::string first = deleting ? UTL_translate_string("I am about to DELETE:")
                               : UTL_translate_string("I am about to install:");
  std::string question =
      deleting ? UTL_translate_string("because we no longer use this file, but it appears you "
                                      "have modified it. What to do?")
               : UTL_translate_string("but it appears you have modified this file. What to do?");
  float top = H - kTopGap, upper = 0;
  for (const decision_button& b : select_alert_buttons(deleting)) upper = std::max(upper, b.y);
  // The path keeps its file name on one row; a line break in it must not start another.
  std::string shown = path;
  std::replace(shown.begin(), shown.end(), '\n', ' ');
  std::replace(shown.begin(), shown.end(), '\r', ' ');
  return alert_layout_rows({first, OGL_fit_middle(shown, wrap - 1), question}, {top, top, top},
                           kRowStep, upper + kButtonHalfHeight + kDescent, wrap);
}

int select_alert(std::string path, int deleting) {
  wins.start_win(kSelectWin);
  while (box_open(kSelectWin)) {
    OGL_plot_back_col();
    BTN_fillwin(1, 24);
    for (const alert_row& r : select_alert_rows(path, deleting))
      OGL_string(48, kTextMargin, r.y, r.text, 9999, 0, 0);
    int answer = press(select_alert_buttons(deleting));
    if (answer >= 0) return answer;
    MACIBM_event_proc();
  }
  left_without_answer(kSelectWin);
  return 3;  // cancels the whole installation
}

std::vector<decision_button> abort_alert_buttons(const std::string& first_label,
                                                 const std::string& second_label) {
  const float w = std::max(100.0f, std::max(label_width(first_label), label_width(second_label)));
  const float x = 46 + w / 2;
  return {{x, 56, w, first_label, abort_first}, {x, 31, w, second_label, abort_second}};
}

std::vector<alert_row> abort_alert_rows(const std::string& message) {
  const float W = box_width(kAbortWin), H = box_height(kAbortWin);
  std::vector<std::string> lines(1);
  for (char c : message)
    if (c == '\n' || c == '\r')
      lines.emplace_back();
    else
      lines.back() += c;
  const float top = H - kTopGap;
  return alert_layout_rows(lines, std::vector<float>(lines.size(), top), kRowStep,
                           56 + kButtonHalfHeight + kDescent, W - 2 * kTextMargin);
}

abort_answer_t abort_alert(std::string message, std::string first_label, std::string first_text,
                           std::string second_label, std::string second_text) {
  wins.start_win(kAbortWin);
  // The log tells what the user was asked and answered; the message may span lines.
  std::string line = message;
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  xer << "Question: " << line << "\n";
  const std::vector<alert_row> rows = abort_alert_rows(message);
  const std::vector<decision_button> buttons = abort_alert_buttons(first_label, second_label);
  while (box_open(kAbortWin)) {
    const float W = wins.swin_dx;
    OGL_plot_back_col();
    BTN_fillwin(1, 24);
    for (const alert_row& r : rows) OGL_string(48, kTextMargin, r.y, r.text, 9999, 0, 0);
    const float tx = buttons[0].x + buttons[0].w / 2 + 4;
    OGL_string(48, tx, buttons[0].y - 3, first_text, W - 60 - tx, 0, 0);
    OGL_string(48, tx, buttons[1].y - 3, second_text, W - 60 - tx, 0, 0);
    int answer = press(buttons);
    if (answer >= 0) return (abort_answer_t)answer;
    MACIBM_event_proc();
  }
  left_without_answer(kAbortWin);
  return abort_left;
}

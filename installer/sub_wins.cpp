// The decision boxes of the install engine.
#include "sub_wins.h"

#include "OGL_draw.h"
#include "OGL_font.h"
#include "UTL_translate.h"
#include "butn.h"
#include "hl_event.h"
#include "hl_types.h"
#include "wins.h"

namespace {

// A box stays up while its sub-window is current; a close request for the whole window ends it
// as if it had been left, so the program can end instead of waiting for an answer.
bool box_open(int id) { return wins.cur_win == id && !app_done; }

// The box's way out when the window is to close: back on the main screen, no answer.
void left_without_answer(int id) {
  xer << "Answer: none\n";
  if (app_done && wins.cur_win == id) wins.start_win(0);
}

}  // namespace

int select_alert(std::string path, int deleting) {
  static const int kWin = 996;
  wins.start_win(kWin);
  while (box_open(kWin)) {
    // Translated on every pass, so a language change shows at once.
    std::string first = deleting ? UTL_translate_string("I am about to DELETE:")
                                 : UTL_translate_string("I am about to install:");
    std::string question =
        deleting ? UTL_translate_string("because we no longer use this file, but it appears you "
                                        "have modified it. What to do?")
                 : UTL_translate_string("but it appears you have modified this file. What to do?");
    std::string b1 = deleting ? UTL_translate_string("DELETE THE OLD FILE")
                              : UTL_translate_string("OVERWRITE THE OLD FILE");
    std::string b2 = UTL_translate_string("KEEP THE OLD FILE");
    std::string b3 = deleting ? UTL_translate_string("DELETE EVERY OLD FILE IN THIS DIRECTORY")
                              : UTL_translate_string("OVERWRITE EVERY OLD FILE IN THIS DIRECTORY");
    std::string b4 = UTL_translate_string("KEEP EVERY OLD FILE IN THIS DIRECTORY");
    std::string b5 = UTL_translate_string("CANCEL THE WHOLE INSTALLATION!");

    const float W = wins.swin_dx;
    OGL_plot_back_col();
    BTN_fillwin(1, 24);
    OGL_string(48, 20, 100, first, W - 40, 0, 0);
    OGL_string(48, 20, 90, path, W - 40, 0, 0);
    OGL_string(48, 20, 80, question, W - 40, 0, 0);

    struct { float x, y, w; const std::string* label; int result; } buttons[] = {
        {96, 53, 160, &b1, 1}, {96, 28, 160, &b2, 2}, {308, 53, 260, &b3, 4},
        {308, 28, 260, &b4, 5}, {584, 28, 200, &b5, 3}};
    for (const auto& b : buttons)
      if (BTN_action(b.x, b.y, b.w, 0, 1, *b.label, "-")) {
        xer << "Answer: " << *b.label << "\n";
        wins.start_win(0);
        return b.result;
      }
    MACIBM_event_proc();
  }
  left_without_answer(kWin);
  return 3;  // cancels the whole installation
}

abort_answer_t abort_alert(std::string message, std::string first_label, std::string first_text,
                           std::string second_label, std::string second_text) {
  static const int kWin = 997;
  wins.start_win(kWin);
  // The log tells what the user was asked and answered; the message may span lines.
  std::string line = message;
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  xer << "Question: " << line << "\n";
  while (box_open(kWin)) {
    const float W = wins.swin_dx;
    OGL_plot_back_col();
    BTN_fillwin(1, 24);
    OGL_string(48, 20, 160, message, W - 40, 0, 0);
    OGL_string(48, 150, 53, first_text, W - 210, 0, 0);
    OGL_string(48, 150, 28, second_text, W - 210, 0, 0);
    if (BTN_action(96, 56, 100, 0, 1, first_label, "-")) {
      xer << "Answer: " << first_label << "\n";
      wins.start_win(0);
      return abort_first;
    }
    if (BTN_action(96, 31, 100, 0, 1, second_label, "-")) {
      xer << "Answer: " << second_label << "\n";
      wins.start_win(0);
      return abort_second;
    }
    MACIBM_event_proc();
  }
  left_without_answer(kWin);
  return abort_left;
}

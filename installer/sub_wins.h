#pragma once
// The install engine's decision boxes: modal question boxes in their own sub-windows, pumped by
// the frame loop until a button is pressed. Main thread only, with the window and GL up (the
// layout functions only measure text: main thread, no GL needed).
#include <string>
#include <vector>

#include "hl_alert_box.h"

// What to do with a file changed by hand that the installation would overwrite (deleting 0)
// or delete (deleting non-zero), path being its full installation path. Returns 1 overwrite
// (or delete) it, 2 keep it, 4 overwrite (or delete) every such file of its folder, 5 keep
// every such file of its folder, 3 cancel the whole installation (also when the box is left
// otherwise, or the window is asked to close).
int select_alert(std::string path, int deleting);

// The answer to a two-button question.
enum abort_answer_t {
  abort_second = 0,  // the second button
  abort_first = 1,   // the first button
  abort_left = 3,    // the box was left otherwise (another sub-window became current, or the
                     // window is asked to close): neither answer
};
// A question with two buttons, each followed by the text that completes it into a sentence.
// The texts come translated.
abort_answer_t abort_alert(std::string message, std::string first_label, std::string first_text,
                           std::string second_label, std::string second_text);

// One button of a decision box: centre and width in the box's units, the label it shows, and
// the answer it gives.
struct decision_button {
  float x, y, w;
  std::string label;
  int result;
};

// The modified-file box's five buttons in the current language: two rows of two columns (this
// file, every such file of its folder), each column as wide as its longer label needs, and
// "cancel the whole installation" alone in a third row below, at the right.
std::vector<decision_button> select_alert_buttons(int deleting);
// The modified-file box's text rows above its buttons: what is about to happen, the path
// shortened in its middle to one row (its file name always shows), and the question.
std::vector<alert_row> select_alert_rows(const std::string& path, int deleting);

// The two-button question's buttons (results abort_first and abort_second), as wide as the
// longer label needs and never narrower than 100; each one's text starts 4 units right of it.
std::vector<decision_button> abort_alert_buttons(const std::string& first_label,
                                                 const std::string& second_label);
// The question's rows above its buttons: each line of the message a text of its own, long ones
// giving up middle rows (marked "...") but never their last row.
std::vector<alert_row> abort_alert_rows(const std::string& message);

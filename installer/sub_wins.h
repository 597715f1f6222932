#pragma once
// The install engine's decision boxes: modal question boxes in their own sub-windows, pumped by
// the frame loop until a button is pressed. Main thread only, with the window and GL up.
#include <string>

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

#pragma once
// Choosing an installed copy: the chooser drawn inside the repair, scenery and run steps (one
// radio box per registered copy and "Find It" for a copy the list lacks), and the rule those steps
// apply to the destination before they draw it. Everything here works on the installer globals
// dest_dir_path and all_kestrows. Main thread only.
#include <string>

// Draws the copy chooser into the current wizard step for this frame and handles its clicks: a
// box sets dest_dir_path to its copy; "Find It" opens the folder chooser (a nested frame loop)
// and then runs UTIL_find_it. A single registered copy is taken when nothing is chosen. Never
// empties dest_dir_path.
void UTIL_pick_install();

// What "Find It" does with the folder the user chose (ending in "/"): walks up from it to the
// first folder that holds an installed simulator, makes that folder dest_dir_path, registers it
// and re-reads the registered copies; returns 1. When no folder up to the root holds one, a
// notice names the chosen folder, dest_dir_path goes back to `kept` and the result is 0.
int UTIL_find_it(const std::string& chosen, const std::string& kept);

// The destination rule of the pick steps and the run flow, applied every frame before the
// chooser: a single registered copy is chosen by itself; a destination that is none of the
// registered copies (one left over from another flow) is dropped, so CONTINUE waits for a pick.
void pick_copy_rule();

// The body of a pick step: with two or more registered copies the translated "more than one
// copy" sentence and two blanks, then `second` (already translated).
std::string pick_copy_body(const std::string& second);

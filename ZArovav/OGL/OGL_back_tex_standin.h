// STAND-IN: the background picture's hooks, replaced by the background-picture issue.
#pragma once

// An empty hook.
void GOL_set_back_tex_lighting();
// Builds the second console window's background tiles (slots 397..412). Main thread.
void OGL_make_back_tex();

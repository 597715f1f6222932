// STAND-IN: the background picture's hooks, replaced by the background-picture issue
// (OGL_back_tex.h). Once that header is in the tree it is used instead.
#pragma once
#if __has_include("OGL_back_tex.h")
#include "OGL_back_tex.h"
#else
// An empty hook.
void GOL_set_back_tex_lighting();
// Builds the second console window's background tiles (slots 397..412). Main thread.
void OGL_make_back_tex();
#endif

// STAND-IN: the background picture's hooks, replaced by the background-picture issue. The
// second console window is never opened in this program, so nothing calls them yet.
#include "OGL_back_tex_standin.h"

void GOL_set_back_tex_lighting() {}
void OGL_make_back_tex() {}

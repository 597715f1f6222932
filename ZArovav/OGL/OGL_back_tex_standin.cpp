// STAND-IN: the background picture's hooks, replaced by the background-picture issue. The
// second console window is never opened in this program. Inert once OGL_back_tex.h is in the
// tree.
#if !__has_include("OGL_back_tex.h")
#include "OGL_back_tex_standin.h"

void GOL_set_back_tex_lighting() {}
void OGL_make_back_tex() {}
#endif

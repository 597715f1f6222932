// STAND-IN: see TEX_obj_standin.h; replaced by the texture-manager issue.
#include "TEX_obj_standin.h"

#ifdef VT_STANDIN_TEX_OBJ
void TEX_obj::delete_some_texes() {}
#endif

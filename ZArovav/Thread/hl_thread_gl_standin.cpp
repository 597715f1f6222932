// STAND-IN: see hl_thread_gl_standin.h. Replaced by the application-shell issue.
#include "hl_thread_gl_standin.h"

#ifdef VT_STANDIN_HL_INIT
int MACIBM_set_context_loader(GLXContext) { return 0; }
#endif

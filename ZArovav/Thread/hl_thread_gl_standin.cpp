// STAND-IN: see hl_thread_gl_standin.h. Replaced by the window/GL issue and the
// application-shell issue.
#include "hl_thread_gl_standin.h"

#include "hl_alert.h"

#ifdef VT_STANDIN_OGL_EXTENSIONS
OGL_extensions glExt;

void OGL_extensions::threaded_ogl_failed() {
  // Shows the notice only once: after threaded_avail is cleared, each later failure (loader
  // context not made, or not made current) returns here silently.
  if (!threaded_avail) return;
  threaded_avail = 0;
  MACIBM_alert(0, "There was a problem setting up OpenGL.",
               "You can still fly, but you may experience pauses during flight while scenery "
               "loads.",
               "", "(Please send your log.txt file to Corvell Research for debugging purposes.)",
               t_notice);
}
#endif

#ifdef VT_STANDIN_CONS
cons_class cons;
// Always null, so THREAD_create turns want_gl off for every thread asking for GL.
GLXContext cons_class::cons_make_loader() { return nullptr; }
#endif

#ifdef VT_STANDIN_HL_INIT
int MACIBM_set_context_loader(GLXContext) { return 0; }
#endif

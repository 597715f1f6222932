// STAND-IN: the GL capability record's threaded flag, the loader context and its binding, as
// the thread layer uses them. Replaced by the window/GL issue (OGL_extensions, cons) and the
// application-shell issue (hl_init); each part steps aside once the real header exists.
#pragma once

#if __has_include("OGL_extensions.h")
#include "OGL_extensions.h"
#else
#define VT_STANDIN_OGL_EXTENSIONS 1
// The GL capability record; the probe (not built yet) clears threaded_avail.
class OGL_extensions {
 public:
  int threaded_avail = 1;
  // Switches threaded GL off and shows its notice once. Main thread.
  void threaded_ogl_failed();
};
extern OGL_extensions glExt;
#endif

#if __has_include("cons.h")
#include "cons.h"
#else
#define VT_STANDIN_CONS 1
typedef struct __GLXcontextRec* GLXContext;
class cons_class {
 public:
  // A context sharing textures with the main one, or null (no window in this build).
  GLXContext cons_make_loader();
};
extern cons_class cons;
#endif

#if __has_include("hl_init.h")
#include "hl_init.h"
#else
#define VT_STANDIN_HL_INIT 1
// Makes a loader context current on the calling thread; 1 on success.
int MACIBM_set_context_loader(GLXContext context);
#endif

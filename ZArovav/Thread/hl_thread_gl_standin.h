// STAND-IN: the loader-context binding of start-up, as the thread layer uses it. Replaced by the
// application-shell issue (hl_init); steps aside once the real header exists.
#pragma once

#include "OGL_extensions.h"
#include "cons.h"

#if __has_include("hl_init.h")
#include "hl_init.h"
#else
#define VT_STANDIN_HL_INIT 1
// Makes a loader context current on the calling thread; 1 on success.
int MACIBM_set_context_loader(GLXContext context);
#endif

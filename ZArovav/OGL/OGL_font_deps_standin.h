#pragma once
// STAND-IN: what text drawing needs from layers not built yet: the sub-window origin (application
// shell) and the widget label drawing (widget toolkit); the GL layer and the texture manager
// are the real ones. Only the calls text drawing makes are here.
#include <string>

#include "OGL_draw.h"
#include "OGL_state.h"
#include "UTL_stats.h"
#include "hl_string.h"
#include "colr.h"
#include "tman.h"
#include "wins_standin.h"

void BTN_frame1(int style, float x, float y, float width, int colour);
void BTN_util_draw_label(float x, float y, int justification, const std::string& text, int highlight);

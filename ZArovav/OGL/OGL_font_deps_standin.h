#pragma once
// STAND-IN: what text drawing needs from other layers before they exist, replaced by their
// issues: the widget label drawing (widget toolkit: butn). The other layers text drawing needs exist
// now and are included from here.
#include <string>

#include "OGL_draw.h"
#include "OGL_state.h"
#include "UTL_stats.h"
#include "colr.h"
#include "hl_string.h"
#include "tman.h"
#include "wins.h"

void BTN_frame1(int style, float x, float y, float width, int colour);
void BTN_util_draw_label(float x, float y, int justification, const std::string& text, int highlight);

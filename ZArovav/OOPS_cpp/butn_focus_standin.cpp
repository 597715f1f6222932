// STAND-IN: see butn_focus_standin.h; replaced by the keys issue (focus ring and key routing).
#include "butn_focus_standin.h"

void BTN_begin_focus_ring() {}
void BTN_unfocus_any() {}

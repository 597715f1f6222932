// STAND-IN: error hand-over of the thread layer, replaced by the threads/pools issue.
// Without the layer an alert on a worker takes the text path there, so nothing is queued.
#include "hl_thread_standin.h"

void THREAD_check_exception(int) {}
int THREAD_is_inited() { return 0; }

#pragma once
// STAND-IN: error hand-over of the thread layer, replaced by the threads/pools issue.

// Main thread: shows and deletes queued fatal records, then warnings when asked.
void THREAD_check_exception(int warnings);
int THREAD_is_inited();

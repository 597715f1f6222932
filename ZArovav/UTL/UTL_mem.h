#pragma once
// Memory statistics and debug dumps.
#include <cstdio>

// Logs a memory-dump line and creates an empty "MemoryLog.txt" in the working folder on the
// first dump of a run. Main thread.
void dump_mem_stats(const char* reason);
// Writes a stack walk to f (no frame: writes nothing).
void UTL_dump_stack(FILE* f, void* frame, void* address);

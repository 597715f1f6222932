// STAND-IN: memory dump and stack walk. Replaced by the allocation issue.
#include "UTL_mem.h"
#include "hl_types.h"

void dump_mem_stats(const char* reason) { xer << "Memory dump: " << reason << "\n"; }
void UTL_dump_stack(FILE*, void*, void*) {}

/* Linked into every program of a sanitizer build. A frame's locals that are still reached after
 * it returned (a queue registered from a test body and touched by the fixture's tear-down, say)
 * are only caught when ASan gives each frame a heap slot of its own; the runtime leaves that off
 * unless asked. ASAN_OPTIONS from the environment still override each flag named here; a program
 * that needs other defaults defines its own (this one is weak) and names this flag too. */
__attribute__((weak)) const char* __asan_default_options(void) { return "detect_stack_use_after_return=1"; }

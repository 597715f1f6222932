// Debug start-up and the debug dumps of crash alerts.
#include <csignal>
#include <cctype>
#include <cinttypes>
#include <cstdint>
#include <cstring>

#include "UTL_mem.h"

// With SIGPIPE ignored, a write to a closed pipe or socket fails with an error instead of ending
// the process.
void UTL_debug_init() { signal(SIGPIPE, SIG_IGN); }

void UTL_get_debug_symbol(void* address, symbol_info* info) {
  // No symbol is ever found: name and file stay empty, both starts null and line -1, so
  // print_symbol always takes its unknown-symbol branch.
  std::memset(info, 0, sizeof *info);
  info->start = nullptr;
  info->start2 = nullptr;
  info->line = -1;
}

// The text after the last '/' or '\'.
static const char* base_name(const char* s) {
  const char* b = s;
  for (const char* p = s; *p; ++p)
    if (*p == '/' || *p == '\\') b = p + 1;
  return b;
}

void print_symbol(FILE* f, void* address) {
  symbol_info info;
  UTL_get_debug_symbol(address, &info);
  // At least eight hex digits; a 64-bit address shows all of its digits.
  std::fprintf(f, "0x%08" PRIxPTR, (uintptr_t)address);
  if (info.file[0]) std::fprintf(f, " (%s:%d)", base_name(info.file), info.line);
  long long dist = (long long)((intptr_t)address - (intptr_t)info.start);
  if (info.name[0] && info.start)
    std::fprintf(f, " (%s + %lld)\n", base_name(info.name), dist);
  else if (info.start)
    std::fprintf(f, " (0x%08" PRIxPTR " + %lld)\n", (uintptr_t)info.start, dist);
  else
    std::fputs(" (?\?\?)\n", f);  // escaped so no trigraph forms
}

void UTL_dump_stack(FILE* f, stack_frame* frame, void* pc) {
  int n = 0;
  if (pc) {
    std::fprintf(f, " % 2d) ", n);
    print_symbol(f, pc);
    n = 1;
  }
  // The walk stops at a null frame, after 100 entries, or when the saved link does not point above
  // the current frame, so a broken or looping chain cannot run on forever.
  while (frame && n <= 99 && (uintptr_t)frame->prev > (uintptr_t)frame) {
    std::fprintf(f, " % 2d) ", n);
    print_symbol(f, frame->ret_addr);
    frame = frame->prev;
    ++n;
  }
}

void dump_hex(FILE* f, void* data, int count) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  // Each line shows 16 bytes in hex, four per group, then the same bytes as text with '.' for
  // unprintable ones; a short last line is padded with spaces, e.g. count 20 gives one full line
  // and one holding 4 bytes.
  while (count > 0) {
    for (int i = 0; i < 16; ++i) {
      if (i % 4 == 0) std::fputc(' ', f);
      if (i < count) std::fprintf(f, "%02X", p[i]);
      else std::fputs("  ", f);
    }
    std::fputs("    ", f);
    for (int i = 0; i < 16; ++i) {
      if (i % 4 == 0) std::fputc(' ', f);
      if (i < count) std::fputc(std::isprint(p[i]) ? p[i] : '.', f);
      else std::fputc(' ', f);
    }
    std::fputc('\n', f);
    count -= 16;
    p += 16;
  }
}

int UTL_valid_memory(void* p, unsigned int size, int read, int write) { return 1; }

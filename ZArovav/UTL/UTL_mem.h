#pragma once
// Global allocation, the memory dump and the debug dumps.
//
// Every new and delete of the program goes through the framework's operators (UTL_memory.cpp):
// malloc and free underneath, with the standard new-handler loop; they keep no count.
#include <cstddef>
#include <cstdio>
#include <new>

// Tagged forms: the caller's source file and line are accepted and not recorded.
// Throw std::bad_alloc (the no-throw forms return null) when memory is exhausted. Any thread.
void* operator new(std::size_t size, const char* file, int line);
void* operator new[](std::size_t size, const char* file, int line);
void* operator new(std::size_t size, const std::nothrow_t&, const char* file, int line) noexcept;
void* operator new[](std::size_t size, const std::nothrow_t&, const char* file, int line) noexcept;
// Matching deletes, used only when a constructor throws inside a tagged new.
void operator delete(void* p, const char* file, int line) noexcept;
void operator delete[](void* p, const char* file, int line) noexcept;
void operator delete(void* p, const std::nothrow_t&, const char* file, int line) noexcept;
void operator delete[](void* p, const std::nothrow_t&, const char* file, int line) noexcept;

// A byte count in the unit mem_to_suffix names: 'G' above 14 GiB, 'M' above 1.4 MiB, 'K' above
// 1.4 KiB, else 'B'. The number is the low 32 bits of the shifted count. Any thread.
int mem_to_number(unsigned long long bytes);
int mem_to_suffix(unsigned long long bytes);

// Logs "I am dumping information about memory to MemoryLog.txt. ..." with reason, then
// empties or creates "MemoryLog.txt" beside the log (MACIBM_log_path) on the first dump of a run and opens it for
// appending on later ones; nothing is written to the file. A symbolic link in its place is
// refused (never followed). Main thread (first-dump flag unguarded).
void dump_mem_stats(const char* reason);
// Callback of the remote command "Dump Memory Info".
void DumpMemCmd();

// ---- Debug dumps (UTL_Debug.cpp) ----

// One saved frame of the processor stack.
struct stack_frame {
  stack_frame* prev;
  void* ret_addr;
};

// What is known about a code address. No symbol source exists on this platform.
struct symbol_info {
  char name[1024];
  void* start;
  char name2[1024];
  void* start2;
  char file[1024];
  int line;
};

// Ignores SIGPIPE: a write to a closed socket or pipe then fails instead of ending the process.
// First step of start-up. Main thread.
void UTL_debug_init();
// Numbered listing: entry 0 for pc when given, then one entry per frame while the links
// ascend (at most 100 entries). No frame and no pc: writes nothing.
void UTL_dump_stack(FILE* f, stack_frame* frame, void* pc);
// Writes "0x" + the address (at least 8 hex digits) and its symbol text, or " (???)", and a
// line break.
void print_symbol(FILE* f, void* address);
// Fills info with empty texts, null addresses and line -1.
void UTL_get_debug_symbol(void* address, symbol_info* info);
// Hex and character dump, 16 bytes a line. A count of 0 or less writes nothing.
void dump_hex(FILE* f, void* data, int count);
// Always 1: no memory checker exists on this platform.
int UTL_valid_memory(void* p, unsigned int size, int read, int write);

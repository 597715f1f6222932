#pragma once
// The platform layer of all threading: threads, the identity of the calling thread, a counting
// semaphore that reaches the operating system only under contention, non-recursive critical
// sections, a millisecond sleep and the processor count. Everything above it (message queues,
// pools, the thread layer) uses these calls and never POSIX threads directly.
//
// Thread and critical-section failures are programming errors and raise the crash alert;
// semaphore failures print one line on standard output and go on.
#include <pthread.h>
#include <semaphore.h>
#include <sys/time.h>

#include <atomic>
#include <cstdint>
#include <ctime>

// ---------------------------------------------------------------------------------------------
// Threads. A handle is the POSIX thread identifier held in an unsigned long.

// Starts a joinable thread running fn(arg); writes its handle into *h1 and copies it into *h2
// and *h3 (also after a failed start). Does not wait for the thread to run. Failure: crash alert.
void UTL_thread_create(void* (*fn)(void*), void* arg, unsigned long* h1, unsigned long* h2,
                       unsigned long* h3);
// Waits for the thread of *h1 to end and returns its result; h2 is not used. A failure is
// logged and null returned. Any thread but the one joined.
void* UTL_thread_join(unsigned long* h1, unsigned long* h2);
// Ends the calling thread at once with result. Destructors on its stack run (forced unwind).
[[noreturn]] void UTL_thread_exit(void* result);
// Asks the system to cancel the thread; returns the system's result code.
int UTL_thread_murder(unsigned long* handle);
// The calling thread's identifier; only for equality tests against a stored identifier.
unsigned long UTL_get_current_thread();
// Sleeps ms milliseconds; 0 or less returns at once.
void UTL_sleep(int ms);

// ---------------------------------------------------------------------------------------------
// Semaphores. Time-outs in milliseconds: 0 polls, -1 waits without limit, a positive value
// waits at most that long.

struct UTL_semaphore {
  // Positive: units free to take; negative: threads waiting or committed to wait.
  std::atomic<int32_t> count;
  // Starts at 0 whatever the initial count; posted only for a waiter.
  sem_t os_sem;
};

// Allocates a semaphore with count `initial` into *out; the caller owns it.
void UTL_semaphore_create(UTL_semaphore** out, int initial);
// Gives one unit; posts the OS semaphore only when a waiter exists. Any thread.
void UTL_semaphore_inc(UTL_semaphore* sem);
// Takes one unit; 1 when taken, 0 when none came within the time-out. Any thread.
int UTL_semaphore_dec(UTL_semaphore* sem, int timeout);
// Destroys and frees the semaphore. Nobody may be waiting on it.
void UTL_semaphore_destroy(UTL_semaphore* sem);
// The waiting half of UTL_semaphore_dec (only it calls this): -1 waits and returns 1; a positive
// time-out returns 1 when a post arrived before the deadline, else 0; 0 only tries.
int UTL_platform_semaphore_dec(UTL_semaphore* sem, int timeout);
// The absolute wall-clock deadline of a timed wait that starts at `now`.
timespec UTL_semaphore_deadline(const timeval& now, int timeout_ms);

// ---------------------------------------------------------------------------------------------
// Critical sections: a normal (non-recursive) mutex embedded in its owner's record. A thread
// that locks a section it already holds blocks for ever. Failures: crash alert.

// Initialises cs as a normal mutex; each failing step raises its own alert. Owner's thread.
void UTL_critical_section_create(pthread_mutex_t* cs);
// Blocks until cs is held by the caller. Any thread; never while already holding cs.
void UTL_critical_section_lock(pthread_mutex_t* cs);
// Releases cs, which the caller holds. Any thread.
void UTL_critical_section_unlock(pthread_mutex_t* cs);
// Destroys cs; nobody may hold it. Owner's thread.
void UTL_critical_section_destroy(pthread_mutex_t* cs);

// ---------------------------------------------------------------------------------------------
// Processors.

// The number of "model name" lines of /proc/cpuinfo, at least 1. Read afresh at every call.
int UTL_count_processors();
// The same count from another file (tests).
int UTL_count_processors_in(const char* path);

#pragma once
// The framework's thread layer. It knows the main thread, owns the general pool g_threadpool
// and runs asynchronous calls on it, starts pool threads through a wrapper that can give each a
// GL context shared with the main one and that turns anything thrown out of the thread into an
// error record, and carries error records raised on other threads to the main thread, which
// alone may show an alert.
#include "UTL_message_queue.h"
#include "UTL_threadpool.h"

class exce_class;

// An asynchronous call: a pool task that runs fn(arg) and posts itself to its completion queue.
class THREAD_call : public UTL_pool_task {
 public:
  THREAD_call(void* (*fn)(void*), void* arg);
  ~THREAD_call() override;
  // Stores the result, posts the call to its completion queue; returns 0 (never deleted by
  // the pool).
  int do_it(int worker) override;
  const char* get_debug_name() override;

  UTL_message_queue<void*>* completion;
  void* (*function)(void*);
  void* argument;
  void* result;
};

// The general pool; null before THREAD_make_workers and after THREAD_shutdown.
extern UTL_threadpool* g_threadpool;

// Records the calling thread as the main thread, creates the warning and fatal queues and
// routes alerts raised off the main thread to THREAD_send_exception. Main thread, once at
// start-up (tests may repeat it after THREAD_shutdown).
void THREAD_init();
// 1 from THREAD_init until THREAD_shutdown. Any thread.
int THREAD_is_inited();
// 1 on the thread that ran THREAD_init. Any thread; test THREAD_is_inited first.
int THREAD_is_main_thread();
// Logs the processor count, sizes and creates g_threadpool, creates the run-loop queue.
// Main thread, once, after the GL capability probe.
void THREAD_make_workers();
// The number of g_threadpool threads for this run: 0 without threaded GL; else processors - 1
// or the "--num_workers" value, at least 1 and at most kMaxPoolThreads.
int THREAD_pool_size(int processors);
const int kMaxPoolThreads = 256;
// The "--num_workers" value read as THREAD_pool_size reads it (at least 1, at most
// kMaxPoolThreads); 0 without the option. Any thread, once cmdline is set.
int THREAD_workers_option();
// Starts a thread on THREAD_launch (handles as UTL_thread_create) and returns once it runs.
// want_gl asks for a GL loader context. Main thread.
void THREAD_create(void* (*fn)(void*), void* arg, unsigned long* h1, unsigned long* h2,
                   unsigned long* h3, int want_gl);
// Entry of every thread THREAD_create starts; its argument is the launch record.
void* THREAD_launch(void* record);
// Runs fn(arg) asynchronously (at once on the caller when the pool has no threads); the caller
// owns the call and ends it with THREAD_cleanup. Main thread.
THREAD_call* THREAD_run_async(void* (*fn)(void*), void* arg);
// 1 when the call has run (time-out in ms: 0 polls, -1 waits). After a 1, ask no more: call
// THREAD_cleanup. Main thread.
int THREAD_is_done(THREAD_call* call, int timeout);
// Returns the call's result as a 32-bit word and deletes the call. Main thread.
int THREAD_cleanup(THREAD_call* call);
// Hands a copy of the record to the main thread: severity 1 to the warnings, 2 and 3 to the
// fatal records (and then ends the calling thread unless it is the main thread); others are
// dropped. Any thread.
void THREAD_send_exception(const exce_class& record);
// On the main thread: shows and deletes every queued fatal record (the first one ends the
// program), then, when warnings is non-zero, every queued warning. Elsewhere: nothing.
void THREAD_check_exception(int warnings);
// Takes the oldest queued record out without showing it (fatal non-zero: the fatal queue);
// null when none. The caller deletes it. Diagnostics and tests.
exce_class* THREAD_take_exception(int fatal);
// Stops the install pools' workers (their queued tasks are retired unrun, so their owners'
// drains end), deletes g_threadpool, frees the run loop and both queues (queued records are
// dropped), logs "Clean exit from threads.". Every exit path calls it. Main thread; does nothing
// when the layer is not up.
void THREAD_shutdown();

#include "hl_thread.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include "UTL_cmdline.h"
#include "UTL_runloop.h"
#include "UTL_worker_threads.h"
#include "exce.h"
#include "hl_alert.h"
#include "hl_alert_hooks.h"
#include "OGL_extensions.h"
#include "cons.h"
#include "hl_init.h"
#include "hl_types.h"

UTL_threadpool* g_threadpool = nullptr;

// Written by the main thread at start-up and shutdown; read by any thread (hence atomic).
static std::atomic<unsigned long> main_thread{0};
static std::atomic<int> threads_inited{0};
static UTL_message_queue<exce_class*>* warn_exce = nullptr;
static UTL_message_queue<exce_class*>* quit_exce = nullptr;

// ---------------------------------------------------------------------------------------------
// Asynchronous calls

THREAD_call::THREAD_call(void* (*fn)(void*), void* arg)
    : completion(new UTL_message_queue<void*>), function(fn), argument(arg), result(nullptr) {}

THREAD_call::~THREAD_call() { delete completion; }

int THREAD_call::do_it(int worker) {
  result = function(argument);
  UTL_message_queue_write(completion, (void*)this);
  return 0;
}

const char* THREAD_call::get_debug_name() { return "THREAD_call async call"; }

THREAD_call* THREAD_run_async(void* (*fn)(void*), void* arg) {
  THREAD_call* call = new THREAD_call(fn, arg);
  if (g_threadpool && g_threadpool->get_num_threads() > 0)
    g_threadpool->queue_task(call, 1);  // ahead of long pool work
  else
    call->do_it(-1);
  return call;
}

int THREAD_is_done(THREAD_call* call, int timeout) {
  THREAD_check_exception(0);
  if (!g_threadpool || g_threadpool->get_num_threads() == 0) return 1;
  void* got = UTL_message_queue_read(call->completion, timeout);
  THREAD_check_exception(0);
  return got ? 1 : 0;
}

int THREAD_cleanup(THREAD_call* call) {
  THREAD_check_exception(0);
  int r = (int)(intptr_t)call->result;
  delete call;
  return r;
}

// ---------------------------------------------------------------------------------------------
// Start-up, sizing and shutdown

// An alert raised off the main thread becomes a record for the main thread. Types 2 and 3 end
// the calling thread inside THREAD_send_exception; type 0 is dropped.
static bool hand_alert_to_main(const std::string& l1, const std::string& l2,
                               const std::string& l3, const std::string& l4, int type,
                               const char* file, int line) {
  if (!THREAD_is_inited() || THREAD_is_main_thread()) return false;
  exce_class record(l1, l2, l3, l4, file, line, type);
  THREAD_send_exception(record);
  return true;
}

void THREAD_init() {
  main_thread.store(UTL_get_current_thread());
  warn_exce = new UTL_message_queue<exce_class*>;
  quit_exce = new UTL_message_queue<exce_class*>;
  alert_hooks.send_to_main_thread = hand_alert_to_main;
  threads_inited.store(1);
}

int THREAD_is_inited() { return threads_inited.load(); }

int THREAD_is_main_thread() { return UTL_get_current_thread() == main_thread.load() ? 1 : 0; }

int THREAD_workers_option() {
  if (!cmdline.has_option("--num_workers")) return 0;
  // Outside input: read wide and clamped, so no value overflows or asks for absurd thread counts.
  long long want = strtoll(cmdline.get_option("--num_workers").c_str(), nullptr, 10);
  if (want < 1) return 1;
  return want > kMaxPoolThreads ? kMaxPoolThreads : (int)want;
}

int THREAD_pool_size(int processors) {
  int n = processors;
  if (!glExt.threaded_avail) return 0;
  if (int asked = THREAD_workers_option()) return asked;
  return n - 1 < 1 ? 1 : n - 1;
}

void THREAD_make_workers() {
  int n = UTL_count_processors();
  xer << "CPU count        : " << n << "\n";
  g_threadpool = new UTL_threadpool(THREAD_pool_size(n));
  UTL_runloop_init();
}

static void drop_records(UTL_message_queue<exce_class*>*& q) {
  if (!q) return;
  while (exce_class* e = UTL_message_queue_read(q, 0)) delete e;
  delete q;
  q = nullptr;
}

void THREAD_shutdown() {
  if (!THREAD_is_inited()) return;
  // The install pools' workers end here too: once the layer is down their alerts could no
  // longer reach the main thread.
  UTL_worker_threads::stop_all();
  // Emptied before the workers are joined: an alert raised meanwhile must not free it twice.
  UTL_threadpool* pool = g_threadpool;
  g_threadpool = nullptr;
  delete pool;
  UTL_runloop_shutdown();
  threads_inited.store(0);
  drop_records(warn_exce);
  drop_records(quit_exce);
  xer << "Clean exit from threads.\n";
}

// ---------------------------------------------------------------------------------------------
// Pool threads

namespace {
// Lives on the creator's stack until the new thread has signalled its start.
struct launch_record {
  void* (*function)(void*);
  void* argument;
  UTL_message_queue<void*>* start_queue;
  int gl_wanted;
  GLXContext loader;
};
}  // namespace

void THREAD_create(void* (*fn)(void*), void* arg, unsigned long* h1, unsigned long* h2,
                   unsigned long* h3, int want_gl) {
  if (!glExt.threaded_avail) want_gl = 0;
  GLXContext loader = nullptr;
  if (want_gl) {
    loader = cons.cons_make_loader();
    if (!loader) {
      want_gl = 0;
      glExt.threaded_ogl_failed();
    }
  }
  launch_record rec{fn, arg, new UTL_message_queue<void*>, want_gl, loader};
  UTL_thread_create(THREAD_launch, &rec, h1, h2, h3);
  UTL_message_queue_read(rec.start_queue, -1);
  delete rec.start_queue;
  if (want_gl && !rec.gl_wanted) glExt.threaded_ogl_failed();
}

// Runs the thread's function; anything thrown out of it comes back as a record in *escaped.
// NOTE: UBSan (GCC 12) reports the catch of abi::__forced_unwind as a reference bound to null:
// the unwind that pthread_exit starts carries no C++ object. Nothing reads the reference.
__attribute__((no_sanitize("undefined"))) static bool run_guarded(void* (*fn)(void*), void* arg,
                                                                   void** result,
                                                                   exce_class* escaped) {
  try {
    *result = fn(arg);
    return false;
  } catch (abi::__forced_unwind&) {
    // The thread is ending through the fatal hand-over (pthread_exit): not an error, and
    // swallowing it would abort the process.
    throw;
  } catch (exce_class& e) {
    *escaped = e;
    escaped->MakeFatal();
  } catch (std::exception& e) {
    *escaped = exce_class("Caught an unhandled C++ exception", e.what(), "", "", __FILE__,
                          __LINE__, t_crash);
  } catch (...) {
    *escaped = exce_class("Caught an unhandled unknown exception", "", "", "", __FILE__,
                          __LINE__, t_crash);
  }
  return true;
}

void* THREAD_launch(void* arg) {
  launch_record* rec = static_cast<launch_record*>(arg);
  if (rec->gl_wanted && !MACIBM_set_context_loader(rec->loader)) rec->gl_wanted = 0;
  void* (*fn)(void*) = rec->function;
  void* fn_arg = rec->argument;
  UTL_message_queue_write(rec->start_queue, (void*)nullptr);  // rec is gone after this

  void* result = nullptr;
  exce_class escaped;
  // Outside the handler: the hand-over ends this thread.
  if (run_guarded(fn, fn_arg, &result, &escaped)) THREAD_send_exception(escaped);
  return result;
}

// ---------------------------------------------------------------------------------------------
// Error hand-over

void THREAD_send_exception(const exce_class& record) {
  if (record.severity < t_notice || record.severity > t_crash) return;
  if (!THREAD_is_inited()) {
    // No main thread to hand it to: show it here (a fatal record ends the process).
    exce_class copy(record);
    copy.Report();
    if (record.severity != t_notice) UTL_thread_exit(nullptr);
    return;
  }
  if (record.severity == t_notice) {
    UTL_message_queue_write(warn_exce, new exce_class(record));
    return;
  }
  UTL_message_queue_write(quit_exce, new exce_class(record));
  if (!THREAD_is_main_thread()) UTL_thread_exit(nullptr);
}

void THREAD_check_exception(int warnings) {
  if (!THREAD_is_inited() || !THREAD_is_main_thread()) return;
  while (exce_class* e = UTL_message_queue_read(quit_exce, 0)) {
    e->Report();
    delete e;
  }
  if (!warnings) return;
  while (exce_class* e = UTL_message_queue_read(warn_exce, 0)) {
    e->Report();
    delete e;
  }
}

exce_class* THREAD_take_exception(int fatal) {
  if (!THREAD_is_inited()) return nullptr;
  return UTL_message_queue_read(fatal ? quit_exce : warn_exce, 0);
}

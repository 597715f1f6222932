// STAND-IN: thread layer queries, critical sections, message queues and the pool task base,
// replaced by the threads issue.
#include "UTL_thread_tex_standin.h"

int THREAD_is_inited() { return 0; }
int THREAD_is_main_thread() { return 1; }

void UTL_critical_section_create(pthread_mutex_t* cs) { pthread_mutex_init(cs, nullptr); }
void UTL_critical_section_lock(pthread_mutex_t* cs) { pthread_mutex_lock(cs); }
void UTL_critical_section_unlock(pthread_mutex_t* cs) { pthread_mutex_unlock(cs); }
void UTL_critical_section_destroy(pthread_mutex_t* cs) { pthread_mutex_destroy(cs); }

void UTL_threadpool::queue_task(UTL_pool_task* task, int) {
  if (task->do_it(-1)) delete task;
}

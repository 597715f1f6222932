// STAND-IN: thread layer queries, critical sections, message queues and the pool task base,
// replaced by the threads issue (hl_thread.h, UTL_thread.h, UTL_message_queue.h, UTL_threadpool.h).
#pragma once
#include <pthread.h>

#include <deque>

// 1 between the thread layer's start and its shutdown. Any thread.
int THREAD_is_inited();
// 1 on the thread that started the thread layer. Any thread.
int THREAD_is_main_thread();

void UTL_critical_section_create(pthread_mutex_t* cs);
void UTL_critical_section_lock(pthread_mutex_t* cs);
void UTL_critical_section_unlock(pthread_mutex_t* cs);
void UTL_critical_section_destroy(pthread_mutex_t* cs);

template <class T>
struct UTL_message_queue {
  pthread_mutex_t lock;
  std::deque<T> items;
  UTL_message_queue() { UTL_critical_section_create(&lock); }
  ~UTL_message_queue() { UTL_critical_section_destroy(&lock); }
};
template <class T>
void UTL_message_queue_write(UTL_message_queue<T>* q, T item) {
  UTL_critical_section_lock(&q->lock);
  q->items.push_back(item);
  UTL_critical_section_unlock(&q->lock);
}
// This stand-in only polls (the texture kill queue reads with a time-out of 0).
template <class T>
T UTL_message_queue_read(UTL_message_queue<T>* q, int) {
  UTL_critical_section_lock(&q->lock);
  T item = T();
  if (!q->items.empty()) {
    item = q->items.front();
    q->items.pop_front();
  }
  UTL_critical_section_unlock(&q->lock);
  return item;
}

class UTL_pool_task {
 public:
  virtual ~UTL_pool_task() {}
  // Non-zero asks whoever ran it to delete the task.
  virtual int do_it(int worker) = 0;
  virtual const char* get_debug_name() = 0;
};

class UTL_threadpool {
 public:
  // This stand-in has no threads: a queued task runs at once on the calling thread.
  void queue_task(UTL_pool_task* task, int at_front);
};

#pragma once
// The one way threads hand work and results to each other: a blocking first-in, first-out queue
// of pointer items, safe for any number of writers and readers. Readers sleep on a counting
// semaphore, never on the lock; the lock is held only while the list changes.
//
// The semaphore's count follows the number of items: a write adds its item before it gives a
// unit, a read takes a unit before it takes an item, an edit takes back units for what it
// removed. A null item is legal, but a read also returns null when nothing came in time, so null
// is only used as a stop or start signal.
//
// The queue does not own what its items point to. Allocate with new, free with delete; nobody
// may wait on a queue that is being deleted.
#include <list>
#include <vector>

#include "UTL_thread.h"

template <class T>
struct UTL_message_queue {
  pthread_mutex_t lock;
  UTL_semaphore* items_available = nullptr;
  std::list<T> items;

  UTL_message_queue() {
    UTL_critical_section_create(&lock);
    UTL_semaphore_create(&items_available, 0);
  }
  ~UTL_message_queue() {
    UTL_critical_section_destroy(&lock);
    UTL_semaphore_destroy(items_available);
  }
  UTL_message_queue(const UTL_message_queue&) = delete;
  UTL_message_queue& operator=(const UTL_message_queue&) = delete;
};

// Appends one item. Any thread.
template <class T>
void UTL_message_queue_write(UTL_message_queue<T>* q, T item) {
  UTL_critical_section_lock(&q->lock);
  q->items.push_back(item);
  UTL_critical_section_unlock(&q->lock);
  UTL_semaphore_inc(q->items_available);
}

// Removes and returns the oldest item, or null when none arrived within the time-out (0 polls,
// -1 waits as long as needed, a positive value waits at most that many ms). Any thread.
template <class T>
T UTL_message_queue_read(UTL_message_queue<T>* q, int timeout) {
  for (;;) {
    if (!UTL_semaphore_dec(q->items_available, timeout)) return T();
    UTL_critical_section_lock(&q->lock);
    if (!q->items.empty()) {
      T item = q->items.front();
      q->items.pop_front();
      UTL_critical_section_unlock(&q->lock);
      return item;
    }
    // An edit removed the item this unit stood for.
    UTL_critical_section_unlock(&q->lock);
    if (timeout != -1) return T();
  }
}

// Adds count items in array order as one run, ahead of every queued item (at_front non-zero)
// or behind them. Any thread.
template <class T>
void UTL_message_queue_multi_write(UTL_message_queue<T>* q, T* items, int count, int at_front) {
  if (count <= 0) return;
  std::list<T> run(items, items + count);
  UTL_critical_section_lock(&q->lock);
  q->items.splice(at_front ? q->items.begin() : q->items.end(), run);
  UTL_critical_section_unlock(&q->lock);
  for (int i = 0; i < count; ++i) UTL_semaphore_inc(q->items_available);
}

// Lets fn remove items in place (keeping the order of the rest); returns fn's result, the
// number it removed. Units a reader already claimed for a removed item are not taken back:
// that reader finds the list short and waits again (or returns null on a timed read).
template <class T>
int UTL_message_queue_edit(UTL_message_queue<T>* q, int (*fn)(std::vector<T>&, void*),
                           void* user) {
  UTL_critical_section_lock(&q->lock);
  std::vector<T> v(q->items.begin(), q->items.end());
  int removed = fn(v, user);
  q->items.assign(v.begin(), v.end());
  for (int i = 0; i < removed; ++i)
    if (!UTL_semaphore_dec(q->items_available, 0)) break;
  UTL_critical_section_unlock(&q->lock);
  return removed;
}

/*
 * Runs pool tasks on a fixed set of worker threads that all read one shared message queue, and
 * builds three coordinating tasks on top of it. pending_ rises when work is queued and falls after
 * an entry runs or is removed; empty reports on it. A null entry is a stop item: the pool's
 * destructor writes one per worker, and so does the barrier's restart_pool on its own queue. The
 * swarm, barrier and sync queue themselves once per worker through queue_task_multi and wait on a
 * semaphore, one increment per queued copy.
 */
#include "UTL_threadpool.h"

#include <algorithm>

#include "hl_thread.h"

namespace {
// Made by the constructor for each worker, freed by the worker.
struct pool_start {
  UTL_threadpool* pool;
  int number;
};
}  // namespace

// ---------------------------------------------------------------------------------------------
// UTL_threadpool

UTL_threadpool::UTL_threadpool(int count)
    : h1_(count > 0 ? count : 0, 0),
      h2_(h1_.size(), 0),
      h3_(h1_.size(), 0),
      task_q_(new UTL_message_queue<UTL_pool_task*>),
      pending_(0) {
  for (size_t i = 0; i < h1_.size(); ++i) {
    // Workers are numbered 1..count, leaving 0 for help_a_bit and -1 for runs outside the pool;
    // thread_func copies both fields out and deletes the record.
    pool_start* s = new pool_start{this, (int)i + 1};
    // The second and third lists take the third and second outputs.
    THREAD_create(thread_func, s, &h1_[i], &h3_[i], &h2_[i], 1);
  }
}

UTL_threadpool::~UTL_threadpool() {
  std::vector<UTL_pool_task*> stops(h1_.size(), nullptr);
  // Each worker returns on the first null it reads and reads no further, so one null per worker
  // stops them all.
  UTL_message_queue_multi_write(task_q_, stops.data(), (int)stops.size(), 0);
  for (size_t i = 0; i < h1_.size(); ++i) UTL_thread_join(&h1_[i], &h2_[i]);
  delete task_q_;
}

void* UTL_threadpool::thread_func(void* arg) {
  pool_start* s = static_cast<pool_start*>(arg);
  UTL_threadpool* pool = s->pool;
  int number = s->number;
  delete s;
  for (;;) {
    // Blocks until an entry arrives; a null ends the worker without touching pending_.
    UTL_pool_task* t = UTL_message_queue_read(pool->task_q_, -1);
    if (!t) return nullptr;
    // The task may already be deleted here, so nothing after this line touches t; pending_ drops
    // only after do_it returns, so empty stays 0 while a task runs.
    if (t->do_it(number)) delete t;
    pool->pending_.fetch_sub(1);
  }
}

int UTL_threadpool::get_num_threads() { return (int)h1_.size(); }

int UTL_threadpool::empty() { return pending_.load() == 0 ? 1 : 0; }

void UTL_threadpool::queue_task(UTL_pool_task* task, int at_front) {
  // Raised before the write, so a worker finishing the task quickly cannot take pending_ below
  // zero, and empty never reports 1 while the entry is queued.
  pending_.fetch_add(1);
  UTL_message_queue_multi_write(task_q_, &task, 1, at_front);
}

void UTL_threadpool::queue_tasks(UTL_pool_task** begin, UTL_pool_task** end, int at_front) {
  int n = (int)(end - begin);
  pending_.fetch_add(n);
  UTL_message_queue_multi_write(task_q_, begin, n, at_front);
}

void UTL_threadpool::queue_task_multi(UTL_pool_task* task, int count, int at_front) {
  if (count <= 0) return;
  // Each copy counts on its own in pending_: 4 copies raise it by 4, and each run lowers it by 1.
  std::vector<UTL_pool_task*> run(count, task);
  pending_.fetch_add(count);
  UTL_message_queue_multi_write(task_q_, run.data(), count, at_front);
}

int UTL_threadpool::help_a_bit() {
  // Polls with a time-out of 0; an empty queue returns 0 at once.
  UTL_pool_task* t = UTL_message_queue_read(task_q_, 0);
  if (!t) return 0;
  if (t->do_it(0)) delete t;
  pending_.fetch_sub(1);
  return 1;
}

int UTL_threadpool::edit_nuke(std::vector<UTL_pool_task*>& v, void* set) {
  const std::set<UTL_pool_task*>* s = static_cast<const std::set<UTL_pool_task*>*>(set);
  size_t before = v.size();
  // Every copy of a listed task is removed, so a task queued three times through queue_task_multi
  // counts 3.
  v.erase(std::remove_if(v.begin(), v.end(), [s](UTL_pool_task* t) { return s->count(t) != 0; }),
          v.end());
  return (int)(before - v.size());
}

int UTL_threadpool::remove_tasks(const std::set<UTL_pool_task*>* tasks) {
  int n = UTL_message_queue_edit(task_q_, edit_nuke,
                                 const_cast<void*>(static_cast<const void*>(tasks)));
  // Removed entries never run, so their share of pending_ is taken back here.
  pending_.fetch_sub(n);
  return n;
}

// ---------------------------------------------------------------------------------------------
// UTL_threadpool_swarm

UTL_threadpool_swarm::UTL_threadpool_swarm(const std::string& name)
    : name_(name), launched_(0), queue_(new UTL_message_queue<UTL_pool_task*>), done_(nullptr) {
  // Starts at 0; each copy's do_it posts once after draining the queue.
  UTL_semaphore_create(&done_, 0);
}

UTL_threadpool_swarm::~UTL_threadpool_swarm() {
  delete queue_;
  UTL_semaphore_destroy(done_);
}

void UTL_threadpool_swarm::add_task(UTL_pool_task* task) { UTL_message_queue_write(queue_, task); }

void UTL_threadpool_swarm::launch_workers(UTL_threadpool* pool) {
  launched_ = pool->get_num_threads();
  // Queued at the front; launched_ is the number of posts help_and_wait must collect.
  pool->queue_task_multi(this, launched_, 1);
}

int UTL_threadpool_swarm::do_it(int worker) {
  // Each copy drains the shared queue without waiting; a copy that starts after the queue is empty
  // only posts. Returns 0 because the owner deletes the swarm.
  while (UTL_pool_task* t = UTL_message_queue_read(queue_, 0))
    if (t->do_it(worker)) delete t;
  UTL_semaphore_inc(done_);
  return 0;
}

void UTL_threadpool_swarm::help_and_wait() {
  // The caller runs pieces as worker -1 beside the workers, then takes one post per launched copy.
  // With 4 threads it waits for 4 posts, so every piece has finished and every copy has left
  // do_it.
  while (UTL_pool_task* t = UTL_message_queue_read(queue_, 0))
    if (t->do_it(-1)) delete t;
  for (int i = 0; i < launched_; ++i) UTL_semaphore_dec(done_, -1);
  launched_ = 0;
}

const char* UTL_threadpool_swarm::get_debug_name() { return name_.c_str(); }

// ---------------------------------------------------------------------------------------------
// UTL_threadpool_barrier

UTL_threadpool_barrier::UTL_threadpool_barrier(UTL_threadpool* pool, const char* name)
    : queue_(new UTL_message_queue<UTL_pool_task*>), sem_(nullptr), pool_(pool), name_(name) {
  UTL_semaphore_create(&sem_, 0);
}

UTL_threadpool_barrier::~UTL_threadpool_barrier() {
  delete queue_;
  UTL_semaphore_destroy(sem_);
}

void UTL_threadpool_barrier::halt_pool_start(int at_front) {
  // A worker that takes a copy blocks inside do_it on queue_, so it cannot take a second copy; the
  // copies spread one to a worker.
  pool_->queue_task_multi(this, pool_->get_num_threads(), at_front);
}

void UTL_threadpool_barrier::halt_pool_finish() {
  // Takes the parked post of each copy; when this returns, every worker waits inside do_it on
  // queue_.
  for (int i = 0; i < pool_->get_num_threads(); ++i) UTL_semaphore_dec(sem_, -1);
}

void UTL_threadpool_barrier::queue_task(UTL_pool_task* task) {
  UTL_message_queue_write(queue_, task);
}

void UTL_threadpool_barrier::restart_pool() {
  int n = pool_->get_num_threads();
  std::vector<UTL_pool_task*> stops(n, nullptr);
  // One null per worker ends each do_it loop; the waits below take the leaving posts, so no worker
  // is still inside do_it afterwards.
  UTL_message_queue_multi_write(queue_, stops.data(), n, 0);
  for (int i = 0; i < n; ++i) UTL_semaphore_dec(sem_, -1);
}

int UTL_threadpool_barrier::do_it(int worker) {
  UTL_semaphore_inc(sem_);  // parked
  // Waits without limit, so the worker stays here and takes no pool work until restart_pool writes
  // a null.
  while (UTL_pool_task* t = UTL_message_queue_read(queue_, -1))
    if (t->do_it(worker)) delete t;
  UTL_semaphore_inc(sem_);  // leaving
  return 0;
}

const char* UTL_threadpool_barrier::get_debug_name() { return name_; }

// ---------------------------------------------------------------------------------------------
// UTL_threadpool_sync

UTL_threadpool_sync::UTL_threadpool_sync(UTL_threadpool* pool, const char* name)
    : sem_(nullptr),
      pool_(pool),
      callback_(nullptr),
      arg_(nullptr),
      arrivals_(0),
      expected_(0),
      delete_when_done_(0),
      name_(name) {
  UTL_semaphore_create(&sem_, 0);
}

UTL_threadpool_sync::~UTL_threadpool_sync() { UTL_semaphore_destroy(sem_); }

void UTL_threadpool_sync::queue_me(void (*callback)(void*), void* arg, int delete_when_done,
                                   int at_front) {
  // arrivals_ is reset here, so queue_me must not be called while copies from an earlier round are
  // still inside do_it.
  arrivals_.store(0);
  callback_ = callback;
  arg_ = arg;
  delete_when_done_ = delete_when_done;
  expected_ = pool_->get_num_threads();
  pool_->queue_task_multi(this, expected_, at_front);
}

int UTL_threadpool_sync::do_it(int worker) {
  // Read before the rendezvous: once the last thread leaves, the object may be gone.
  const int32_t expected = expected_;
  const int delete_when_done = delete_when_done_;
  // With 3 workers, the first two arrivals see 1 and 2 and wait on sem_; the third sees 3, runs
  // the callback and posts twice.
  if (arrivals_.fetch_add(1) + 1 == expected) {
    if (callback_) callback_(arg_);
    for (int i = 0; i < expected - 1; ++i) UTL_semaphore_inc(sem_);
  } else {
    UTL_semaphore_dec(sem_, -1);
  }
  // Each thread counts back down after the rendezvous; the one that brings arrivals_ to 0 is the
  // last to touch the object, and only it may ask for deletion.
  if (arrivals_.fetch_sub(1) - 1 == 0) return delete_when_done ? 1 : 0;
  return 0;
}

const char* UTL_threadpool_sync::get_debug_name() { return name_; }

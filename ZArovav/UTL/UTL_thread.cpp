#include "UTL_thread.h"

#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "hl_alert.h"
#include "hl_types.h"

// Thread and lock failures: the crash alert with the system's code printed as a float.
static void os_error_alert(const char* what, int code, const char* file, int line) {
  char buf[64];
  snprintf(buf, sizeof buf, "err=%f", (float)code);
  __MACIBM_alert(0, what, buf, "", "", t_crash, file, line);
}
#define OS_ERROR(what, code) os_error_alert((what), (code), __FILE__, __LINE__)

// ---------------------------------------------------------------------------------------------
// Threads

void UTL_thread_create(void* (*fn)(void*), void* arg, unsigned long* h1, unsigned long* h2,
                       unsigned long* h3) {
  pthread_t tid = 0;
  int err = pthread_create(&tid, nullptr, fn, arg);
  *h1 = (unsigned long)tid;
  if (err) OS_ERROR("\"pthread_create\" OS error", err);
  *h2 = *h1;
  *h3 = *h1;
}

void* UTL_thread_join(unsigned long* h1, unsigned long* h2) {
  void* result = nullptr;
  int err = pthread_join((pthread_t)*h1, &result);
  if (err) {
    xer << "Warning: wait on thread cleanup failed with error " << err << "\n";
    return nullptr;
  }
  return result;
}

void UTL_thread_exit(void* result) { pthread_exit(result); }

int UTL_thread_murder(unsigned long* handle) { return pthread_cancel((pthread_t)*handle); }

unsigned long UTL_get_current_thread() { return (unsigned long)pthread_self(); }

void UTL_sleep(int ms) {
  if (ms <= 0) return;
  timespec ts{ms / 1000, (long)(ms % 1000) * 1000000L};
  // Sleep the whole time even when a signal interrupts.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// ---------------------------------------------------------------------------------------------
// Semaphores

void UTL_semaphore_create(UTL_semaphore** out, int initial) {
  UTL_semaphore* s = new UTL_semaphore;
  s->count.store(initial);
  if (sem_init(&s->os_sem, 0, 0) != 0) printf("init failed: %d\n", errno);
  *out = s;
}

void UTL_semaphore_inc(UTL_semaphore* sem) {
  // A result of 0 or less means a waiter subtracted before us: exactly one post for it.
  if (sem->count.fetch_add(1) + 1 <= 0) {
    if (sem_post(&sem->os_sem) != 0) printf("post failed: %d\n", errno);
  }
}

void UTL_semaphore_destroy(UTL_semaphore* sem) {
  if (sem_destroy(&sem->os_sem) != 0) printf("destroy failed: %d\n", errno);
  delete sem;
}

timespec UTL_semaphore_deadline(const timeval& now, int timeout_ms) {
  timespec ts;
  ts.tv_sec = now.tv_sec + timeout_ms / 1000;
  ts.tv_nsec = (long)now.tv_usec * 1000L + (long)(timeout_ms % 1000) * 1000000L;
  if (ts.tv_nsec > 999999999L) {
    ts.tv_nsec -= 1000000000L;
    ts.tv_sec += 1;
  }
  return ts;
}

// Waits on the OS semaphore without limit. A signal that interrupts the wait is not a post:
// counting it as taken would lose an item and leave a stray post for the next waiter.
static void os_wait_forever(UTL_semaphore* sem) {
  for (;;) {
    if (sem_wait(&sem->os_sem) == 0) return;
    if (errno == EINTR) continue;
    printf("sem_wait: %d\n", errno);
    return;
  }
}

int UTL_platform_semaphore_dec(UTL_semaphore* sem, int timeout) {
  if (timeout < 0) {
    os_wait_forever(sem);
    return 1;
  }
  if (timeout == 0) return sem_trywait(&sem->os_sem) == 0 ? 1 : 0;
  timeval now;
  gettimeofday(&now, nullptr);
  timespec deadline = UTL_semaphore_deadline(now, timeout);
  for (;;) {
    if (sem_timedwait(&sem->os_sem, &deadline) == 0) return 1;
    // Interrupted: the deadline is absolute, so waiting again keeps the same limit.
    if (errno == EINTR) continue;
    printf("sem_timedwait: %d\n", errno);
    return 0;
  }
}

int UTL_semaphore_dec(UTL_semaphore* sem, int timeout) {
  if (timeout == 0) {
    // A poll never touches the OS semaphore.
    int32_t c = sem->count.load();
    for (;;) {
      if (c <= 0) return 0;
      if (sem->count.compare_exchange_weak(c, c - 1)) return 1;
    }
  }
  if (sem->count.fetch_sub(1) - 1 >= 0) return 1;
  if (timeout < 0) return UTL_platform_semaphore_dec(sem, -1);
  if (UTL_platform_semaphore_dec(sem, timeout)) return 1;
  // Timed out: withdraw our claim, unless a giver already decided to post for us.
  int32_t c = sem->count.load();
  for (;;) {
    if (c >= 0) {
      os_wait_forever(sem);
      return 1;
    }
    if (sem->count.compare_exchange_weak(c, c + 1)) return 0;
  }
}

// ---------------------------------------------------------------------------------------------
// Critical sections

void UTL_critical_section_create(pthread_mutex_t* cs) {
  // Each step reports its own failure and the next ones still run.
  pthread_mutexattr_t attr;
  int err = pthread_mutexattr_init(&attr);
  if (err) OS_ERROR("\"::pthread_mutexattr_init\" OS error", err);
  err = pthread_mutexattr_settype(&attr, 0 /* normal, not recursive */);
  if (err) OS_ERROR("\"::pthread_mutexattr_settype\" OS error", err);
  err = pthread_mutex_init(cs, &attr);
  if (err) OS_ERROR("\"::pthread_mutex_init\" OS error", err);
  err = pthread_mutexattr_destroy(&attr);
  if (err) OS_ERROR("\"::pthread_mutexattr_destroy\" OS error", err);
}

void UTL_critical_section_lock(pthread_mutex_t* cs) {
  int err = pthread_mutex_lock(cs);
  if (err) OS_ERROR("\"pthread_mutex_lock\" OS error", err);
}

void UTL_critical_section_unlock(pthread_mutex_t* cs) {
  int err = pthread_mutex_unlock(cs);
  if (err) OS_ERROR("\"pthread_mutex_unlock\" OS error", err);
}

void UTL_critical_section_destroy(pthread_mutex_t* cs) {
  int err = pthread_mutex_destroy(cs);
  if (err) OS_ERROR("\"::pthread_mutex_destroy\" OS error", err);
}

// ---------------------------------------------------------------------------------------------
// Processors

int UTL_count_processors_in(const char* path) {
  FILE* f = fopen(path, "r");
  if (!f) {
    fprintf(stderr,
            "LINUX: I could not open /proc/cpuinfo to determine how many CPUs you have!\n"
            "Please make sure that I have read access to that file if you want SMP\n"
            "support. I'll assume for right now that you have one CPU. The error that\n"
            "I got was:\n\t%s\n",
            strerror(errno));
    xer << "Linux CPU detect failed -- /proc/cpuinfo couldn't be opened\n";
    return 1;
  }
  // Lines longer than the buffer arrive in pieces; each piece is looked at on its own.
  char buf[512];
  int count = 0;
  while (fgets(buf, sizeof buf, f)) {
    if (strncmp(buf, "model name", 10) == 0) ++count;
  }
  fclose(f);
  if (count > 0) return count;
  fprintf(stderr,
          "LINUX: I searched /proc/cpuinfo for processors, and did not find any. I\n"
          "have no idea how your computer is working right now. Please e-mail this\n"
          "message to %s. In the mean time, I'll assume for right now\n"
          "that you have one CPU.\n",
          "support@corvell-research.example");
  xer << "Linux CPU detect failed -- no processors in /proc/cpuinfo\n";
  return 1;
}

int UTL_count_processors() { return UTL_count_processors_in("/proc/cpuinfo"); }

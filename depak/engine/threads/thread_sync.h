// A mutex and a condition for the engine's threads, over pthreads on every
// system (the Windows compiler has no std::mutex). Their lower-case names
// let std::lock_guard and std::unique_lock hold them.
#pragma once

#include <pthread.h>
#include <time.h>

#include <mutex>

class Mutex {
 public:
  Mutex() { pthread_mutex_init(&mutex_, nullptr); }
  ~Mutex() { pthread_mutex_destroy(&mutex_); }
  Mutex(const Mutex &) = delete;
  Mutex &operator=(const Mutex &) = delete;

  void lock() { pthread_mutex_lock(&mutex_); }
  void unlock() { pthread_mutex_unlock(&mutex_); }

 private:
  friend class Condition;
  pthread_mutex_t mutex_;
};

class Condition {
 public:
  Condition() { pthread_cond_init(&condition_, nullptr); }
  ~Condition() { pthread_cond_destroy(&condition_); }
  Condition(const Condition &) = delete;
  Condition &operator=(const Condition &) = delete;

  // Waits, with lock held, until ready() is true.
  template <typename Ready>
  void wait(std::unique_lock<Mutex> &lock, Ready ready) {
    while (!ready()) pthread_cond_wait(&condition_, &lock.mutex()->mutex_);
  }
  // As wait, but for no longer than milliseconds; false when ready() is still false.
  template <typename Ready>
  bool wait_for_milliseconds(std::unique_lock<Mutex> &lock, long milliseconds, Ready ready) {
    struct timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += milliseconds / 1000;
    until.tv_nsec += (milliseconds % 1000) * 1000000;
    if (until.tv_nsec >= 1000000000) {
      until.tv_sec += 1;
      until.tv_nsec -= 1000000000;
    }
    while (!ready())
      if (pthread_cond_timedwait(&condition_, &lock.mutex()->mutex_, &until) != 0) return ready();
    return true;
  }
  void notify_one() { pthread_cond_signal(&condition_); }
  void notify_all() { pthread_cond_broadcast(&condition_); }

 private:
  pthread_cond_t condition_;
};

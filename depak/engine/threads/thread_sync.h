// A mutex and a condition for the engine's threads, over pthreads on every
// system (the Windows compiler has no std::mutex). Their lower-case names
// let std::lock_guard and std::unique_lock hold them.
#pragma once

#include <pthread.h>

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
  void notify_one() { pthread_cond_signal(&condition_); }
  void notify_all() { pthread_cond_broadcast(&condition_); }

 private:
  pthread_cond_t condition_;
};

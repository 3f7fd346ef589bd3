// Mutex: std::mutex with the annotations that let clang check who holds it.
//
// Any thread may lock and unlock; the mutex is not recursive and not fair.
// Hold it only for short work: nothing in this project sleeps or writes
// while holding one. One holder does wait for another thread: a writer of
// standard output that has filled a buffer waits under the output lock for
// the previous buffer's write(2) to end, so that buffers reach the kernel
// in order (standard_output.h).
#ifndef PLATFORM_MUTEX_H_
#define PLATFORM_MUTEX_H_

#include <mutex>

#include "platform/thread_annotations.h"

namespace platform {

class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() ACQUIRE() { mu_.lock(); }
  void unlock() RELEASE() { mu_.unlock(); }

 private:
  std::mutex mu_;
};

// Holds a Mutex for the lifetime of the guard.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mu) ACQUIRE(mu) : mu_(mu) { mu_.lock(); }
  ~MutexLock() RELEASE() { mu_.unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex& mu_;
};

}  // namespace platform

#endif  // PLATFORM_MUTEX_H_

// WaitQueue: a first-in, first-out queue of threads waiting to be served.
//
// A waiter lives on the waiting thread's stack: it enqueues itself under
// the owner's lock, drops the lock and calls await(); whoever serves it
// dequeues it under the same lock, drops the lock and then calls grant().
// Waking after the lock is dropped means the woken thread never has to wait
// for the lock that its waker still holds.
//
// Threads: the queue itself is not synchronised; its owner guards it.
// grant() and await() are called without the owner's lock.
#ifndef PLATFORM_WAIT_QUEUE_H_
#define PLATFORM_WAIT_QUEUE_H_

#include <atomic>
#include <cstddef>

#include "platform/parker.h"

namespace platform {

class Waiter {
 public:
  Waiter() : parker_(Parker::current()) {}
  Waiter(const Waiter&) = delete;
  Waiter& operator=(const Waiter&) = delete;

  // Blocks until grant() has been called. REQUIRES: the constructing thread.
  void await() {
    while (!granted_.load(std::memory_order_acquire)) parker_.park();
  }

  // Lets the waiting thread go on. The Waiter may be gone as soon as the
  // flag is set, so the parker is fetched first; parkers are never freed.
  void grant() {
    Parker& parker = parker_;
    granted_.store(true, std::memory_order_release);
    parker.unpark();
  }

 private:
  friend class WaitQueue;
  Parker& parker_;
  std::atomic<bool> granted_{false};
  Waiter* next_ = nullptr;
};

class WaitQueue {
 public:
  std::size_t size() const { return size_; }

  void push(Waiter& waiter) {
    waiter.next_ = nullptr;
    if (tail_ == nullptr) {
      head_ = &waiter;
    } else {
      tail_->next_ = &waiter;
    }
    tail_ = &waiter;
    ++size_;
  }

  // The longest waiting waiter, removed from the queue; nullptr when empty.
  Waiter* pop() {
    Waiter* first = head_;
    if (first == nullptr) return nullptr;
    head_ = first->next_;
    if (head_ == nullptr) tail_ = nullptr;
    --size_;
    return first;
  }

 private:
  Waiter* head_ = nullptr;
  Waiter* tail_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace platform

#endif  // PLATFORM_WAIT_QUEUE_H_

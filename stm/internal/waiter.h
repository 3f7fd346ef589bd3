// TxWaiter and TxWaitNode: how a thread parks until a transactional
// variable changes.
//
// A waiting thread owns one TxWaiter (on its stack) and one TxWaitNode per
// variable it waits on. Each node sits in its variable's wait list, guarded
// by that variable's mutex, and names the state of the variable's word that
// the thread saw: the thread is to be woken as soon as the word has left
// that state.
//
// Wake-up happens at most once per waiter: the first waker to claim() it
// gets its Parker, later wakers get nothing. Claiming is done under the
// variable's mutex and the waiter, once awake, takes the mutex of every
// variable it was listed on before its TxWaiter goes away, so no waker ever
// touches a TxWaiter that is gone. The Parker itself is unparked after the
// mutex is dropped; Parkers are never freed, so a late unpark() is harmless
// (at worst one spurious wake-up of a later park, which loops).
//
// Memory ordering: what the waker did before claim() is visible to the
// waiter once await() returns.
#ifndef STM_INTERNAL_WAITER_H_
#define STM_INTERNAL_WAITER_H_

#include <atomic>
#include <cstdint>

#include "platform/parker.h"

namespace stm::internal {

class TxWaiter {
 public:
  TxWaiter() : parker_(platform::Parker::current()) {}
  TxWaiter(const TxWaiter&) = delete;
  TxWaiter& operator=(const TxWaiter&) = delete;

  // The Parker to unpark when this call is the first to wake the waiter,
  // otherwise nullptr. REQUIRES: the mutex of a variable the waiter is
  // listed on.
  platform::Parker* claim() {
    return woken_.exchange(true, std::memory_order_acq_rel) ? nullptr
                                                            : &parker_;
  }

  // Blocks until claimed. REQUIRES: the constructing thread.
  void await() {
    while (!woken_.load(std::memory_order_acquire)) parker_.park();
  }

 private:
  platform::Parker& parker_;
  std::atomic<bool> woken_{false};
};

// One waiter's entry in one variable's wait list. The waiter is woken when
// (word & mask) != expected, where word is the variable's lock word.
struct TxWaitNode {
  TxWaiter* waiter = nullptr;
  std::uint64_t expected = 0;
  std::uint64_t mask = 0;
  // Guarded by the mutex of the variable the node is listed on.
  TxWaitNode* prev = nullptr;
  TxWaitNode* next = nullptr;
  bool listed = false;
};

}  // namespace stm::internal

#endif  // STM_INTERNAL_WAITER_H_

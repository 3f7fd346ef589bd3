// TVar<T>: a transactional variable, read and written only inside an atomic
// block (see tx.h and atomically.h).
//
// A TVar is a handle: one pointer, cheap to copy, and every copy refers to
// the same variable. Only newTVar() (tx.h, atomically.h) makes one.
// Variables live until the process ends; nothing frees them, so a handle
// never dangles.
//
// Values: any trivially copyable type that fits a lock-free std::atomic
// (at most 64 bits here). A block sees them by value; a variable holds no
// references.
//
// Handles compare equal when they refer to the same variable, and are
// ordered by the variable they refer to: a total order, fixed for the life
// of the process (the variables' addresses), so they can key ordered
// containers.
//
// Threads: handles may be copied and passed between threads freely; all
// access to the value goes through a block's Tx.
#ifndef STM_TVAR_H_
#define STM_TVAR_H_

#include <array>
#include <atomic>
#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "stm/internal/tvar_core.h"

namespace stm {

template <class T>
concept TxValue = std::is_trivially_copyable_v<T> &&
                      sizeof(T) <= sizeof(std::uint64_t) &&
                  std::atomic<T>::is_always_lock_free;

class Tx;

template <TxValue T>
class TVar {
 public:
  // For tests only: how many waits are listed on this variable right now
  // (blocks parked in retry that read it, or blocks waiting for a commit of
  // it to finish). A snapshot.
  std::size_t TEST_waiters() const { return core_->listed(); }

  friend bool operator==(TVar, TVar) = default;
  friend std::strong_ordering operator<=>(TVar a, TVar b) {
    return std::compare_three_way{}(a.core_, b.core_);
  }

 private:
  friend class Tx;
  template <TxValue U>
  friend TVar<U> newTVar(Tx& tx, U initial);

  explicit TVar(internal::TVarCore& core) : core_(&core) {}

  internal::TVarCore* core_;
};

namespace internal {

template <TxValue T>
std::uint64_t toBits(T value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof(T));
  return bits;
}

template <TxValue T>
T fromBits(std::uint64_t bits) {
  std::array<unsigned char, sizeof(T)> bytes;
  std::memcpy(bytes.data(), &bits, sizeof(T));
  return std::bit_cast<T>(bytes);
}

}  // namespace internal
}  // namespace stm

#endif  // STM_TVAR_H_

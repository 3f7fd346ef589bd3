// TVarCore: the untyped storage of one transactional variable.
//
// A core holds the value (up to 64 bits, as raw bits) and a lock word:
//
//   bit 0       L  locked by a committing block
//   bit 1       W  the wait list may hold waiters
//   bits 2..63     the version: the clock value of the commit that last
//                  wrote the variable
//
// Only a committing block (tx.cc) locks a core, and it never blocks while
// it holds the lock: it writes, then unlocks with a new version, or unlocks
// unchanged when it abandons its commit. The version bits never change while
// the core is locked, so a locked word still tells which version it locks.
//
// Waiting: a thread lists a TxWaitNode on the core if, and only if, the word
// is still in the state that the thread saw. Listing and every unlock are
// read-modify-writes of the one word, so they are ordered: either listing
// sees the unlock's new word and refuses, or the unlock sees W and wakes the
// node. That is what rules out a lost wake-up. An unlock that finds W clear
// costs nothing beyond its read-modify-write.
//
// Threads: any thread. Memory ordering: the word is the seqlock of the
// value. A reader loads the word (acquire), the value (acquire) and the word
// again; when both words match and are unlocked, the value is the one that
// version wrote.
//
// Lifetime: cores live until the process ends once a block that made them
// has taken effect (see lasting.h), so a waiter or a late reader never
// finds one gone.
#ifndef STM_INTERNAL_TVAR_CORE_H_
#define STM_INTERNAL_TVAR_CORE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/mutex.h"
#include "platform/thread_annotations.h"
#include "stm/internal/waiter.h"

namespace stm::internal {

class alignas(64) TVarCore {
 public:
  static constexpr std::uint64_t kLocked = 1;
  static constexpr std::uint64_t kWaiters = 2;
  static constexpr std::uint64_t kVersionMask = ~std::uint64_t{3};
  static constexpr int kVersionShift = 2;

  static constexpr std::uint64_t versionOf(std::uint64_t word) {
    return word >> kVersionShift;
  }
  static bool lockedIn(std::uint64_t word) { return (word & kLocked) != 0; }

  explicit TVarCore(std::uint64_t bits) : value_(bits) {}
  TVarCore(const TVarCore&) = delete;
  TVarCore& operator=(const TVarCore&) = delete;

  std::uint64_t word() const { return word_.load(std::memory_order_acquire); }
  std::uint64_t value() const { return value_.load(std::memory_order_acquire); }

  // Locks the core for a commit. On success returns true and leaves in
  // `seen` the word as locked; when another committer holds it, returns
  // false with that locked word in `seen`.
  bool tryLock(std::uint64_t& seen) {
    std::uint64_t word = word_.load(std::memory_order_relaxed);
    for (;;) {
      if (lockedIn(word)) {
        seen = word;
        return false;
      }
      // Fails only when the word moved meanwhile (another lock, or W set by
      // a waiter); the loop then looks at the new word.
      if (word_.compare_exchange_weak(word, word | kLocked,
                                      std::memory_order_acquire,
                                      std::memory_order_relaxed)) {
        seen = word | kLocked;
        return true;
      }
    }
  }

  // REQUIRES: locked by the caller.
  void store(std::uint64_t bits) {
    value_.store(bits, std::memory_order_release);
  }

  // Unlocks with `version` as the new version and wakes the waiters that
  // wait for a change. REQUIRES: locked by the caller, as `locked`.
  void unlockWritten(std::uint64_t locked, std::uint64_t version)
      EXCLUDES(mu_) {
    // One addition moves the version and clears L, and leaves W as it is,
    // so a waiter listed while we held the lock is not missed.
    std::uint64_t delta =
        ((version - versionOf(locked)) << kVersionShift) - kLocked;
    afterUnlock(word_.fetch_add(delta, std::memory_order_acq_rel));
  }

  // Unlocks with the version unchanged and wakes only those who waited for
  // the lock to go. REQUIRES: locked by the caller.
  void unlockUnchanged() EXCLUDES(mu_) {
    afterUnlock(word_.fetch_sub(kLocked, std::memory_order_acq_rel));
  }

  // Moves the version on by one. Only for cores that no block ever locks
  // (the gate of the lone-run fallback uses one as an event count).
  void advance() EXCLUDES(mu_);

  // Lists `node` unless the word has already left the state the node
  // expects; returns whether it was listed.
  bool enlist(TxWaitNode& node) EXCLUDES(mu_);

  // Takes `node` off the list if it is still there. Always passes through
  // the core's mutex, which is what lets the node's waiter be freed next.
  void delist(TxWaitNode& node) EXCLUDES(mu_);

  // Waiters listed right now: a snapshot for diagnostics and tests.
  std::size_t listed() const EXCLUDES(mu_);

 private:
  void afterUnlock(std::uint64_t before) EXCLUDES(mu_) {
    if ((before & kWaiters) != 0) wakeMoved();
  }
  void wakeMoved() EXCLUDES(mu_);
  void link(TxWaitNode& node) REQUIRES(mu_);
  void unlink(TxWaitNode& node) REQUIRES(mu_);

  std::atomic<std::uint64_t> value_;
  std::atomic<std::uint64_t> word_{0};
  mutable platform::Mutex mu_;
  TxWaitNode* head_ GUARDED_BY(mu_) = nullptr;
};

}  // namespace stm::internal

#endif  // STM_INTERNAL_TVAR_CORE_H_

// Tx: the handle of one running atomic block, the only way to read or write
// transactional variables.
//
// atomically() (atomically.h) hands a Tx to the block it runs; a block's
// steps take that Tx as their first argument, so a step cannot be called
// outside a block. A Tx cannot be made, copied or kept by anyone else, and
// is valid only while its block runs, on the thread that runs it.
//
// What a block sees: every read returns the value as it stood at one point
// in time, the same point for all reads of the block, so a block never sees
// part of another block's commit; a read after a write in the same block
// returns what the block wrote. Writes stay private to the block until it
// takes effect, all at once.
//
// Leaving a block early: retry() and every conflict are carried out by
// throwing an internal exception through the block's steps. Steps must let
// exceptions they do not know pass (no catch (...) without rethrow, no
// noexcept around reads, writes or retry). A block that swallows one anyway
// is still abandoned: it cannot take effect, and every later read or write
// in it throws again.
//
// Lifetime of made variables: a variable made by newTVar(tx, ...) exists
// for others once the block takes effect; if the block is abandoned the
// variable goes with it, so its handle must not escape the block except
// through the block's result.
#ifndef STM_TX_H_
#define STM_TX_H_

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "stm/internal/clock.h"
#include "stm/internal/tvar_core.h"
#include "stm/internal/wait.h"
#include "stm/internal/write_index.h"
#include "stm/tvar.h"

namespace stm {

namespace internal {
class TxRun;
}  // namespace internal

class Tx {
 public:
  Tx(const Tx&) = delete;
  Tx& operator=(const Tx&) = delete;

  // Inline down to the variable's words (see readBits).
  template <TxValue T>
  [[gnu::always_inline]] T read(TVar<T> var) {
    return internal::fromBits<T>(readBits(*var.core_));
  }

  template <TxValue T>
  [[gnu::always_inline]] void write(TVar<T> var, T value) {
    writeBits(*var.core_, internal::toBits(value));
  }

  // Abandons the block with everything it wrote and parks the thread,
  // holding nothing, until a commit changes a variable the block read; then
  // the block runs again from its start. A block that read nothing waits
  // for ever.
  [[noreturn]] void retry();

  // For tests only: whether this run of the block is the lone-run fallback
  // (internal/clock.h).
  bool TEST_runsAlone() const { return alone_; }

  // For tests only: how many reads this thread has checked again so far, in
  // all its blocks, because a read found a version newer than its run's
  // clock value.
  std::uint64_t TEST_readsRechecked() const { return readsRechecked_; }

  // For tests only: holds up this thread's next commit that writes, as the
  // scheduler might, by calling `pause` once at `stage`: with all its writes
  // locked, before (kLocked) or after (kVersioned) it takes its version.
  enum class TEST_CommitStage { kLocked, kVersioned };
  void TEST_pauseCommit(TEST_CommitStage stage, std::function<void()> pause) {
    pauseStage_ = stage;
    pause_ = std::move(pause);
    pausing_ = true;
  }

 private:
  friend class internal::TxRun;
  template <TxValue U>
  friend TVar<U> newTVar(Tx& tx, U initial);

  // Why the running attempt has been given up, if it has.
  enum class Abandon { kNo, kConflict, kLockWait, kAloneWait, kRetry };

  struct ReadEntry {
    internal::TVarCore* core;
    std::uint64_t version;
  };
  struct WriteEntry {
    internal::TVarCore* core;
    std::uint64_t bits;
    std::uint64_t locked;  // the word as locked, during a commit
  };

  Tx() = default;
  ~Tx();
  // The calling thread's Tx, made at its first block (tx_of_thread.cc);
  // throws std::bad_alloc when there is no memory for it.
  static Tx& ofThisThread() {
    Tx* tx = ofThread_;
    return tx != nullptr ? *tx : startForThisThread();
  }
  static Tx& startForThisThread();
  static void endForThisThread(void* tx);

  // Cores are 64-byte aligned, so the bits above the sixth spread them.
  static std::uint64_t filterBit(const internal::TVarCore& core) {
    return std::uint64_t{1}
           << ((reinterpret_cast<std::uintptr_t>(&core) >> 6) & 63);
  }

  // The common cases inline: a variable this run has not written, found
  // unlocked and no newer than the run's clock value; a first write. One
  // filter test sends both a variable the run may have written and a doomed
  // run (whose filter is all ones) to the slow path. Forced inline: left
  // to itself the compiler keeps them as calls, which cost as much as
  // their work.
  [[gnu::always_inline]] std::uint64_t readBits(internal::TVarCore& core) {
    using internal::TVarCore;
    if ((slowFilter_ & filterBit(core)) == 0) {
      std::uint64_t before = core.word();
      std::uint64_t bits = core.value();
      if (core.word() == before && !TVarCore::lockedIn(before) &&
          TVarCore::versionOf(before) <= start_) {
        reads_.push_back({&core, TVarCore::versionOf(before)});
        return bits;
      }
    }
    return readSlow(core);
  }
  [[gnu::always_inline]] void writeBits(internal::TVarCore& core,
                                        std::uint64_t bits) {
    std::uint64_t bit = filterBit(core);
    if ((slowFilter_ & bit) == 0) {
      writes_.push_back({&core, bits, 0});
      slowFilter_ |= bit;
      return;
    }
    writeSlow(core, bits);
  }
  std::uint64_t readSlow(internal::TVarCore& core);
  bool readOnce(internal::TVarCore& core, std::uint64_t& bits);
  void writeSlow(internal::TVarCore& core, std::uint64_t bits);
  internal::TVarCore& makeCore(std::uint64_t bits);
  WriteEntry* findWrite(const internal::TVarCore& core);
  void addWrite(internal::TVarCore& core, std::uint64_t bits);
  [[noreturn]] void abandon(Abandon why);
  [[noreturn]] void abandonForLock(internal::TVarCore& core,
                                   std::uint64_t lockedWord);

  // The attempt protocol, driven by atomically() through TxRun. The steps
  // every block takes are inline, so a block that reads and writes a few
  // variables makes one call of ours, to commit its writes.
  void begin() {
    internal::awaitNoLoneRun(alone_);
    start_ = knownClock_;
  }
  bool commit() {
    if (!writes_.empty()) return commitWrites();
    if (doomed()) return false;
    finish();  // a run that wrote nothing took effect as of start_
    return true;
  }
  bool commitWrites();
  [[gnu::noinline]] bool commitUnusual();
  template <bool kUnusual>
  bool commitAs();
  bool extend();
  bool lockAlone();
  bool lockWrites();
  bool validateReads();
  bool ownsLock(const internal::TVarCore& core) const;
  void unlockFirst(std::size_t count);
  void keepMade();
  void publish(std::uint64_t version);
  void afterAbandon();
  void waitForLock(internal::TVarCore& core, std::uint64_t lockedWord);
  void pauseAt(TEST_CommitStage stage);
  void countConflict();
  void waitForReads();
  void dropAttempt() noexcept;
  void finish() {
    reads_.clear();
    conflicts_ = 0;
    if (alone_) endAlone();
  }
  void endAlone();
  void leaveBlock();
  bool doomed() const { return why_ != Abandon::kNo; }

  // Cleared, never shrunk: after a thread's first blocks a run allocates
  // nothing.
  std::vector<ReadEntry> reads_;
  std::vector<WriteEntry> writes_;
  std::vector<internal::TVarCore*> made_;
  std::vector<internal::TxWatch> watches_;  // for a retry's wait
  // Every entry of writes_ once it is too long to scan, else empty.
  internal::WriteIndex writeIndex_;
  // One bit per written core's hash; every bit while the run is doomed or
  // its writes are indexed.
  std::uint64_t slowFilter_ = 0;
  std::uint64_t start_ = 0;  // every read so far stands as of this clock value
  std::uint64_t knownClock_ = 0;  // the newest clock value this thread saw
  Abandon why_ = Abandon::kNo;
  internal::TVarCore* lockedCore_ = nullptr;  // for Abandon::kLockWait
  std::uint64_t lockedWord_ = 0;
  std::uint64_t readsRechecked_ = 0;  // by extend(), for tests
  int conflicts_ = 0;                 // in a row, for the lone-run fallback
  bool alone_ = false;
  bool inBlock_ = false;
  bool pausing_ = false;  // TEST_pauseCommit was called, and not yet done
  TEST_CommitStage pauseStage_ = TEST_CommitStage::kLocked;
  std::function<void()> pause_;  // for TEST_pauseCommit

  // A plain pointer: a thread_local object with a destructor would have the
  // C library register that destructor at the thread's first block, with
  // an allocation that ends the whole process when memory is short.
  static inline thread_local constinit Tx* ofThread_ = nullptr;
};

// Makes a new variable holding `initial`, as a step of the caller's block.
template <TxValue T>
TVar<T> newTVar(Tx& tx, T initial) {
  return TVar<T>(tx.makeCore(internal::toBits(initial)));
}

}  // namespace stm

#endif  // STM_TX_H_

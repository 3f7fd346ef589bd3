// The global version clock of the transactional variables, and the lone-run
// fallback that guarantees a block which keeps losing conflicts finishes.
//
// The clock counts commits: every block that writes takes the next value as
// the version of what it writes. A block's reads are checked against a
// clock value it knows; a read that finds a newer version makes the block
// look at the clock, check that everything it read so far is unchanged and
// then go on as of the value it saw, or else run again (tx.cc). Only
// commits write the clock.
//
// The clock's end: versions have 62 bits (tvar_core.h), so the last is
// 2^62 - 1, kLastVersion, which a billion commits a second would reach
// after 146 years. Versions must never wrap (a block could then take an
// old value for a new one and see half of a commit), so a commit that
// would take a version past the last ends the process with a message.
//
// Running alone: a block that has lost too many conflicts in a row runs by
// itself. While it does, no other block can take effect: a commit that
// finds the lone run under way backs off and waits, and a block does not
// even start until the lone run is over. Commits already past the clock
// when the lone run began finish normally (they hold all their locks by
// then). So a lone run reads as of the clock at its start, and whatever it
// finds locked is a commit that is about to finish or to back off without
// waiting for anything: the lone run waits for that lock to go and goes on
// (tx.cc), and can never be invalidated. One block runs alone at a time;
// others that want to wait.
//
// Blocking: every wait here parks the thread (wait.h) until the lone run
// ends; no spinning. Threads: any thread; a thread may hold no variable lock
// while it waits. Memory ordering: every increment reads the one before it
// (sequentially consistent read-modify-writes), so a commit that takes a
// version comes after everything each older version's writer did before
// taking its own, which is what the commit protocol needs; the lone-run
// flag and the clock are ordered against each other by sequential
// consistency (either a commit sees the flag, or the lone run sees its
// clock value).
#ifndef STM_INTERNAL_CLOCK_H_
#define STM_INTERNAL_CLOCK_H_

#include <atomic>
#include <cstdint>

namespace stm::internal {

// The clock and the lone-run flag, each padded to a cache line of its own:
// the clock is written by every commit, the flag only at the start and end
// of lone runs, so reading the flag stays cheap. They are visible here only
// so that the checks every block makes compile to a load or two in place.
struct alignas(64) TxClockWord {
  std::atomic<std::uint64_t> value{0};
};
struct alignas(64) TxLoneRunFlag {
  std::atomic<bool> set{false};
};
inline TxClockWord txClock;
inline TxLoneRunFlag txLoneRun;

inline constexpr std::uint64_t kLastVersion = (std::uint64_t{1} << 62) - 1;

// Ends the process with a message: the clock has reached its end.
[[noreturn]] void clockRanOut();

// The clock as it stands: no older than the version of any commit that has
// taken one, each of which held all its locks when it did (acquire).
inline std::uint64_t clockNow() {
  return txClock.value.load(std::memory_order_acquire);
}

// Parks until the lone run under way has ended. The slow half of
// awaitNoLoneRun().
void waitOutLoneRun();

// Waits while a lone run is under way, unless the caller is that lone run.
inline void awaitNoLoneRun(bool callerRunsAlone) {
  if (!callerRunsAlone && txLoneRun.set.load(std::memory_order_acquire)) {
    waitOutLoneRun();
  }
}

// The version for a commit that holds all its locks, or 0 when a lone run
// (other than the caller) is under way: the commit must then let go of its
// locks and back off. A fetch_add, which never fails: adopting the value a
// failed compare-and-swap saw would still take the cache line each time.
inline std::uint64_t commitVersion(bool callerRunsAlone) {
  std::uint64_t version =
      txClock.value.fetch_add(1, std::memory_order_seq_cst) + 1;
  if (version > kLastVersion) [[unlikely]] {
    clockRanOut();
  }
  if (!callerRunsAlone && txLoneRun.set.load(std::memory_order_seq_cst)) {
    return 0;
  }
  return version;
}

// Begins the caller's lone run, waiting while another is under way, and
// returns the clock as it stood once the run was under way: every commit
// with a newer version sees the lone run and backs off, and every one with
// this version or an older one held all its locks by then.
std::uint64_t enterAlone();

// Ends the caller's lone run and lets the waiting blocks go on.
void leaveAlone();

// For tests only: moves the clock on to `value`, to see what happens near
// its end. REQUIRES: no block running, and `value` no older than the clock.
void TEST_setClock(std::uint64_t value);

}  // namespace stm::internal

#endif  // STM_INTERNAL_CLOCK_H_

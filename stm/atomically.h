// atomically(): runs a block of steps over transactional variables as one
// atomic action, and returns the block's result.
//
//   int moved = stm::atomically([&](stm::Tx& tx) {
//     int left = tx.read(from);
//     if (left == 0) tx.retry();
//     tx.write(from, left - 1);
//     tx.write(to, tx.read(to) + 1);
//     return left;
//   });
//
// The block takes effect all at once or not at all. It may run several
// times: after a conflict with another block (rerun at once, or once the
// commit in its way is done), and after retry() (rerun once a variable it
// read has changed). Only the last run's result is returned, so the block
// must have no effects outside its variables. An exception thrown out of
// the block ends atomically() with that exception and leaves nothing
// behind: no write, no made variable, no wait list entry, no lock. But an
// exception the block throws after it caught and swallowed one of ours (a
// retry or a conflict, see tx.h) comes from a run that was given up
// already, whatever the block made of it: it is dropped, and the block runs
// again as that run would have (at once, or after the wait retry asked
// for).
//
// Out of memory: std::bad_alloc comes out of atomically(), leaving nothing
// behind as above, wherever memory runs out: in the block's own steps (a
// read or write that grows the block's lists, newTVar), at a thread's first
// block, at the commit of made variables, and while a retry prepares its
// wait (the list of what the block read, one wait list entry for each). In
// that last case the block does not wait and does not run again: the call
// ends, and the caller may call again once memory is back.
//
// Progress: a block that loses a conflict reruns; one that has lost
// several in a row runs alone (internal/clock.h), which it cannot lose: it
// waits for the commits already under way and no other takes effect until
// it ends. So every block that does not retry finishes.
//
// Blocking: only in retry() and while another commit or a lone run is in
// the way, always parked in the kernel; never spinning or polling.
//
// Threads: any thread, but blocks do not nest: calling atomically() inside
// a block throws std::logic_error. Fairness: none; which of several blocks
// waiting for the same variable wins is up to the scheduler.
#ifndef STM_ATOMICALLY_H_
#define STM_ATOMICALLY_H_

#include <concepts>
#include <type_traits>
#include <utility>

#include "stm/internal/tx_run.h"
#include "stm/tvar.h"
#include "stm/tx.h"

namespace stm {

template <class Block>
requires std::invocable<Block&, Tx&> std::invoke_result_t<Block&, Tx&>
atomically(Block&& block) {
  using Result = std::invoke_result_t<Block&, Tx&>;
  static_assert(!std::is_reference_v<Result>,
                "a block returns a value: references into a block's run "
                "would outlive it");
  internal::TxRun run;
  for (;;) {
    Tx& tx = run.begin();
    try {
      if constexpr (std::is_void_v<Result>) {
        block(tx);
        if (run.commit()) return;
      } else {
        Result result = block(tx);
        if (run.commit()) return result;
      }
    } catch (...) {
      // A run given up by retry() or a conflict ends in an exception of
      // ours; anything else was thrown by the block itself.
      if (!run.doomed()) throw;
    }
    run.afterAbandon();
  }
}

// Makes a new variable holding `initial`, in a block of its own.
template <TxValue T>
TVar<T> newTVar(T initial) {
  return atomically([&](Tx& tx) { return newTVar(tx, initial); });
}

}  // namespace stm

#endif  // STM_ATOMICALLY_H_

// The forks of the transactional table.
//
// A fork is one transactional variable holding its state, Down (on the
// table) or Taken (in a hand), and nothing else: no owner, lock or queue.
// Waiting for a fork is the retry of the atomic block that wants it.
//
// newFork() runs a block of its own and must not be called inside one.
// takeFork() and releaseFork() are steps of the caller's block (they take
// its Tx), so several of them take effect together or not at all:
//
//   stm::atomically([&](stm::Tx& tx) {
//     takeFork(tx, left);
//     takeFork(tx, right);
//   });
//
// takeFork() on a Taken fork abandons the whole block, including forks it
// already took, and parks the thread until a fork it read changes; it does
// not use the processor meanwhile. A block that takes the same fork twice
// finds its own Taken and so waits for ever, parked.
//
// Threads: any thread; a Fork is a handle that may be copied freely, and
// all copies are the same fork. Forks live until the process ends.
#ifndef PHILOSOPHERS_TX_FORK_H_
#define PHILOSOPHERS_TX_FORK_H_

#include "stm/tvar.h"
#include "stm/tx.h"

namespace Philosophers {

enum class FS { Down, Taken };

class Fork {
 public:
  // The fork's variable, given back as it is.
  stm::TVar<FS> var() const { return var_; }

 private:
  friend Fork newFork();
  explicit Fork(stm::TVar<FS> var) : var_(var) {}

  stm::TVar<FS> var_;
};

// A new fork, Down, made in a block of its own.
Fork newFork();

// Takes the fork within the caller's block, or retries if it is Taken.
void takeFork(stm::Tx& tx, Fork fork);

// Puts the fork back (Down) within the caller's block, whatever it held.
void releaseFork(stm::Tx& tx, Fork fork);

// The pick-up: takeFork on `left`, then on `right`, in one block of its
// own, so it takes both at once and waits, holding neither, while either
// is Taken.
void pickUp(Fork left, Fork right);

// The put-back: releaseFork on `left`, then on `right`, in one block of its
// own; never waits.
void putBack(Fork left, Fork right);

}  // namespace Philosophers

#endif  // PHILOSOPHERS_TX_FORK_H_

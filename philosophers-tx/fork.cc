/*
 * Turns fork operations into reads and writes of one variable each; the pair operations open a
 * single block around two steps.
 */
#include "philosophers-tx/fork.h"

#include "stm/atomically.h"

namespace Philosophers {

Fork newFork() {
  return stm::atomically(
      [](stm::Tx& tx) { return Fork(stm::newTVar(tx, FS::Down)); });
}

void takeFork(stm::Tx& tx, Fork fork) {
  // retry() leaves the block here, so the write below runs only when the fork was read as Down.
  if (tx.read(fork.var()) == FS::Taken) tx.retry();
  tx.write(fork.var(), FS::Taken);
}

void releaseFork(stm::Tx& tx, Fork fork) { tx.write(fork.var(), FS::Down); }

void pickUp(Fork left, Fork right) {
  stm::atomically([&](stm::Tx& tx) {
    takeFork(tx, left);
    takeFork(tx, right);
  });
}

void putBack(Fork left, Fork right) {
  stm::atomically([&](stm::Tx& tx) {
    releaseFork(tx, left);
    releaseFork(tx, right);
  });
}

}  // namespace Philosophers

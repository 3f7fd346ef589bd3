/*
 * Each fork operation works on transactional variables; takeFork and releaseFork join the caller's
 * block, while the others open their own.
 */
#include "philosophers-tx/fork.h"

#include "platform/atomically.h"

namespace Philosophers {

Fork newFork() {
  return platform::atomically([](platform::Tx& tx) {
    return Fork(platform::newTVar(tx, FS::Down));
  });
}

void takeFork(platform::Tx& tx, Fork fork) {
  // retry() abandons the block here, so the write below is reached only for a Down fork.
  if (tx.read(fork.var()) == FS::Taken) tx.retry();
  tx.write(fork.var(), FS::Taken);
}

void releaseFork(platform::Tx& tx, Fork fork) {
  tx.write(fork.var(), FS::Down);
}

void pickUp(Fork left, Fork right) {
  platform::atomically([&](platform::Tx& tx) {
    takeFork(tx, left);
    takeFork(tx, right);
  });
}

void putBack(Fork left, Fork right) {
  platform::atomically([&](platform::Tx& tx) {
    releaseFork(tx, left);
    releaseFork(tx, right);
  });
}

}  // namespace Philosophers

#include "stm/internal/wait.h"

#include <array>
#include <vector>

namespace stm::internal {

TxWatch watchVersion(TVarCore& core, std::uint64_t version) {
  return {&core, version << TVarCore::kVersionShift, TVarCore::kVersionMask};
}

TxWatch watchLock(TVarCore& core, std::uint64_t lockedWord) {
  constexpr std::uint64_t mask = TVarCore::kVersionMask | TVarCore::kLocked;
  return {&core, lockedWord & mask, mask};
}

namespace {

void delistAll(std::span<const TxWatch> watches, std::span<TxWaitNode> nodes) {
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    watches[i].core->delist(nodes[i]);
  }
}

void waitOn(std::span<const TxWatch> watches, std::span<TxWaitNode> nodes) {
  TxWaiter waiter;
  for (std::size_t i = 0; i < watches.size(); ++i) {
    nodes[i].waiter = &waiter;
    nodes[i].expected = watches[i].expected;
    nodes[i].mask = watches[i].mask;
    if (!watches[i].core->enlist(nodes[i])) {
      delistAll(watches, std::span(nodes).first(i));
      return;
    }
  }
  waiter.await();
  delistAll(watches, nodes);
}

}  // namespace

// Nodes must stay where they are while listed: sized once, never grown. A
// few fit on the stack, so the usual waits (for a lock, for a fork or two)
// allocate nothing here.
void waitForChange(std::span<const TxWatch> watches) {
  constexpr std::size_t kOnStack = 4;
  if (watches.size() <= kOnStack) {
    std::array<TxWaitNode, kOnStack> nodes;
    waitOn(watches, std::span(nodes).first(watches.size()));
    return;
  }
  std::vector<TxWaitNode> nodes(watches.size());
  waitOn(watches, nodes);
}

}  // namespace stm::internal

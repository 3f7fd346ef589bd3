// Parking a thread until one of some transactional variables changes.
//
// waitForChange() lists the calling thread on every watched core, parks it
// until one of them leaves the state it was seen in, and takes the thread
// off all of them again before it returns, so no wait list keeps entries of
// a thread that has moved on. When a core has already left its state by the
// time it is listed, nothing is parked and the call returns at once: the
// caller looks again. With nothing to watch, the thread parks for ever,
// since nothing can ever wake it.
//
// Blocking: in the kernel, through the thread's Parker; no spinning, no
// time-out. A commit wakes the thread once, however many of the watched
// cores it wrote.
//
// Memory: nothing allocated here for up to four watched cores; beyond that, a
// list of nodes, which may throw std::bad_alloc before anything is listed.
//
// Threads: any thread, holding no variable locked. Memory ordering: what
// the waking commit wrote is visible once the call returns.
#ifndef STM_INTERNAL_WAIT_H_
#define STM_INTERNAL_WAIT_H_

#include <cstdint>
#include <span>

#include "stm/internal/tvar_core.h"

namespace stm::internal {

struct TxWatch {
  TVarCore* core;
  std::uint64_t expected;  // the word as seen, under mask
  std::uint64_t mask;
};

// Watching the version alone: waits for a commit to the core.
TxWatch watchVersion(TVarCore& core, std::uint64_t version);

// Watching a locked word: waits for that lock to go, by commit or not.
TxWatch watchLock(TVarCore& core, std::uint64_t lockedWord);

void waitForChange(std::span<const TxWatch> watches);

}  // namespace stm::internal

#endif  // STM_INTERNAL_WAIT_H_

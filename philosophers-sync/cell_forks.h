// Fork cells, as the lock-guarded and the unguarded table use them.
//
// A fork is a one-slot cell: putting the token in picks the fork up (and
// waits while the neighbour holds it); taking the token out puts it back.
// Both tables pick up the left fork, pause up to 50 ms holding it, then the
// right fork, and put back the left fork first, then the right one. Only
// the philosopher that holds a fork puts it back, so putting back never
// waits. Called on the philosopher's own thread.
#ifndef PHILOSOPHERS_SYNC_CELL_FORKS_H_
#define PHILOSOPHERS_SYNC_CELL_FORKS_H_

#include "platform/cell.h"

namespace Philosophers {

void pickUpLeftThenRight(platform::Cell& left, platform::Cell& right);

void putBackLeftThenRight(platform::Cell& left, platform::Cell& right);

}  // namespace Philosophers

#endif  // PHILOSOPHERS_SYNC_CELL_FORKS_H_

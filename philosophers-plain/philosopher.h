// A philosopher of the unguarded table.
//
// It picks up its left fork, pauses up to 50 ms holding it, and then waits
// for its right fork, with nothing around those steps: no lock, no order,
// no time-out. So every philosopher can end up holding its left fork, and
// then the whole table stands still, each thread asleep on a fork.
#ifndef PHILOSOPHERS_PLAIN_PHILOSOPHER_H_
#define PHILOSOPHERS_PLAIN_PHILOSOPHER_H_

#include <string>

#include "platform/cell.h"

namespace Philosophers {

// The body of a philosopher's thread; never returns. `left` and `right` are
// each shared with one neighbour (with one philosopher they are one cell).
[[noreturn]] void philosopher(const std::string& name, platform::Cell& left,
                              platform::Cell& right);

}  // namespace Philosophers

#endif  // PHILOSOPHERS_PLAIN_PHILOSOPHER_H_

// A philosopher of the transactional table.
//
// It takes both of its forks in one atomic block, which waits while either
// is taken and holds nothing while it waits, and puts both back in another.
// So it never holds one fork while waiting for the other, and with two or
// more philosophers the table never deadlocks.
#ifndef PHILOSOPHERS_TX_PHILOSOPHER_H_
#define PHILOSOPHERS_TX_PHILOSOPHER_H_

#include <string>

#include "philosophers-tx/fork.h"

namespace Philosophers {

// The body of a philosopher's thread; never returns. `left` and `right` are
// each shared with one neighbour (with one philosopher they are one fork).
[[noreturn]] void philosopher(const std::string& name, Fork left, Fork right);

}  // namespace Philosophers

#endif  // PHILOSOPHERS_TX_PHILOSOPHER_H_

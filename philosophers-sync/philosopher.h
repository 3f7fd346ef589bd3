// A philosopher of the lock-guarded table.
//
// The pick-up of the two forks (left, a pause of up to 50 ms, right) runs
// under the table-wide pick-up lock, so no two philosophers pick up forks
// at the same time and the table never deadlocks with two or more
// philosophers. Eating and putting the forks back happen without the lock.
#ifndef PHILOSOPHERS_SYNC_PHILOSOPHER_H_
#define PHILOSOPHERS_SYNC_PHILOSOPHER_H_

#include <string>

#include "platform/cell.h"

namespace Philosophers {

// Runs `work` while holding `lock`: waits (first come, first served) while
// another philosopher holds it, and gives it back as soon as `work` ends.
template <class Work>
void sync(platform::Cell& lock, Work work) {
  lock.put();
  work();
  lock.take();
}

// The body of a philosopher's thread; never returns. `lock` is shared by
// the whole table, `left` and `right` each with one neighbour.
[[noreturn]] void philosopher(platform::Cell& lock, const std::string& name,
                              platform::Cell& left, platform::Cell& right);

}  // namespace Philosophers

#endif  // PHILOSOPHERS_SYNC_PHILOSOPHER_H_

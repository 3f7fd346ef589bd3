// Seating a table: what the three tables do alike once their forks lie
// on it.
//
// Philosopher i (0 <= i < n) is named "Philosopher #i" and gets fork i as
// its left and fork (i + 1) mod n as its right fork; with one philosopher
// both are the one fork. Threads are started in index order, each handle
// dropped at once. Main thread only.
#ifndef PHILOSOPHERS_SYNC_SEATING_H_
#define PHILOSOPHERS_SYNC_SEATING_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/thread.h"

namespace Philosophers {

// "Philosopher #" followed by `index` in decimal.
std::string displayName(std::int64_t index);

// How many forks a table of `count` philosophers has: none for a count of
// 0 or less.
std::size_t forkCount(std::int64_t count);

// Starts one thread per fork, running philosopher(name, left, right).
// `forks` must live until the process ends: the threads keep using them.
// Throws std::system_error when a thread cannot be started.
template <class Fork, class Philosopher>
void seatPhilosophers(std::vector<Fork>& forks, Philosopher philosopher) {
  const std::size_t n = forks.size();
  for (std::size_t i = 0; i < n; ++i) {
    Fork& left = forks[i];
    Fork& right = forks[(i + 1) % n];
    platform::startDetachedThread(
        [philosopher, name = displayName(static_cast<std::int64_t>(i)), &left,
         &right] { philosopher(name, left, right); });
  }
}

}  // namespace Philosophers

#endif  // PHILOSOPHERS_SYNC_SEATING_H_

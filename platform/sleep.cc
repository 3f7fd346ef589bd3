/*
 * Sleeps in nanosleep, which on a signal writes the unslept time back for the next round.
 */
#include "platform/sleep.h"

#include <time.h>

#include <cerrno>

namespace platform {

void sleepMicroseconds(std::int64_t microseconds) {
  if (microseconds <= 0) return;
  // 2'500'000 gives 2 s and 500'000'000 ns.
  timespec left{static_cast<time_t>(microseconds / 1'000'000),
                static_cast<long>(microseconds % 1'000'000) * 1000};
  while (::nanosleep(&left, &left) == -1 && errno == EINTR) {
  }
}

}  // namespace platform

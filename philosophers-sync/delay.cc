/*
 * Turns a bound in milliseconds into one random sleep; a negative bound returns before any draw.
 */
#include "philosophers-sync/delay.h"

#include "platform/random.h"
#include "platform/sleep.h"

namespace Philosophers {

void delay(std::int64_t bound) {
  if (bound < 0) return;
  std::int64_t milliseconds = platform::randomInRange(0, bound);
  platform::sleepMicroseconds(milliseconds * 1000);
}

}  // namespace Philosophers

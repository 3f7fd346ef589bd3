/*
 * Draws whole milliseconds, then scales them for the sleep: 250 becomes 250,000 microseconds.
 */
#include "philosophers-tx/delay.h"

#include "platform/random.h"
#include "platform/sleep.h"

namespace Philosophers {

void delay() {
  std::int64_t milliseconds = platform::randomInRange(0, 1000);
  platform::sleepMicroseconds(milliseconds * 1000);
}

}  // namespace Philosophers

// Sleep: suspends the calling thread for a number of microseconds.
//
// Only the calling thread is suspended; a signal does not cut the sleep
// short. Any thread. Zero or a negative number returns at once.
#ifndef PLATFORM_SLEEP_H_
#define PLATFORM_SLEEP_H_

#include <cstdint>

namespace platform {

void sleepMicroseconds(std::int64_t microseconds);

}  // namespace platform

#endif  // PLATFORM_SLEEP_H_

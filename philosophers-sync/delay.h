// The bounded random pause of the lock-guarded and the unguarded table.
//
// delay() suspends the calling thread for a whole number of milliseconds
// drawn uniformly from 0 to `bound`, both included, anew at every call,
// from the process's one random generator. Any thread, any number at once;
// it never fails, and a caller keeps whatever it holds for the whole pause.
#ifndef PHILOSOPHERS_SYNC_DELAY_H_
#define PHILOSOPHERS_SYNC_DELAY_H_

#include <cstdint>

namespace Philosophers {

// Milliseconds: the bound of the thinking pause and of the eating pause.
inline constexpr std::int64_t eatThink = 100;

// A negative bound pauses for no time.
void delay(std::int64_t bound);

}  // namespace Philosophers

#endif  // PHILOSOPHERS_SYNC_DELAY_H_

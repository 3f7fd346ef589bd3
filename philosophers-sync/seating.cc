/*
 * Supplies seat names and the fork total; a count of -3 gives 0 instead of a huge unsigned size.
 */
#include "philosophers-sync/seating.h"

namespace Philosophers {

std::string displayName(std::int64_t index) {
  return "Philosopher #" + std::to_string(index);
}

std::size_t forkCount(std::int64_t count) {
  return count > 0 ? static_cast<std::size_t>(count) : 0;
}

}  // namespace Philosophers

/*
 * Appends cores to one process-wide list under its mutex, reserving room first so that a failed
 * allocation leaves the list unchanged.
 */
#include "stm/internal/lasting.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/mutex.h"
#include "platform/thread_annotations.h"

namespace stm::internal {
namespace {

// Never destroyed: threads may still use the variables during exit.
struct Lasting {
  platform::Mutex mu;
  std::vector<TVarCore*> cores GUARDED_BY(mu);
};

Lasting& lasting() {
  static Lasting* kept = new Lasting;
  return *kept;
}

}  // namespace

void keepForever(std::span<TVarCore* const> cores) {
  Lasting& kept = lasting();
  platform::MutexLock hold(kept.mu);
  std::size_t needed = kept.cores.size() + cores.size();
  if (needed > kept.cores.capacity()) {
    // Doubling keeps one-core calls from reallocating each time: a full list of 8 asks for 16, not
    // 9.
    kept.cores.reserve(
        std::max(needed, 2 * kept.cores.capacity()));  // may throw
  }
  kept.cores.insert(kept.cores.end(), cores.begin(), cores.end());
}

}  // namespace stm::internal

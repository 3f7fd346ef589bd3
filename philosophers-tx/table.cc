// The transactional table: n forks, each made by its own atomic block before
// anyone sits down, n philosophers, and the main thread waiting for the line
// that ends the run.
#include <vector>

#include "philosophers-sync/seating.h"
#include "philosophers-sync/startup.h"
#include "philosophers-tx/fork.h"
#include "philosophers-tx/philosopher.h"
#include "platform/standard_input.h"

namespace Philosophers {

void run(std::int64_t count) {
  // Never freed: the philosophers keep their forks until the process ends,
  // after run() has returned.
  auto& forks = *new std::vector<Fork>;
  const std::size_t n = forkCount(count);
  forks.reserve(n);
  for (std::size_t i = 0; i < n; ++i) forks.push_back(newFork());
  seatPhilosophers(forks, [](const std::string& name, Fork left, Fork right) {
    philosopher(name, left, right);
  });
  platform::readLine();
}

}  // namespace Philosophers

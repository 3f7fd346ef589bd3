// The lock-guarded table: one pick-up lock, n forks, n philosophers, and
// the main thread waiting for the line that ends the run.
#include <vector>

#include "philosophers-sync/philosopher.h"
#include "philosophers-sync/seating.h"
#include "philosophers-sync/startup.h"
#include "platform/cell.h"
#include "platform/standard_input.h"

namespace Philosophers {

void run(std::int64_t count) {
  // Never freed: the philosophers go on using the lock and the forks until
  // the process ends, after run() has returned.
  auto& lock = *new platform::Cell;
  auto& forks = *new std::vector<platform::Cell>(forkCount(count));
  seatPhilosophers(forks, [&lock](const std::string& name, platform::Cell& left,
                                  platform::Cell& right) {
    philosopher(lock, name, left, right);
  });
  platform::readLine();
}

}  // namespace Philosophers

// The unguarded table: n forks, n philosophers, and the main thread waiting
// for the line that ends the run, whatever the philosophers are doing.
#include <vector>

#include "philosophers-plain/philosopher.h"
#include "philosophers-sync/seating.h"
#include "philosophers-sync/startup.h"
#include "platform/cell.h"
#include "platform/standard_input.h"

namespace Philosophers {

void run(std::int64_t count) {
  // Never freed: the philosophers go on using the forks until the process
  // ends, after run() has returned.
  auto& forks = *new std::vector<platform::Cell>(forkCount(count));
  seatPhilosophers(
      forks, [](const std::string& name, platform::Cell& left,
                platform::Cell& right) { philosopher(name, left, right); });
  platform::readLine();
}

}  // namespace Philosophers

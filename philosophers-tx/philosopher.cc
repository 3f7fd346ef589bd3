/*
 * Binds one philosopher's name and two forks to the shared endless cycle, passing the pause and
 * fork moves as callables.
 */
#include "philosophers-tx/philosopher.h"

#include "philosophers-sync/cycle.h"
#include "philosophers-tx/delay.h"

namespace Philosophers {

void philosopher(const std::string& name, Fork left, Fork right) {
  cycleForEver(
      StatusLines(name, " is done eating. Going back to thinking."),
      [] { delay(); }, [&] { pickUp(left, right); },
      [&] { putBack(left, right); });
}

}  // namespace Philosophers

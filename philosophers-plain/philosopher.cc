/*
 * Runs the shared cycle on two fork cells; the cycle pauses through a single callable, so thinking
 * and eating both draw from 0 to eatThink.
 */
#include "philosophers-plain/philosopher.h"

#include "philosophers-sync/cell_forks.h"
#include "philosophers-sync/cycle.h"
#include "philosophers-sync/delay.h"

namespace Philosophers {

void philosopher(const std::string& name, platform::Cell& left,
                 platform::Cell& right) {
  cycleForEver(
      StatusLines(name, " finished eating, goes back to thinking."),
      [] { delay(eatThink); }, [&] { pickUpLeftThenRight(left, right); },
      [&] { putBackLeftThenRight(left, right); });
}

}  // namespace Philosophers

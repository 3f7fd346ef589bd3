#include "philosophers-tx/philosopher.h"

#include "philosophers-sync/cycle.h"
#include "philosophers-tx/delay.h"
#include "platform/atomically.h"

namespace Philosophers {

void philosopher(const std::string& name, Fork left, Fork right) {
  cycleForEver(
      StatusLines(name, " is done eating. Going back to thinking."),
      [] { delay(); },
      [&] {
        platform::atomically([&](platform::Tx& tx) {
          takeFork(tx, left);
          takeFork(tx, right);
        });
      },
      [&] {
        platform::atomically([&](platform::Tx& tx) {
          releaseFork(tx, left);
          releaseFork(tx, right);
        });
      });
}

}  // namespace Philosophers

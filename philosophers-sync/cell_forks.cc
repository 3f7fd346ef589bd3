#include "philosophers-sync/cell_forks.h"

#include "philosophers-sync/delay.h"

namespace Philosophers {

void pickUpLeftThenRight(platform::Cell& left, platform::Cell& right) {
  left.put();
  delay(50);  // a bound of its own, not eatThink
  right.put();
}

void putBackLeftThenRight(platform::Cell& left, platform::Cell& right) {
  left.take();
  right.take();
}

}  // namespace Philosophers

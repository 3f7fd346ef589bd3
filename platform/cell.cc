#include "platform/cell.h"

#include <optional>

namespace platform {

void Cell::put() { change(/*fill=*/true); }

void Cell::take() { change(/*fill=*/false); }

std::size_t Cell::TEST_waiting() {
  MutexLock hold(mu_);
  return putters_.size() + takers_.size();
}

// put() and take() mirror each other: one waits while the slot is already
// in the state it would bring about, and hands off directly to the longest
// waiter of the other kind when there is one. The waiter is only made when
// the caller must wait: a thread that is never kept waiting never needs a
// Parker (so a thread that merely takes a free lock allocates nothing).
void Cell::change(bool fill) {
  std::optional<Waiter> self;
  Waiter* served = nullptr;
  {
    MutexLock hold(mu_);
    WaitQueue& sameKind = fill ? putters_ : takers_;
    WaitQueue& otherKind = fill ? takers_ : putters_;
    if (full_ == fill) {
      sameKind.push(self.emplace());
    } else if ((served = otherKind.pop()) == nullptr) {
      full_ = fill;
      return;
    }
    // With a waiter of the other kind, the slot's state stays as it is:
    // our token (or our emptying) passes straight to that waiter.
  }
  if (served != nullptr) {
    served->grant();
  } else {
    self->await();  // whoever changes the slot next hands it over to us
  }
}

}  // namespace platform

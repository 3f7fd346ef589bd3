// The shape of every philosopher's life: think, get hungry, pick up both
// forks, eat, say so, put them back, and again, for ever.
//
// The tables differ only in how the forks are picked up and put back and in
// how long a pause lasts, which they pass in. Runs on the philosopher's own
// thread and never returns; a failed write of a status line ends it. A
// philosopher that ends while it holds its forks puts them back first, so
// that its neighbours, and in the lock-guarded table everyone waiting for
// the pick-up lock behind them, can still eat.
#ifndef PHILOSOPHERS_SYNC_CYCLE_H_
#define PHILOSOPHERS_SYNC_CYCLE_H_

#include <string>
#include <string_view>

#include "platform/standard_output.h"

namespace Philosophers {

// A philosopher's four status lines, composed once and reused every cycle.
struct StatusLines {
  StatusLines(std::string_view name, std::string_view closingSuffix)
      : thinking(std::string(name) + " is thinking."),
        hungry(std::string(name) + " is hungry."),
        eating(std::string(name) + " is eating."),
        closing(std::string(name) + std::string(closingSuffix)) {}

  std::string thinking;
  std::string hungry;
  std::string eating;
  std::string closing;
};

// The eating and closing lines are written while both forks are held; a
// write that fails there puts them back before the failure ends the
// philosopher.
template <class Pause, class PickUp, class PutBack>
[[noreturn]] void cycleForEver(const StatusLines& lines, Pause pause,
                               PickUp pickUp, PutBack putBack) {
  for (;;) {
    platform::writeLine(lines.thinking);
    pause();
    platform::writeLine(lines.hungry);
    pickUp();
    try {
      platform::writeLine(lines.eating);
      pause();
      platform::writeLine(lines.closing);
    } catch (...) {
      putBack();
      throw;
    }
    putBack();
  }
}

}  // namespace Philosophers

#endif  // PHILOSOPHERS_SYNC_CYCLE_H_

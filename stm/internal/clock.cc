#include "stm/internal/clock.h"

#include "platform/process.h"
#include "stm/internal/tvar_core.h"
#include "stm/internal/wait.h"

namespace stm::internal {

static_assert(kLastVersion == TVarCore::versionOf(~std::uint64_t{0}),
              "the clock ends where a core's version field does");

// Threads that commit at the same moment may each come here; every one of
// them ends the process before it stores anything under its version.
void clockRanOut() {
  platform::endProcessWithFailure(
      "the version clock of the transactional variables has run out "
      "(2^62 commits); the process cannot go on");
}

void TEST_setClock(std::uint64_t value) {
  txClock.value.store(value, std::memory_order_seq_cst);
}

namespace {

// Its version counts finished lone runs; threads wait on it for the next.
TVarCore& gate() {
  static TVarCore* core = new TVarCore(0);  // lives as long as the process
  return *core;
}

// Waits for the lone run that was under way when the gate showed `seen` to
// end (or returns at once if it already has).
void waitForGate(std::uint64_t seen) {
  TxWatch watch = watchVersion(gate(), TVarCore::versionOf(seen));
  waitForChange({&watch, 1});
}

}  // namespace

// The gate is read before the flag: if the flag then shows a lone run, the
// end of that run moves the gate past what was read, so the wait cannot
// miss it.
void waitOutLoneRun() {
  while (txLoneRun.set.load(std::memory_order_acquire)) {
    std::uint64_t seen = gate().word();
    if (!txLoneRun.set.load(std::memory_order_seq_cst)) return;
    waitForGate(seen);
  }
}

// The clock is read after the flag is set, both sequentially consistent,
// as a commit takes its version before it reads the flag: a commit whose
// version is newer than the value read here finds the flag set.
std::uint64_t enterAlone() {
  for (;;) {
    std::uint64_t seen = gate().word();
    if (!txLoneRun.set.exchange(true, std::memory_order_seq_cst)) {
      return txClock.value.load(std::memory_order_seq_cst);
    }
    waitForGate(seen);
  }
}

void leaveAlone() {
  txLoneRun.set.store(false, std::memory_order_seq_cst);
  gate().advance();
}

}  // namespace stm::internal

#include "platform/tx_clock.h"

#include <atomic>

#include "platform/tvar_core.h"
#include "platform/tx_wait.h"

namespace platform::detail {
namespace {

// Each on a cache line of its own: the clock is written by every commit,
// the flag only at the start and end of lone runs, so reading the flag
// stays cheap.
alignas(64) std::atomic<std::uint64_t> clock{0};
alignas(64) std::atomic<bool> loneRun{false};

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

std::uint64_t clockNow() { return clock.load(std::memory_order_acquire); }

// The gate is read before the flag: if the flag then shows a lone run, the
// end of that run moves the gate past what was read, so the wait cannot
// miss it.
void awaitNoLoneRun(bool callerRunsAlone) {
  if (callerRunsAlone) return;
  while (loneRun.load(std::memory_order_acquire)) {
    std::uint64_t seen = gate().word();
    if (!loneRun.load(std::memory_order_seq_cst)) return;
    waitForGate(seen);
  }
}

std::uint64_t commitVersion(bool callerRunsAlone) {
  std::uint64_t version = clock.fetch_add(1, std::memory_order_seq_cst) + 1;
  if (!callerRunsAlone && loneRun.load(std::memory_order_seq_cst)) return 0;
  return version;
}

void enterAlone() {
  for (;;) {
    std::uint64_t seen = gate().word();
    if (!loneRun.exchange(true, std::memory_order_seq_cst)) return;
    waitForGate(seen);
  }
}

void leaveAlone() {
  loneRun.store(false, std::memory_order_seq_cst);
  gate().advance();
}

}  // namespace platform::detail

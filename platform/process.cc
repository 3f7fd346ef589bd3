#include "platform/process.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <exception>
#include <vector>

#include "platform/failure_report.h"
#include "platform/interrupt.h"
#include "platform/parker.h"
#include "platform/standard_input.h"
#include "platform/standard_output.h"

namespace platform {
namespace {

std::vector<std::string_view>& argumentList() {
  static auto* list = new std::vector<std::string_view>;
  return *list;
}

// Both ways out flush first and say so when the flush is refused: the
// lines it held are lost with it, and a run that loses its last lines has
// not succeeded. (A line refused earlier was reported by its writer, whose
// thread ended; the run went on without it.)
bool flushedWell() {
  int error = flushOutputAtExit();
  if (error != 0) reportSystemFailure("standard output", error);
  return error == 0;
}

[[noreturn]] void endWithSuccess() { ::_exit(flushedWell() ? 0 : 1); }

// A write that cannot be made is a failure of that write, reported by the
// thread that made it, not a death by signal: the reader of a pipe has
// gone, or a file has reached the size limit (ulimit -f).
void failWritesInsteadOfDying() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

// Every thread that blocks (a parker, a mutex) waits on a futex in the
// process's private futex table. The kernel sizes that table by the number
// of processors, not of threads (64 slots for 15 processors), so with
// 10,000 sleeping philosophers each wake-up walks a chain of some 150
// waiters, and the exit grows just as dear. The table is made large enough for
// tens of thousands of threads before the first one starts, when that costs no
// more than the allocation (half a megabyte of kernel memory): resizing it
// later, with threads running, waits for the kernel to retire the old table,
// tens of milliseconds each time. Kernels before Linux 6.16 lack the call and
// keep their shared table; the failure is of no consequence.
#ifndef PR_FUTEX_HASH
#define PR_FUTEX_HASH 78
#define PR_FUTEX_HASH_SET_SLOTS 1
#endif
constexpr unsigned long kFutexSlots = 8192;

void enlargeFutexTable() {
  ::prctl(PR_FUTEX_HASH, PR_FUTEX_HASH_SET_SLOTS, kFutexSlots, 0, 0);
}

}  // namespace

std::span<const std::string_view> arguments() { return argumentList(); }

void endProcessWithFailure(std::string_view message) noexcept {
  (void)flushedWell();
  reportFailure(message);
  ::_exit(1);
}

void runProcess(int argc, char** argv, std::string_view ownName,
                void (*body)()) {
  noteWhetherInputIsOpen();
  enlargeFutexTable();
  setProgramName(argc > 0 ? argv[0] : nullptr, ownName);
  try {
    // Taken now, while memory may still be there: the way out may have to
    // wait for another thread's write, and must need no memory then.
    (void)Parker::current();
    for (int i = 1; i < argc; ++i) argumentList().emplace_back(argv[i]);
    failWritesInsteadOfDying();
    flushOutputOnInterrupt();
    body();
  } catch (...) {
    endProcessWithFailure(describeFailure(std::current_exception()));
  }
  endWithSuccess();
}

}  // namespace platform

#include "platform/interrupt.h"

#include <pthread.h>
#include <signal.h>

#include "platform/standard_output.h"
#include "platform/thread.h"

namespace platform {
namespace {

sigset_t interruptOnly() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  return set;
}

bool interruptIgnored() {
  struct sigaction current {};
  ::sigaction(SIGINT, nullptr, &current);
  return current.sa_handler == SIG_IGN;
}

// From here on SIGINT ends the process the moment it reaches this thread,
// the only one that does not block it; one that came since the first is
// pending and does so at once.
void dieOnTheNextInterrupt() {
  const sigset_t set = interruptOnly();
  ::signal(SIGINT, SIG_DFL);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

[[noreturn]] void flushThenDie() {
  const sigset_t set = interruptOnly();
  int signal = 0;
  while (::sigwait(&set, &signal) != 0) {
  }
  dieOnTheNextInterrupt();
  // Its failure has nowhere to go: the process ends by SIGINT either way.
  (void)flushOutputAtExit();
  ::raise(SIGINT);
  // SIGINT with its default action ends the process before raise returns.
  for (;;) ::pause();
}

}  // namespace

void flushOutputOnInterrupt() noexcept {
  if (interruptIgnored()) return;
  const sigset_t set = interruptOnly();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
  try {
    startDetachedThread(flushThenDie);
  } catch (...) {
    // No thread, no flush: better than no run (ulimit -u, say).
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  }
}

}  // namespace platform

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

[[noreturn]] void flushThenDie() {
  const sigset_t set = interruptOnly();
  int signal = 0;
  while (::sigwait(&set, &signal) != 0) {
  }
  // Its failure has nowhere to go: the process ends by SIGINT either way.
  (void)flushOutputAtExit();
  ::signal(SIGINT, SIG_DFL);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(SIGINT);
  // SIGINT with its default action ends the process before raise returns.
  for (;;) ::pause();
}

}  // namespace

void flushOutputOnInterrupt() {
  if (interruptIgnored()) return;
  const sigset_t set = interruptOnly();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
  startDetachedThread(flushThenDie);
}

}  // namespace platform

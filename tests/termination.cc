/*
 * Turns a raw waitpid() status into a Termination, and writes one out in words for assertion
 * messages.
 */
#include "tests/termination.h"

#include <sys/wait.h>

#include <cstring>

namespace tests {

Termination Termination::fromWaitStatus(int waitStatus) {
  // The signal must be tested for first, since WEXITSTATUS means something only for a child that
  // exited.
  if (WIFSIGNALED(waitStatus)) return killedBy(WTERMSIG(waitStatus));
  return exited(WEXITSTATUS(waitStatus));
}

std::ostream& operator<<(std::ostream& out, const Termination& end) {
  switch (end.kind_) {
    case Termination::Kind::kStillRunning:
      return out << "still running";
    case Termination::Kind::kExited:
      return out << "exited with status " << end.value_;
    case Termination::Kind::kKilled:
      return out << "killed by signal " << end.value_ << " ("
                 << strsignal(end.value_) << ")";
  }
  return out;
}

}  // namespace tests

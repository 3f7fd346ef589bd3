// Termination: how a child process ended, or that it has not ended yet.
//
// A small value type for comparing in test assertions: a test expects
// Termination::exited(0) or Termination::killedBy(SIGINT), and a failed
// expectation prints what happened instead, in words.
//
// Threads and lifetime: a plain value; copy it freely.
#ifndef TESTS_TERMINATION_H_
#define TESTS_TERMINATION_H_

#include <ostream>

namespace tests {

class Termination {
 public:
  // The child had not ended when the caller stopped waiting.
  static Termination stillRunning() {
    return Termination(Kind::kStillRunning, 0);
  }
  // The child called exit (or returned from main) with this status.
  static Termination exited(int status) {
    return Termination(Kind::kExited, status);
  }
  // The child was ended by this signal.
  static Termination killedBy(int signal) {
    return Termination(Kind::kKilled, signal);
  }
  // Decodes a status as waitpid() reports it for a child that has ended.
  static Termination fromWaitStatus(int waitStatus);

  bool hasEnded() const { return kind_ != Kind::kStillRunning; }

  bool operator==(const Termination&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Termination& end);

 private:
  enum class Kind { kStillRunning, kExited, kKilled };
  Termination(Kind kind, int value) : kind_(kind), value_(value) {}

  Kind kind_;
  int value_;  // the exit status or the signal number
};

}  // namespace tests

#endif  // TESTS_TERMINATION_H_

// ProgramRun: starts a program as a child process and drives it from
// outside, as a user at a terminal or a script at the end of a pipe would.
//
// The child's standard input is a pipe that the test writes to, and its
// standard error a pipe that the test reads. Its standard output is, by
// choice, either
//   - a pseudo-terminal in raw mode: the child sees a terminal (and so
//     line-buffers), every line arrives as soon as it is written, and no
//     carriage return is added; or
//   - a plain pipe: the child sees no terminal (and so may block-buffer), and
//     its output may arrive only when it flushes or ends; jamOutput() can
//     turn it into a pipe whose reader has stopped reading; or
//   - a device or file that the test does not read: /dev/full, where every
//     write fails for want of space, or a file of its own (unlinked), for
//     a limit of a file's size. The test sees no standard output then.
//
// Limits: the child can be started under limits of the system (setrlimit),
// through the small launcher tests/limited_start.cc, which sets them and
// then becomes the program.
//
// Signals: the child starts with every signal at its default disposition
// and none blocked, whatever the test process does with them. The test
// process itself ignores SIGPIPE from the first ProgramRun on, so that a
// child that stops reading its input fails a write instead of ending the
// test.
//
// Blocking: every wait takes a deadline and blocks in the kernel until
// something arrives on the child's output, the child ends, or the deadline
// passes; nothing spins or sleeps. Whatever a call waits for, it keeps
// reading both of the child's output streams into memory, so a child never
// stalls on a full pipe or terminal while the test waits for something
// else (unless the test jammed it). Only writeInput() can block without a
// deadline, and only while the child leaves a full input pipe unread.
//
// Failures of the operating system (a pipe that cannot be made, a program
// that cannot be started) throw std::system_error.
//
// Threads: a ProgramRun is used by one thread at a time; it is not
// synchronised.
//
// Lifetime: destroying a ProgramRun whose child has not been seen to end
// kills the child with SIGKILL and reaps it, so no child outlives a failed
// test. A ProgramRun can be neither copied nor moved.
#ifndef TESTS_PROGRAM_RUN_H_
#define TESTS_PROGRAM_RUN_H_

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/termination.h"

namespace tests {

using Clock = std::chrono::steady_clock;

// The moment `wait` from now: the deadline for a wait of that length.
inline Clock::time_point after(Clock::duration wait) {
  return Clock::now() + wait;
}

class ProgramRun {
 public:
  enum class Output { kTerminal, kPipe, kFullDevice, kFile };

  // A limit of the system set for the child, soft and hard alike, before
  // the program starts: RLIMIT_AS to leave it short of memory, say.
  struct Limit {
    int resource;
    rlim_t value;
  };

  struct Options {
    std::string path;                    // the program to start
    std::vector<std::string> arguments;  // without the program's own name
    Output output = Output::kTerminal;
    // What the child sees as its own name, argv[0]; the path when absent.
    std::optional<std::string> argumentZero;
    std::vector<Limit> limits = {};
  };

  // Starts the program. It runs from here on; nothing waits for it.
  explicit ProgramRun(Options options);
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  pid_t pid() const { return pid_; }

  // The next whole line of standard output, without its newline. Empty when
  // the deadline passes first, or when standard output ends (or was closed
  // with closeOutput()) before another newline; a cut-off last line then
  // stays in takeUnreadOutput().
  std::optional<std::string> readOutputLine(Clock::time_point deadline);
  // The same for standard error.
  std::optional<std::string> readErrorLine(Clock::time_point deadline);

  // Writes all of `bytes` to the child's standard input.
  // REQUIRES: closeInput() has not been called.
  void writeInput(std::string_view bytes);
  // Closes the child's standard input: it reads end of input after whatever
  // was written.
  void closeInput();

  // Closes the reading end of the child's standard output, as a reader that
  // goes away would; what the child writes from then on has no reader, and
  // what had not been read is dropped.
  void closeOutput();

  // Stops reading the child's standard output and fills the pipe to the
  // brim, as a reader that stays but has stopped reading would leave it:
  // from then on every write of the child's to it blocks. What had been
  // read stays for takeUnreadOutput(); the child's output has ended as far
  // as the waits are concerned. REQUIRES: Output::kPipe.
  void jamOutput();

  // Sends `signal` to the child. REQUIRES: the child has not been reaped,
  // that is waitForExit() has not yet reported an end.
  void sendSignal(int signal);

  // Waits until the child has ended and both of its output streams have
  // reached their end, and says how it ended; stillRunning() when the
  // deadline passes first. Once it has reported an end it reports the same
  // again at once.
  Termination waitForExit(Clock::time_point deadline);

  // Everything that arrived on standard output, or standard error, and that
  // no read...Line() has returned; takes it, so a second call returns only
  // what arrived since. Waits for nothing: after waitForExit() has reported
  // an end, that is all the child ever wrote there.
  std::string takeUnreadOutput();
  std::string takeUnreadError();

 private:
  struct Stream {
    int fd = -1;
    std::string unread;
    bool ended = false;  // no more will arrive: end of file, or closed
  };

  void spawn(const Options& options);
  void closeStream(Stream& stream);
  std::optional<std::string> readLine(Stream& stream,
                                      Clock::time_point deadline);
  // Pumps output and exit events until `done` holds or the deadline passes;
  // says whether `done` holds.
  bool pumpUntil(Clock::time_point deadline, const std::function<bool()>& done);
  // Blocks for one batch of events and handles it; false when the deadline
  // passed, or when nothing is left that could still happen.
  bool pumpOnce(Clock::time_point deadline);
  void drain(Stream& stream);
  void reap();

  pid_t pid_ = -1;
  int pidfd_ = -1;  // readable once the child has ended; closed once reaped
  int input_ = -1;
  Stream output_;
  Stream error_;
  std::optional<Termination> end_;  // set once the child has been reaped
};

}  // namespace tests

#endif  // TESTS_PROGRAM_RUN_H_

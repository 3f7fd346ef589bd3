// The life of the process around a program's own start-up.
//
// runProcess() is the whole of the C entry point. In this order it:
//   - notes whether standard input is open (standard_input.h), before
//     anything could open a file and be given its descriptor;
//   - makes the kernel's table of waiting threads large enough for tens of
//     thousands of them, where the kernel lets a process choose (Linux
//     6.16 and later), before any other thread exists;
//   - names the program for failure reports (failure_report.h);
//   - gives the main thread its parker (parker.h), so that the way out,
//     which may wait for another thread's write, needs no memory;
//   - keeps the command-line arguments for arguments();
//   - makes a write to a vanished reader, or one past the limit of a file's
//     size, fail as an error of that write instead of ending the process by
//     SIGPIPE or SIGXFSZ;
//   - arranges that an interrupt (SIGINT) first flushes standard output
//     and then ends the process the way SIGINT does (interrupt.h);
//   - runs `body` on the calling (main) thread;
//   - flushes standard output and ends the process at once. Status 0 when
//     `body` returned and the flush was taken; status 1 when a failure
//     escaped `body` or the flush was refused. Each of the two makes a
//     report: "<program>: standard output: <reason>" for the flush, first,
//     then the failure's own. The way out allocates nothing.
// The process ends without running destructors of static objects: other
// threads are still running and may be using them (and some, such as a
// condition variable with waiters, would never finish being destroyed).
#ifndef PLATFORM_PROCESS_H_
#define PLATFORM_PROCESS_H_

#include <span>
#include <string_view>

namespace platform {

[[noreturn]] void runProcess(int argc, char** argv, std::string_view ownName,
                             void (*body)());

// Ends the process the way a failure escaping `body` does: flushes
// standard output, reports `message` (failure_report.h) and exits with
// status 1, at once. For failures that leave no thread able to go on.
// Called from the main thread or a thread that startDetachedThread()
// started, it allocates nothing: such a thread has its parker already,
// for the flush's wait for another thread's write.
[[noreturn]] void endProcessWithFailure(std::string_view message) noexcept;

// The command-line arguments, without the program's name. Valid from the
// start of runProcess() until the process ends; any thread.
std::span<const std::string_view> arguments();

}  // namespace platform

#endif  // PLATFORM_PROCESS_H_

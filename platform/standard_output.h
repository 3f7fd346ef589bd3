// Standard output, written in whole lines.
//
// writeLine() adds a newline and writes the line as one unit: lines written
// by different threads never mix. Output is line-buffered when standard
// output is a terminal (decided at the first write) and block-buffered
// otherwise, so a pipe costs one write(2) per buffer, not per line.
//
// Threads: any thread. All writers share one process-wide lock. It is held
// while a line is copied into the buffer, and, when that line fills the
// buffer, also while the writer waits for the previous full buffer to have
// reached the kernel: that wait keeps the buffers in the order they were
// filled. The full buffer itself is handed to the kernel by the thread that
// filled it, outside the lock, while the others go on writing into a
// second buffer; so a writer waits for a write(2) only when the kernel is
// slower to take a buffer than the writers are to fill the next one, and
// while standard output does not move (a reader that does not read) every
// writer ends up waiting.
//
// Failures: when the kernel refuses the output (for example because the
// reader of a pipe has gone, or a file has reached its size limit; SIGPIPE
// and SIGXFSZ must be ignored, see process.h) the write throws
// std::system_error in the thread whose line filled the buffer, and the
// refused lines are dropped.
#ifndef PLATFORM_STANDARD_OUTPUT_H_
#define PLATFORM_STANDARD_OUTPUT_H_

#include <string_view>

namespace platform {

// Writes `line` followed by a newline as one unit.
void writeLine(std::string_view line);

// Hands everything buffered to the kernel, for the way out of the process:
// first waits for a buffer that another thread is still handing over, then
// writes what is left. Returns 0, or the errno value of the write that the
// kernel refused (whose lines are dropped). With nothing left to write it
// writes nothing and returns 0. Allocates nothing; blocks as long as
// standard output does not take what it is given.
[[nodiscard]] int flushOutputAtExit() noexcept;

}  // namespace platform

#endif  // PLATFORM_STANDARD_OUTPUT_H_

// Failure reports: one line "<program>: <message>" on standard error.
//
// The line goes out in one gathering write(2), so reports from several
// threads never mix, and making it allocates nothing: however little memory
// is left, a report is whole and carries its prefix. A report that cannot
// be written is dropped: there is nowhere left to say so. Blocks only while
// standard error is full.
//
// Threads: any thread; setProgramName() once at start-up, before any other
// thread exists.
#ifndef PLATFORM_FAILURE_REPORT_H_
#define PLATFORM_FAILURE_REPORT_H_

#include <exception>
#include <string_view>

namespace platform {

// The name reports carry: the last component of `invokedAs` (argv[0]) with
// its control bytes shown as \xHH (escaped_text.h), so that the name cannot
// split the line; `fallback` when that is missing or empty, or when no
// memory is left to keep it. `fallback` must outlive every report.
void setProgramName(const char* invokedAs, std::string_view fallback) noexcept;

// Writes "<program>: <message>" and a newline to standard error.
void reportFailure(std::string_view message) noexcept;

// The same for a system call that failed with `error` (an errno value):
// "<program>: <what>: <the system's text for the error>", worded as
// std::system_error words it.
void reportSystemFailure(std::string_view what, int error) noexcept;

// The message a report gives for a failure caught as `failure`; it lives
// as long as the failure is held. Allocates nothing.
std::string_view describeFailure(const std::exception_ptr& failure) noexcept;

}  // namespace platform

#endif  // PLATFORM_FAILURE_REPORT_H_

// Failure reports: one line "<program>: <message>" on standard error.
//
// The line goes out in one write(2), so reports from several threads never
// mix. A report that cannot be written is dropped: there is nowhere left to
// say so.
//
// Threads: any thread; setProgramName() once at start-up, before any other
// thread exists.
#ifndef PLATFORM_FAILURE_REPORT_H_
#define PLATFORM_FAILURE_REPORT_H_

#include <exception>
#include <string>
#include <string_view>

namespace platform {

// The name reports carry: the last component of `invokedAs` (argv[0]), or
// `fallback` when that is missing or empty.
void setProgramName(const char* invokedAs, std::string_view fallback);

// Writes "<program>: <message>" and a newline to standard error.
void reportFailure(std::string_view message) noexcept;

// The message a report gives for a failure caught as `failure`.
std::string describeFailure(const std::exception_ptr& failure);

}  // namespace platform

#endif  // PLATFORM_FAILURE_REPORT_H_

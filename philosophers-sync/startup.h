// The start-up that every program shares: the command line becomes the
// philosopher count, which goes to the program's own table.
//
// Each program links this unit and defines its own run(). main() runs once,
// on the main thread, inside platform::runProcess(), which turns a failure
// escaping it into a report and exit status 1.
#ifndef PHILOSOPHERS_SYNC_STARTUP_H_
#define PHILOSOPHERS_SYNC_STARTUP_H_

#include <cstdint>
#include <span>
#include <string_view>

namespace Philosophers {

// Reads the count from the command line and hands it, unchanged, to run().
// Returns once run() has returned.
void main();

// The program's table: lays the forks, starts the philosophers and returns
// once a line has been read from standard input. Defined by each program.
void run(std::int64_t count);

// The philosopher count named by `arguments` (the command line without the
// program's name): 5 when there is none, otherwise the first argument read
// as an integer; the others are never looked at. Throws
// platform::NumberFormatError when the first argument is no integer.
std::int64_t philosopherCount(std::span<const std::string_view> arguments);

}  // namespace Philosophers

#endif  // PHILOSOPHERS_SYNC_STARTUP_H_

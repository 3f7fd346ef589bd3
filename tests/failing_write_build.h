// The failing-write build of each program under test: the same program
// with a standard output that passes for a terminal and fails the first
// write holding a chosen text (test_support/failing_output_device.cc), so
// that a test can make a chosen line fail in the thread that writes it.
//
// The build is started with the program's own name as argv[0], so its
// messages name the program as the program's would.
//
// Threads: the caller's thread only. Starting one sets an environment
// variable of the test process for the moment of the start, so no other
// thread of the test may start programs at the same time.
#ifndef TESTS_FAILING_WRITE_BUILD_H_
#define TESTS_FAILING_WRITE_BUILD_H_

#include <string>
#include <string_view>
#include <vector>

#include "tests/program_run.h"
#include "tests/programs.h"

namespace tests {

// Where the failing-write build of `program` is.
const std::string& failingWriteBuildOf(const Program& program);

// Starts the failing-write build of `program` with `arguments`: the first
// write to its standard output whose data holds `failingText` (for example
// "Philosopher #2 is eating.") fails with EIO and writes nothing; every
// other write goes to `output` as the program's own would.
ProgramRun startFailingOn(
    const Program& program, std::string_view failingText,
    std::vector<std::string> arguments,
    ProgramRun::Output output = ProgramRun::Output::kPipe);

}  // namespace tests

#endif  // TESTS_FAILING_WRITE_BUILD_H_

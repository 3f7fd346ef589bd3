// End-to-end helpers: the waits and endings that the tests of every
// philosophers program share.
//
// The results are GoogleTest assertions, so a failure says what the
// program did instead.
//
// Blocking: each call blocks on the run's output or end until its deadline
// or window is over (see program_run.h); nothing spins or sleeps.
// Threads: the caller's thread only, like the ProgramRun it drives.
#ifndef TESTS_END_TO_END_HELPERS_H_
#define TESTS_END_TO_END_HELPERS_H_

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/program_run.h"
#include "tests/transcript.h"

namespace tests {

// The bound of every wait for something that must happen. A correct program
// needs a small part of it even under a sanitizer on a busy machine; only a
// broken one waits it out.
inline constexpr Clock::duration kPatience = std::chrono::seconds(30);

// The most processor time, in clock ticks, that a program standing still
// may be seen to use over a window: the accounting is by whole ticks, and
// a sanitizer's own housekeeping may be charged one now and then.
inline constexpr std::int64_t kStandingTicks = 2;

// A row of a table of cases: a command line and how many philosophers it
// seats.
struct Seating {
  std::string name;
  std::vector<std::string> arguments;
  std::int64_t philosophers;

  friend void PrintTo(const Seating& row, std::ostream* out) {
    *out << row.name;
  }
};

// Names each instance of a parameterised test after its row's `name`.
template <class Row>
std::string rowName(const testing::TestParamInfo<Row>& info) {
  return info.param.name;
}

// Ends a run that is expected to be healthy with a line on its input:
// checks that it exits with status 0, that what is left of its output keeps
// the rules of the same transcript, and that it complained of nothing.
void endWithALine(ProgramRun& run, Transcript& transcript);

// Watches `run` for `window`: it must write no line and use no more than
// kStandingTicks of processor time, as a program does whose threads all
// wait. Fails as well when its output ends before the window is over.
testing::AssertionResult standsStill(ProgramRun& run, Clock::duration window);

}  // namespace tests

#endif  // TESTS_END_TO_END_HELPERS_H_

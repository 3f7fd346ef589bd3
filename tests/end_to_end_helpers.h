// End-to-end helpers: the starts, waits and endings that the tests of every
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
#include <string_view>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "tests/live_table.h"
#include "tests/program_run.h"
#include "tests/programs.h"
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

// How long a test watches for something that must not happen, or lets a
// program run when nothing it does can be seen until it ends. Thrice the
// longest pause of a cycle of the programs that pause least: had such a
// program been going to write a line, it would have.
inline constexpr Clock::duration kQuietWindow = std::chrono::milliseconds(300);

// How long a program that must stand still is watched for processor time.
// Clock ticks are 10 ms on most machines, so this lets a spinning thread
// show up as many ticks where a waiting one shows none.
inline constexpr Clock::duration kStandingWindow = std::chrono::seconds(1);

// Enough meals for each philosopher to show that all of them eat again and
// again, few enough to keep a table of seventeen quick.
inline constexpr std::int64_t kMeals = 3;

// Starts `program` with `arguments`, under its own path as its name.
ProgramRun start(const Program& program, std::vector<std::string> arguments,
                 ProgramRun::Output output = ProgramRun::Output::kTerminal);

// A table of n of `program`'s philosophers, with `rule` added to the
// transcript's rules when given.
LiveTable tableOf(const Program& program, std::int64_t n,
                  LiveTable::Rule rule = nullptr);

// Done once every philosopher has eaten `meals` times.
LiveTable::Done everyoneAte(std::int64_t meals = kMeals);
// Done once the table has written `lines` lines in all.
LiveTable::Done linesWritten(std::int64_t lines);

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

// The cases that every program passes alike: each row, for each program.
template <class Row>
using ProgramCase = std::tuple<Program, Row>;

template <class Rows>
auto forEveryProgram(Rows rows) {
  return testing::Combine(testing::ValuesIn(allPrograms()), rows);
}

// Names such a case after the program and the row's `name`.
template <class Row>
std::string programCaseName(
    const testing::TestParamInfo<ProgramCase<Row>>& info) {
  return testNameOf(std::get<0>(info.param)) + "_" +
         std::get<1>(info.param).name;
}

// Names a case over the programs alone after the program.
std::string programName(const testing::TestParamInfo<Program>& info);

// Judges `text`, everything that a run wrote after what the transcript has
// seen, line by line. Fails on a broken rule, and on text that does not end
// in a newline: a program that writes whole lines leaves no part of one.
testing::AssertionResult judgeRemainingOutput(Transcript& transcript,
                                              std::string_view text);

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

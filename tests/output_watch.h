// Output watch: feeds what a running program writes on standard output into
// a Transcript, for the end-to-end tests of every philosophers program.
//
// The results are GoogleTest assertion results, so a test writes
// ASSERT_TRUE(watchUntilEveryoneAte(...)) and a failure says which rule
// broke on which line, or how far the table had got when time ran out.
//
// Blocking: watching blocks on the run's standard output until the
// deadline (see program_run.h); judging finished output waits for nothing.
// Threads: the caller's thread only, like the ProgramRun it reads.
#ifndef TESTS_OUTPUT_WATCH_H_
#define TESTS_OUTPUT_WATCH_H_

#include <cstdint>
#include <functional>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/program_run.h"
#include "tests/transcript.h"

namespace tests {

// Reads lines of `run`'s standard output into `transcript` until `done`
// holds for it. Fails on the first broken rule, when standard output ends,
// or when the deadline passes first. Reads no line once `done` holds.
testing::AssertionResult watchOutput(
    ProgramRun& run, Transcript& transcript,
    const std::function<bool(const Transcript&)>& done,
    Clock::time_point deadline);

// Watches until every philosopher has written at least `meals` eating
// lines: the table is alive and nobody starves.
testing::AssertionResult watchUntilEveryoneAte(ProgramRun& run,
                                               Transcript& transcript,
                                               std::int64_t meals,
                                               Clock::time_point deadline);

// Judges `text`, everything that a run wrote after what the transcript has
// seen, line by line. Fails on a broken rule, and on text that does not end
// in a newline: a program that writes whole lines leaves no part of one.
testing::AssertionResult judgeRemainingOutput(Transcript& transcript,
                                              std::string_view text);

}  // namespace tests

#endif  // TESTS_OUTPUT_WATCH_H_

// End-to-end tests that every philosophers program passes alike: the built
// programs, started as a user would start them, judged by what they write
// and how they end. Each case runs once for each program.
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "tests/end_to_end_helpers.h"
#include "tests/live_table.h"
#include "tests/program_run.h"
#include "tests/programs.h"
#include "tests/status_line.h"
#include "tests/transcript.h"

namespace tests {
namespace {

using namespace std::chrono_literals;
using Output = ProgramRun::Output;

// How long a program is given to finish starting, so that what the start
// costs is not charged to the wait that follows it. Nothing marks the end of
// the start-up from outside.
constexpr auto kStartUp = 300ms;

// Well over the longest stretch in which a table that still moves writes
// nothing: every pause is at most a second, and as long as anyone can go
// on, someone writes a line within a pause or two.
constexpr auto kStillness = 3s;

class EveryProgramTest : public testing::TestWithParam<Program> {};

INSTANTIATE_TEST_SUITE_P(Programs, EveryProgramTest,
                         testing::ValuesIn(allPrograms()), programName);

// --- A lone philosopher. --------------------------------------------------

TEST_P(EveryProgramTest, LonePhilosopherGetsHungryAndWaitsWithoutTheProcessor) {
  ProgramRun run = start(GetParam(), {"1"});
  LiveTable table = tableOf(GetParam(), 1);
  ASSERT_TRUE(table.watch(run, linesWritten(2), after(kPatience)));
  // Its left and right fork are one fork, so once it holds that fork it
  // waits for itself (or, taking both at once, for a change that never
  // comes): it writes nothing and spins on nothing. Had it got past, its
  // eating line would have followed within the pause between the forks.
  EXPECT_TRUE(standsStill(run, kStandingWindow));
  endWithALine(run, table.transcript());
}

// --- Philosophers who share no fork. --------------------------------------

// With seven at the table, two who share no fork both get theirs within a
// few cycles; neighbours doing so would break the transcript's rules first.
// Neither the pick-up lock nor a transaction may hold a whole table to one
// meal at a time. The unguarded table may stand still before two have
// eaten at once (about one table in a hundred): such a table shows
// nothing either way, so another is laid.
TEST_P(EveryProgramTest, PhilosophersWhoShareNoForkEatAtTheSameTime) {
  constexpr int kTables = 3;
  for (int laid = 0; laid < kTables; ++laid) {
    ProgramRun run = start(GetParam(), {"7"});
    LiveTable table = tableOf(GetParam(), 7);
    ASSERT_TRUE(table.watch(
        run,
        [](const LiveTable& t) { return t.countDoing(Activity::kEating) >= 2; },
        after(kPatience), kStillness));
    ASSERT_TRUE(!table.stoodStill() || GetParam().canStandStill)
        << "the table stood still";
    endWithALine(run, table.transcript());
    if (!table.stoodStill()) return;
  }
  FAIL() << "all " << kTables << " tables stood still first";
}

// --- Nobody at the table. ------------------------------------------------

struct EmptyTable {
  std::string name;
  std::string argument;

  friend void PrintTo(const EmptyTable& row, std::ostream* out) {
    *out << row.name;
  }
};

class EmptyTableTest : public testing::TestWithParam<ProgramCase<EmptyTable>> {
};

TEST_P(EmptyTableTest, WritesNothingWaitsForTheLineAndEndsOnIt) {
  const auto& [program, row] = GetParam();
  ProgramRun run = start(program, {row.argument});
  EXPECT_EQ(run.readOutputLine(after(kStartUp)), std::nullopt);
  EXPECT_TRUE(standsStill(run, kStandingWindow));
  LiveTable table = tableOf(program, 0);  // accepts no line
  endWithALine(run, table.transcript());
}

INSTANTIATE_TEST_SUITE_P(
    Counts, EmptyTableTest,
    forEveryProgram(testing::Values(EmptyTable{"Zero", "0"},
                                    EmptyTable{"MostNegative",
                                               "-9223372036854775808"})),
    programCaseName<EmptyTable>);

// --- Endings that must not lose the lines written. -----------------------

TEST_P(EveryProgramTest, EndOfInputBeforeAnyCharacterKeepsTheLinesWritten) {
  ProgramRun run = start(GetParam(), {}, Output::kPipe);
  // Through a pipe the lines stay in the program's buffer, so there is no
  // event to wait for: let the philosophers write a few first. Each writes
  // its thinking line as soon as its thread starts.
  EXPECT_EQ(run.waitForExit(after(kQuietWindow)), Termination::stillRunning());
  run.closeInput();
  EXPECT_EQ(run.waitForExit(after(kPatience)), Termination::exited(1));
  EXPECT_EQ(run.takeUnreadError(),
            std::string(GetParam().name) +
                ": standard input: end of input reached\n");
  Transcript transcript({5, GetParam().closingSuffix});
  EXPECT_TRUE(judgeRemainingOutput(transcript, run.takeUnreadOutput()));
  // Less than a buffer's worth was written: an unflushed end leaves none.
  EXPECT_GT(transcript.lines(), 0) << "the buffered lines were lost";
}

TEST_P(EveryProgramTest, InterruptFlushesTheLinesAndEndsByTheSignal) {
  ProgramRun run = start(GetParam(), {}, Output::kPipe);
  // As above: buffered lines are invisible until the program ends.
  EXPECT_EQ(run.waitForExit(after(kQuietWindow)), Termination::stillRunning());
  run.sendSignal(SIGINT);
  EXPECT_EQ(run.waitForExit(after(kPatience)), Termination::killedBy(SIGINT));
  Transcript transcript({5, GetParam().closingSuffix});
  EXPECT_TRUE(judgeRemainingOutput(transcript, run.takeUnreadOutput()));
  // Less than a buffer's worth was written: an unflushed end leaves none.
  EXPECT_GT(transcript.lines(), 0) << "the buffered lines were lost";
  EXPECT_EQ(run.takeUnreadError(), "");
}

}  // namespace
}  // namespace tests

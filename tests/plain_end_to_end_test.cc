// End-to-end tests of philosophers-plain: the built program, started as a
// user would start it, judged by what it writes, how it ends, and how much
// processor time it uses while its table stands still.
//
// It shares its start-up with philosophers-sync, whose tests cover the
// reading of the count and of the line; these cover what taking the forks
// without a lock changes. Every philosopher takes its left fork, pauses, and
// waits for its right one, so the table can come to stand still with
// everyone holding one fork. That is this program's design, not a fault:
// the tests accept it wherever it can happen, and check that such a table
// waits without using the processor and still ends on the line.
#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/end_to_end_helpers.h"
#include "tests/live_table.h"
#include "tests/program_run.h"
#include "tests/status_line.h"
#include "tests/transcript.h"

namespace tests {
namespace {

using namespace std::chrono_literals;

const std::string kProgram = PHILOSOPHERS_PLAIN_PATH;

// Well over the longest stretch in which a table that still moves can write
// nothing: every pause is at most 100 ms, and as long as anyone can go on,
// someone writes a line within a pause or two.
constexpr auto kStillness = 1s;

// How long a table that stands still is watched for processor time. Clock
// ticks are 10 ms on most machines, so this lets a spinning thread show up
// as many ticks where a waiting one shows none.
constexpr auto kStandingWindow = 1s;

// How long a program is given to finish starting, so that what the start
// costs is not charged to the wait that follows it. Nothing marks the end of
// the start-up from outside.
constexpr auto kStartUp = 300ms;

// Enough meals for each philosopher to show that all of them eat again and
// again, few enough to keep the runs short.
constexpr std::int64_t kMeals = 3;

LiveTable tableOf(std::int64_t n) {
  return LiveTable({n, kFinishedEatingSuffix});
}

ProgramRun start(std::vector<std::string> arguments) {
  return ProgramRun({kProgram, std::move(arguments),
                     ProgramRun::Output::kTerminal, std::nullopt});
}

bool everyoneAte(const LiveTable& table) {
  return table.transcript().fewestMeals() >= kMeals;
}

bool neverDone(const LiveTable&) { return false; }

// --- A table that moves: the rules hold, and a standstill is allowed. -----

class MovingTableTest : public testing::TestWithParam<Seating> {};

// Every line is judged as it arrives: each philosopher keeps its cycle and
// neighbours never eat together. The table may come to stand still before
// everyone has eaten enough; then everyone must be hungry, since a
// philosopher who holds both forks always goes on, and one who waits for a
// fork waits for a neighbour who waits in turn, all the way round.
TEST_P(MovingTableTest, KeepsTheRulesUntilEveryoneAteOrTheTableStoodStill) {
  ProgramRun run = start(GetParam().arguments);
  LiveTable table = tableOf(GetParam().philosophers);
  ASSERT_TRUE(table.watch(run, everyoneAte, after(kPatience), kStillness));
  if (table.stoodStill()) {
    EXPECT_TRUE(table.everyoneIs(Activity::kHungry))
        << "the table stood still with someone not waiting for a fork";
  }
  endWithALine(run, table.transcript());
}

// With seven or more a full standstill within a few meals is rare, so these
// usually show everyone eating again and again; neither outcome is taken
// for granted.
INSTANTIATE_TEST_SUITE_P(
    Counts, MovingTableTest,
    testing::Values(Seating{"NoArgumentSeatsFive", {}, 5},
                    Seating{"Seven", {"7"}, 7},
                    Seating{"ElevenWithTwoDigitNames", {"11"}, 11}),
    rowName<Seating>);

// --- A table that stands still. ------------------------------------------

// Two philosophers stall within a few cycles: each takes its left fork,
// pauses, and then waits for the other's, which is its own right fork.
TEST(PlainProgramTest, TwoStandStillWithoutUsingTheProcessorAndTheLineEndsIt) {
  ProgramRun run = start({"2"});
  LiveTable table = tableOf(2);
  // Succeeds only once no line has come for kStillness.
  ASSERT_TRUE(table.watch(run, neverDone, after(kPatience), kStillness));
  EXPECT_TRUE(table.everyoneIs(Activity::kHungry))
      << "the table stood still with someone not waiting for a fork";
  EXPECT_TRUE(standsStill(run, kStandingWindow));
  endWithALine(run, table.transcript());
}

TEST(PlainProgramTest, LonePhilosopherThinksGetsHungryAndWaitsForEver) {
  ProgramRun run = start({"1"});
  LiveTable table = tableOf(1);
  ASSERT_TRUE(table.watch(
      run, [](const LiveTable& t) { return t.transcript().lines() == 2; },
      after(kPatience)));
  // Its one fork is both its left and its right, so after taking it, it
  // waits for itself. Had it got past, its eating line would follow within
  // the 50 ms pause between the forks.
  EXPECT_TRUE(standsStill(run, kStandingWindow));
  endWithALine(run, table.transcript());
}

// --- Nobody at the table. ------------------------------------------------

struct EmptyTable {
  std::string name;
  std::string argument;

  friend void PrintTo(const EmptyTable& row, std::ostream* out) {
    *out << row.name;
  }
};

class EmptyTableTest : public testing::TestWithParam<EmptyTable> {};

TEST_P(EmptyTableTest, WritesNothingWaitsForTheLineAndEndsOnIt) {
  ProgramRun run = start({GetParam().argument});
  EXPECT_EQ(run.readOutputLine(after(kStartUp)), std::nullopt);
  EXPECT_TRUE(standsStill(run, kStandingWindow));
  Transcript transcript({0, kFinishedEatingSuffix});  // accepts no line
  endWithALine(run, transcript);
}

INSTANTIATE_TEST_SUITE_P(Counts, EmptyTableTest,
                         testing::Values(EmptyTable{"Zero", "0"},
                                         EmptyTable{"MostNegative",
                                                    "-9223372036854775808"}),
                         rowName<EmptyTable>);

}  // namespace
}  // namespace tests

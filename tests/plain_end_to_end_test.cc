// End-to-end tests of philosophers-plain: the built program, started as a
// user would start it, judged by what it writes, how it ends, and how much
// processor time it uses while its table stands still. The cases that every
// program passes alike are in all_programs_end_to_end_test.cc.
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
#include <string>

#include <gtest/gtest.h>

#include "tests/end_to_end_helpers.h"
#include "tests/live_table.h"
#include "tests/program_run.h"
#include "tests/programs.h"
#include "tests/status_line.h"

namespace tests {
namespace {

using namespace std::chrono_literals;

const Program& kPlain = plainProgram();

// Well over the longest stretch in which a table that still moves can write
// nothing: every pause is at most 100 ms, and as long as anyone can go on,
// someone writes a line within a pause or two.
constexpr auto kStillness = 1s;

bool neverDone(const LiveTable&) { return false; }

// --- A table that moves: the rules hold, and a standstill is allowed. -----

class MovingTableTest : public testing::TestWithParam<Seating> {};

// Every line is judged as it arrives: each philosopher keeps its cycle and
// neighbours never eat together. The table may come to stand still before
// everyone has eaten enough; then everyone must be hungry, since a
// philosopher who holds both forks always goes on, and one who waits for a
// fork waits for a neighbour who waits in turn, all the way round.
TEST_P(MovingTableTest, KeepsTheRulesUntilEveryoneAteOrTheTableStoodStill) {
  ProgramRun run = start(kPlain, GetParam().arguments);
  LiveTable table = tableOf(kPlain, GetParam().philosophers);
  ASSERT_TRUE(table.watch(run, everyoneAte(), after(kPatience), kStillness));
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
  ProgramRun run = start(kPlain, {"2"});
  LiveTable table = tableOf(kPlain, 2);
  // Succeeds only once no line has come for kStillness.
  ASSERT_TRUE(table.watch(run, neverDone, after(kPatience), kStillness));
  EXPECT_TRUE(table.everyoneIs(Activity::kHungry))
      << "the table stood still with someone not waiting for a fork";
  EXPECT_TRUE(standsStill(run, kStandingWindow));
  endWithALine(run, table.transcript());
}

}  // namespace
}  // namespace tests

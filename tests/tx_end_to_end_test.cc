// End-to-end tests of philosophers-tx: the built program, started as a user
// would start it, judged by what it writes and when it writes it.
//
// It shares its start-up with philosophers-sync, whose tests cover the
// reading of the count and of the line; these cover what taking both forks
// in one transaction changes: its own closing line, a table that never
// deadlocks and pauses of up to a second. The cases that every program passes
// alike are in all_programs_end_to_end_test.cc.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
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

const Program& kTx = txProgram();

// The longest pause of this program, for thinking and for eating alike.
constexpr Clock::duration kLongestPause = 1000ms;

// What a gap between two lines may take beyond the pause it measures: the
// writes, and the scheduling of the program and of the test on a machine
// busy with other tests, under a sanitizer.
constexpr Clock::duration kSlack = 500ms;

// A pause no longer than this in every cycle of a run would mean a bound
// well short of a second: of a dozen or more draws from 0 to 1000 ms, all
// stay below it only with odds of far less than one in a million.
constexpr Clock::duration kSomePauseLongerThan = 200ms;

// Bounds a table that must go on eating. A cycle takes a second on average,
// so a few meals each take a few seconds; only a table that deadlocks or
// starves someone waits this out.
constexpr auto kRingPatience = 20s;

std::int64_t millisecondsOf(Clock::duration span) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(span).count();
}

// Whether nobody can have held a fork that `philosopher` needs since it got
// hungry: each neighbour has been thinking, or hungry, since before then,
// or has not begun. A neighbour has put its forks back before it says that
// it thinks; and one that was already hungry cannot have taken a shared
// fork since, for its eating line would then have come before this
// philosopher's.
bool forksLayOnTheTable(const LiveTable& before, std::int64_t philosopher) {
  const std::int64_t n = before.philosophers();
  for (std::int64_t neighbour :
       {(philosopher + n - 1) % n, (philosopher + 1) % n}) {
    std::optional<Activity> doing = before.activityOf(neighbour);
    bool holdsNoFork = !doing.has_value() || *doing == Activity::kThinking ||
                       *doing == Activity::kHungry;
    if (!holdsNoFork || before.since(neighbour) > before.since(philosopher)) {
      return false;
    }
  }
  return true;
}

// Judges, from the moments the lines arrive, that a thinking or an eating
// stretch lasts one pause, and that a philosopher whose forks lie on the
// table takes them at once; keeps the longest pause seen.
class Timing {
 public:
  LiveTable::Rule rule() {
    return [this](const LiveTable& before, const Arrival& line) {
      return judge(before, line);
    };
  }

  Clock::duration longestPause() const { return longestPause_; }

 private:
  std::string judge(const LiveTable& before, const Arrival& line) {
    const std::int64_t i = line.status.philosopher;
    const Clock::duration took = line.at - before.since(i);
    switch (line.status.activity) {
      case Activity::kHungry:
        return judgePause("thought", took);
      case Activity::kPuttingBack:
        return judgePause("ate", took);
      case Activity::kEating:
        if (forksLayOnTheTable(before, i) && took > kSlack) {
          return "took " + std::to_string(millisecondsOf(took)) +
                 " ms to pick up forks that lay on the table";
        }
        return "";
      case Activity::kThinking:
        return "";
    }
    return "";
  }

  std::string judgePause(const char* what, Clock::duration took) {
    longestPause_ = std::max(longestPause_, took);
    if (took <= kLongestPause + kSlack) return "";
    return std::string(what) + " for " + std::to_string(millisecondsOf(took)) +
           " ms, far longer than the longest pause";
  }

  Clock::duration longestPause_{};
};

// --- The ring goes on. ----------------------------------------------------

class RingTest : public testing::TestWithParam<Seating> {};

// Every line is judged as it arrives: only this program's status lines,
// each philosopher's cycle in order, neighbours never eating together, and
// every pause within its bound. Everyone eating again and again shows that
// the table neither deadlocks nor starves anyone.
TEST_P(RingTest, NeverDeadlocksAndKeepsEveryPauseWithinASecond) {
  // Over a terminal each line arrives as it is written, which the timing
  // relies on.
  ProgramRun run = start(kTx, GetParam().arguments);
  Timing timing;
  LiveTable table = tableOf(kTx, GetParam().philosophers, timing.rule());
  ASSERT_TRUE(table.watch(run, everyoneAte(), after(kRingPatience)));
  EXPECT_GT(timing.longestPause(), kSomePauseLongerThan)
      << "the pauses are drawn from far less than a second";
  endWithALine(run, table.transcript());
}

INSTANTIATE_TEST_SUITE_P(
    Counts, RingTest,
    testing::Values(Seating{"NoArgumentSeatsFive", {}, 5},
                    // Each one's left fork is the other's right fork, so
                    // they can only take turns.
                    Seating{"TwoTakeTurns", {"2"}, 2}),
    rowName<Seating>);

}  // namespace
}  // namespace tests

/*
 * Drives a running program to its end, or observes it at rest, by combining its output, exit and
 * processor time. The ending judges only output not yet read, so it needs the transcript that took
 * the earlier lines.
 */
#include "tests/end_to_end_helpers.h"

#include <optional>
#include <string>

#include "tests/output_watch.h"
#include "tests/processor_time.h"

namespace tests {

void endWithALine(ProgramRun& run, Transcript& transcript) {
  run.writeInput("\n");
  EXPECT_EQ(run.waitForExit(after(kPatience)), Termination::exited(0));
  EXPECT_TRUE(judgeRemainingOutput(transcript, run.takeUnreadOutput()));
  EXPECT_EQ(run.takeUnreadError(), "");
}

testing::AssertionResult standsStill(ProgramRun& run, Clock::duration window) {
  const Clock::time_point end = after(window);
  const std::int64_t before = processorTicks(run.pid());
  if (std::optional<std::string> line = run.readOutputLine(end)) {
    return testing::AssertionFailure()
           << "wrote \"" << *line << "\" while it should have stood still";
  }
  // An empty result means either end of output or deadline; time left over tells that it was the
  // end.
  if (Clock::now() < end) {
    return testing::AssertionFailure()
           << "standard output ended while it should have stood still";
  }
  const std::int64_t spent = processorTicks(run.pid()) - before;
  // Two ticks spent over the window still pass; three fail.
  if (spent > kStandingTicks) {
    return testing::AssertionFailure()
           << "used " << spent << " clock ticks of processor time (a second is "
           << ticksPerSecond() << ") while it wrote nothing for "
           << std::chrono::duration_cast<std::chrono::milliseconds>(window)
                  .count()
           << " ms: something spins instead of waiting";
  }
  return testing::AssertionSuccess();
}

}  // namespace tests

/*
 * Starts programs, builds the tables that judge them, and supplies the conditions and checks that
 * end a test. A run from start() and a condition such as everyoneAte() go to a LiveTable's watch;
 * endWithALine() then takes the same run and transcript, so the last lines are judged as a
 * continuation of those already read.
 */
#include "tests/end_to_end_helpers.h"

#include <optional>
#include <string>
#include <utility>

#include "tests/processor_time.h"

namespace tests {

ProgramRun start(const Program& program, std::vector<std::string> arguments,
                 ProgramRun::Output output) {
  return ProgramRun({program.path, std::move(arguments), output, std::nullopt});
}

LiveTable tableOf(const Program& program, std::int64_t n,
                  LiveTable::Rule rule) {
  return LiveTable({n, program.closingSuffix}, std::move(rule));
}

LiveTable::Done everyoneAte(std::int64_t meals) {
  return [meals](const LiveTable& table) {
    return table.transcript().fewestMeals() >= meals;
  };
}

LiveTable::Done linesWritten(std::int64_t lines) {
  return [lines](const LiveTable& table) {
    return table.transcript().lines() >= lines;
  };
}

std::string programName(const testing::TestParamInfo<Program>& info) {
  return testNameOf(info.param);
}

testing::AssertionResult judgeRemainingOutput(Transcript& transcript,
                                              std::string_view text) {
  while (!text.empty()) {
    std::size_t newline = text.find('\n');
    if (newline == std::string_view::npos) {
      return testing::AssertionFailure()
             << "output ends in a cut-off line \"" << text << "\"";
    }
    if (!transcript.add(text.substr(0, newline))) {
      return testing::AssertionFailure() << transcript.fault();
    }
    // For "a\nb" the first pass judges "a" and leaves "b", which has no newline and fails; empty
    // text passes at once.
    text.remove_prefix(newline + 1);
  }
  return testing::AssertionSuccess();
}

void endWithALine(ProgramRun& run, Transcript& transcript) {
  run.writeInput("\n");
  EXPECT_EQ(run.waitForExit(after(kPatience)), Termination::exited(0));
  // waitForExit() reports an exit only once both streams have ended, so nothing can arrive after
  // this take.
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
  // No line came, either because the window passed or because the stream ended; time left on the
  // clock tells the two apart.
  if (Clock::now() < end) {
    return testing::AssertionFailure()
           << "standard output ended while it should have stood still";
  }
  const std::int64_t spent = processorTicks(run.pid()) - before;
  // At 100 ticks a second, one thread spinning through a one-second window adds about 100, far
  // above the 2 allowed.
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

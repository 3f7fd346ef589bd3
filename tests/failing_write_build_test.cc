// The failing-write builds: each fails the one write it is told to fail,
// in the thread that made it, and lets every other write through.
#include "tests/failing_write_build.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/end_to_end_helpers.h"
#include "tests/program_run.h"
#include "tests/programs.h"
#include "tests/status_line.h"
#include "tests/termination.h"

namespace tests {
namespace {

class FailingWriteBuildTest : public testing::TestWithParam<Program> {};

INSTANTIATE_TEST_SUITE_P(Programs, FailingWriteBuildTest,
                         testing::ValuesIn(allPrograms()), programName);

// The chosen text ends every philosopher's first line, so only the first
// of those lines fails: that philosopher ends at once, holding nothing, and
// never writes again, while the lines of the same text that the other two
// write, again and again, all come out.
TEST_P(FailingWriteBuildTest, FailsTheFirstWriteOfTheTextAndNoOther) {
  const Program& program = GetParam();
  ProgramRun run = startFailingOn(program, kThinkingSuffix, {"3"});
  EXPECT_EQ(
      run.readErrorLine(after(kPatience)),
      std::string(program.name) + ": standard output: Input/output error");

  std::array<int, 3> thoughts{};
  auto twoThoughtTwice = [&] {
    return std::count_if(thoughts.begin(), thoughts.end(),
                         [](int n) { return n >= 2; }) == 2;
  };
  while (!twoThoughtTwice()) {
    std::optional<std::string> line = run.readOutputLine(after(kPatience));
    ASSERT_TRUE(line.has_value()) << "the other two stopped writing";
    std::optional<StatusLine> status =
        parseStatusLine(*line, program.closingSuffix);
    ASSERT_TRUE(status.has_value()) << *line;
    if (status->activity == Activity::kThinking)
      ++thoughts[status->philosopher];
  }
  run.writeInput("\n");
  EXPECT_EQ(run.waitForExit(after(kPatience)), Termination::exited(0));
  const std::int64_t failed =
      std::find(thoughts.begin(), thoughts.end(), 0) - thoughts.begin();
  ASSERT_LT(failed, 3) << "all three wrote";
  const std::string failedName = "Philosopher #" + std::to_string(failed) + " ";
  EXPECT_EQ(run.takeUnreadOutput().find(failedName), std::string::npos)
      << "the philosopher whose line failed wrote again";
  EXPECT_EQ(run.takeUnreadError(), "") << "another write failed";
}

}  // namespace
}  // namespace tests

// End-to-end tests that every philosophers program passes alike: the built
// programs, started as a user would start them, judged by what they write
// and how they end. Each case runs once for each program.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support/sanitizers.h"
#include "tests/end_to_end_helpers.h"
#include "tests/failing_write_build.h"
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

// --- A philosopher whose line cannot be written. --------------------------

// Which of the lines written while the forks are held fails.
struct HeldForksLine {
  std::string name;
  bool closing;  // the closing line, else the eating line

  friend void PrintTo(const HeldForksLine& row, std::ostream* out) {
    *out << row.name;
  }
};

class FailedWriteTest
    : public testing::TestWithParam<ProgramCase<HeldForksLine>> {};

// The philosopher dies holding both its forks. Had it kept them, neither
// neighbour could ever eat again (and in the lock-guarded table nobody
// else either, for the neighbour would wait for the fork holding the
// pick-up lock); it puts them back first, so both go on eating.
TEST_P(FailedWriteTest, ThePhilosopherPutsItsForksBackAndItsNeighboursEatOn) {
  const auto& [program, row] = GetParam();
  const std::string failing =
      "Philosopher #2" +
      std::string(row.closing ? program.closingSuffix : kEatingSuffix);
  constexpr int kTables = 3;
  for (int laid = 0; laid < kTables; ++laid) {
    ProgramRun run = startFailingOn(program, failing, {"5"});
    std::int64_t mealsSince[2] = {0, 0};  // of #1 and #3, once counting
    bool counting = false;
    LiveTable table =
        tableOf(program, 5, [&](const LiveTable&, const Arrival& line) {
          const std::int64_t i = line.status.philosopher;
          if (counting && line.status.activity == Activity::kEating &&
              (i == 1 || i == 3)) {
            ++mealsSince[i / 2];
          }
          return std::string();
        });
    table.transcript().endsAfterFirst(
        2, row.closing ? Activity::kEating : Activity::kHungry);
    // The table is followed, line by line, until the failure is reported.
    std::optional<std::string> report;
    ASSERT_TRUE(table.watch(
        run,
        [&](const LiveTable&) {
          report = run.readErrorLine(after(0s));
          return report.has_value();
        },
        after(kPatience), kStillness));
    if (table.stoodStill()) {
      ASSERT_TRUE(program.canStandStill) << "the table stood still";
      continue;  // before it came to the failing line
    }
    EXPECT_EQ(*report, std::string(program.name) +
                           ": standard output: Input/output error");
    // What arrived by the time of the report counts for nothing: a watch
    // that is never done, with no stillness allowed, takes just that.
    ASSERT_TRUE(table.watch(
        run, [](const LiveTable&) { return false; }, after(kPatience), 0s));
    counting = true;
    ASSERT_TRUE(table.watch(
        run,
        [&](const LiveTable&) {
          return mealsSince[0] >= kMeals && mealsSince[1] >= kMeals;
        },
        after(kPatience)))
        << "philosopher #1 ate " << mealsSince[0] << " and #3 " << mealsSince[1]
        << " times after #2 failed";
    endWithALine(run, table.transcript());
    return;
  }
  FAIL() << "all " << kTables << " tables stood still first";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, FailedWriteTest,
    forEveryProgram(testing::Values(HeldForksLine{"EatingLine", false},
                                    HeldForksLine{"ClosingLine", true})),
    programCaseName<HeldForksLine>);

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

// How a run through a pipe is ended, and how it must end.
struct PipeEnding {
  std::string name;
  void (*end)(ProgramRun& run);
  Termination termination;
  std::string report;  // on standard error, after the program's name

  friend void PrintTo(const PipeEnding& row, std::ostream* out) {
    *out << row.name;
  }
};

class PipeEndingTest : public testing::TestWithParam<ProgramCase<PipeEnding>> {
};

TEST_P(PipeEndingTest, EveryLineWrittenComesOutWhole) {
  const auto& [program, row] = GetParam();
  ProgramRun run = start(program, {}, Output::kPipe);
  // Through a pipe the lines stay in the program's buffer, so there is no
  // event to wait for: let the philosophers write a few first. Each writes
  // its thinking line as soon as its thread starts.
  EXPECT_EQ(run.waitForExit(after(kQuietWindow)), Termination::stillRunning());
  row.end(run);
  EXPECT_EQ(run.waitForExit(after(kPatience)), row.termination);
  Transcript transcript({5, program.closingSuffix});
  EXPECT_TRUE(judgeRemainingOutput(transcript, run.takeUnreadOutput()));
  // Less than a buffer's worth was written: an unflushed end leaves none.
  EXPECT_GT(transcript.lines(), 0) << "the buffered lines were lost";
  EXPECT_EQ(run.takeUnreadError(),
            row.report.empty() ? "" : std::string(program.name) + row.report);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, PipeEndingTest,
    forEveryProgram(testing::Values(
        PipeEnding{"EndOfInputBeforeAnyCharacter",
                   [](ProgramRun& run) { run.closeInput(); },
                   Termination::exited(1),
                   ": standard input: end of input reached\n"},
        PipeEnding{"Interrupt", [](ProgramRun& run) { run.sendSignal(SIGINT); },
                   Termination::killedBy(SIGINT), ""},
        PipeEnding{"Line", [](ProgramRun& run) { run.writeInput("\n"); },
                   Termination::exited(0), ""})),
    programCaseName<PipeEnding>);

// The refused flush on the failure path is a failure of its own, said
// before the one that ended the run.
TEST_P(EveryProgramTest, EndOfInputOnAFullDeviceReportsTheLostLinesFirst) {
  ProgramRun run = start(GetParam(), {}, Output::kFullDevice);
  // As above: the lines wait in the buffer, so the flush has some to lose.
  EXPECT_EQ(run.waitForExit(after(kQuietWindow)), Termination::stillRunning());
  run.closeInput();
  EXPECT_EQ(run.waitForExit(after(kPatience)), Termination::exited(1));
  const std::string name(GetParam().name);
  EXPECT_EQ(run.takeUnreadError(),
            name + ": standard output: No space left on device\n" + name +
                ": standard input: end of input reached\n");
}

// A reader that has stopped reading leaves the flush at the interrupt
// waiting for ever; a second interrupt must still end the run.
TEST_P(EveryProgramTest, SecondInterruptEndsARunWhoseFlushIsStuck) {
  ProgramRun run = start(GetParam(), {"50"}, Output::kPipe);
  // A buffer goes out only when a line does not fit in it, and that line
  // then waits in the next one: from here on the flush has lines to write.
  ASSERT_TRUE(run.readOutputLine(after(kPatience)).has_value());
  run.jamOutput();
  run.sendSignal(SIGINT);
  EXPECT_EQ(run.waitForExit(after(kQuietWindow)), Termination::stillRunning())
      << "the flush got past a full pipe";
  run.sendSignal(SIGINT);
  EXPECT_EQ(run.waitForExit(after(kPatience)), Termination::killedBy(SIGINT));
}

// --- No thread for the interrupt. -----------------------------------------

// Under a limit of one process the system refuses even the thread that
// waits for the interrupt. A table of nobody needs no thread, so the run
// goes on, with an interrupt that ends it at once, unflushed.
struct EndingWithoutThreads {
  std::string name;
  bool byInterrupt;  // else by the line
  Termination end;

  friend void PrintTo(const EndingWithoutThreads& row, std::ostream* out) {
    *out << row.name;
  }
};

class NoThreadsTest
    : public testing::TestWithParam<ProgramCase<EndingWithoutThreads>> {};

// limited_start's status when only root may run the program.
constexpr int kUserCannotRun = 126;

TEST_P(NoThreadsTest, EmptyTableRunsWithoutTheInterruptsThread) {
  const auto& [program, row] = GetParam();
  // Run as root, the launcher runs the program as another user
  // (limited_start.cc).
  ProgramRun run(
      {program.path, {"0"}, Output::kPipe, std::nullopt, {{RLIMIT_NPROC, 1}}});
  // Nothing shows from outside that the start-up is over; an interrupt
  // that came sooner would meet the default action whatever the start-up
  // did.
  Termination early = run.waitForExit(after(kStartUp));
  if (early == Termination::exited(kUserCannotRun)) {
    GTEST_SKIP() << "only root may run " << program.path;
  }
  EXPECT_EQ(early, Termination::stillRunning()) << run.takeUnreadError();
  if (row.byInterrupt) {
    run.sendSignal(SIGINT);
  } else {
    run.writeInput("\n");
  }
  EXPECT_EQ(run.waitForExit(after(kPatience)), row.end);
  EXPECT_EQ(run.takeUnreadError(), "");
  EXPECT_EQ(run.takeUnreadOutput(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Endings, NoThreadsTest,
    forEveryProgram(testing::Values(
        EndingWithoutThreads{"ByTheLine", false, Termination::exited(0)},
        EndingWithoutThreads{"ByAnInterrupt", true,
                             Termination::killedBy(SIGINT)})),
    programCaseName<EndingWithoutThreads>);

// --- A standard output that refuses the lines. ---------------------------

// Enough philosophers to fill a buffer soon, in the slowest program too.
constexpr std::int64_t kBusyTable = 50;

struct RefusingOutput {
  std::string name;
  Output output;
  bool readerGoes;  // the test closes its end of the output
  std::vector<ProgramRun::Limit> limits;
  std::string reason;  // the system's words for the refusal
  // Through a pipe, a device or a file, the lines go out a buffer at a
  // time, and the line that did not fit in a refused buffer waits in the
  // next one: the flush on the way out is refused too, and the run fails.
  // On a terminal every line goes out with its writer and nothing is left.
  int status;

  friend void PrintTo(const RefusingOutput& row, std::ostream* out) {
    *out << row.name;
  }
};

class RefusingOutputTest
    : public testing::TestWithParam<ProgramCase<RefusingOutput>> {};

// Each writer whose line is refused says so, once, and ends; the others go
// on; the line ends the run, never a signal such as SIGPIPE or SIGXFSZ.
TEST_P(RefusingOutputTest, EachRefusedWriterSaysSoAndTheLineEndsTheRun) {
  const auto& [program, row] = GetParam();
  ProgramRun run({program.path,
                  {std::to_string(kBusyTable)},
                  row.output,
                  std::nullopt,
                  row.limits});
  if (row.readerGoes) {
    // A program decides how to buffer when it first writes; a terminal
    // already hung up by then is no terminal to it. So the reader goes away
    // once the program is seen writing to it.
    if (row.output == Output::kTerminal) {
      ASSERT_TRUE(run.readOutputLine(after(kPatience)).has_value());
    }
    run.closeOutput();
  }
  const std::string complaint =
      std::string(program.name) + ": standard output: " + row.reason;
  ASSERT_EQ(run.readErrorLine(after(kPatience)), complaint)
      << "no philosopher saw its write fail";

  run.writeInput("\n");
  EXPECT_EQ(run.waitForExit(after(kPatience)), Termination::exited(row.status));
  std::int64_t complaints = 1;
  while (std::optional<std::string> line = run.readErrorLine(after(0s))) {
    EXPECT_EQ(line, complaint);
    ++complaints;
  }
  EXPECT_LE(complaints, kBusyTable + 1) << "a thread complained twice";
  EXPECT_EQ(run.takeUnreadError(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, RefusingOutputTest,
    forEveryProgram(testing::Values(
        RefusingOutput{
            "ReaderOfAPipeGoes", Output::kPipe, true, {}, "Broken pipe", 1},
        RefusingOutput{"FullDevice",
                       Output::kFullDevice,
                       false,
                       {},
                       "No space left on device",
                       1},
        RefusingOutput{"FileReachesItsSizeLimit",
                       Output::kFile,
                       false,
                       {{RLIMIT_FSIZE, 4096}},
                       "File too large",
                       1},
        RefusingOutput{"TerminalHangsUp",
                       Output::kTerminal,
                       true,
                       {},
                       "Input/output error",
                       0})),
    programCaseName<RefusingOutput>);

// A run that writes nothing has nothing to lose, whatever standard output
// would do with a line.
TEST_P(EveryProgramTest, EmptyTableSucceedsOnAnOutputThatRefusesEverything) {
  ProgramRun run = start(GetParam(), {"0"}, Output::kFullDevice);
  run.writeInput("\n");
  EXPECT_EQ(run.waitForExit(after(kPatience)), Termination::exited(0));
  EXPECT_EQ(run.takeUnreadError(), "");
}

// --- Memory that runs out. -----------------------------------------------

constexpr rlim_t kMebibyte = 1024 * 1024;

struct ShortOfMemory {
  std::string name;
  std::string count;
  rlim_t addressSpace;  // the limit of the child's address space
  // What the failing threads may say; each says one of these.
  std::vector<std::string> messages;

  friend void PrintTo(const ShortOfMemory& row, std::ostream* out) {
    *out << row.name;
  }
};

class ShortOfMemoryTest
    : public testing::TestWithParam<ProgramCase<ShortOfMemory>> {};

// Whatever runs out, and on whichever thread, the run ends with a message
// and status 1: never an abort, and never a report cut in pieces.
TEST_P(ShortOfMemoryTest, EndsWithWholeMessagesAndStatusOne) {
  if (test_support::kAddressSanitizer || test_support::kThreadSanitizer) {
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit under a limit "
                    "of the address space";
  }
  const auto& [program, row] = GetParam();
  ProgramRun run({program.path,
                  {row.count},
                  Output::kPipe,
                  std::nullopt,
                  {{RLIMIT_AS, row.addressSpace}}});
  EXPECT_EQ(run.waitForExit(after(kPatience)), Termination::exited(1));
  std::int64_t reports = 0;
  while (std::optional<std::string> line = run.readErrorLine(after(0s))) {
    ++reports;
    std::string prefix = std::string(program.name) + ": ";
    ASSERT_EQ(line->rfind(prefix, 0), 0u) << *line;
    std::string message = line->substr(prefix.size());
    EXPECT_NE(std::find(row.messages.begin(), row.messages.end(), message),
              row.messages.end())
        << message;
  }
  EXPECT_GT(reports, 0);
  EXPECT_EQ(run.takeUnreadError(), "");
  Transcript transcript({std::stoll(row.count), program.closingSuffix});
  EXPECT_TRUE(judgeRemainingOutput(transcript, run.takeUnreadOutput()));
}

INSTANTIATE_TEST_SUITE_P(
    Limits, ShortOfMemoryTest,
    forEveryProgram(testing::Values(
        // The forks take all there is before any thread starts or any line
        // is written.
        ShortOfMemory{
            "BeforeAnyLine", "1000000", 24 * kMebibyte, {"out of memory"}},
        // Threads start, write and wait until no stack is left for the
        // next one.
        ShortOfMemory{"WhileThePhilosophersStart",
                      "10000",
                      100 * kMebibyte,
                      {"out of memory",
                       "cannot start a thread: Resource temporarily "
                       "unavailable"}})),
    programCaseName<ShortOfMemory>);

}  // namespace
}  // namespace tests

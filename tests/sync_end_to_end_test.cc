// End-to-end tests of philosophers-sync: the built program, started as a
// user would start it, judged by what it writes and how it ends.
//
// The three programs share their start-up, so the reading of the count and
// of the line is tested here, on this one. The cases that every program
// passes alike are in all_programs_end_to_end_test.cc.
#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/end_to_end_helpers.h"
#include "tests/live_table.h"
#include "tests/program_run.h"
#include "tests/programs.h"
#include "tests/status_line.h"

namespace tests {
namespace {

using namespace std::chrono_literals;
using Output = ProgramRun::Output;

const Program& kSync = syncProgram();
const std::string kName(kSync.name);

// --- A count that can be read: the table runs. ----------------------------

class ReadableCountTest : public testing::TestWithParam<Seating> {};

// Every line is judged as it arrives, so this shows at once that the count
// was read as it should (lines of every philosopher of the table and of no
// other), that only status lines are written, that every philosopher keeps
// its cycle, that neighbours never eat together, and that nobody starves.
TEST_P(ReadableCountTest, EveryPhilosopherKeepsTheCycleAndEatsAgainAndAgain) {
  ProgramRun run = start(kSync, GetParam().arguments);
  LiveTable table = tableOf(kSync, GetParam().philosophers);
  ASSERT_TRUE(table.watch(run, everyoneAte(), after(kPatience)));
  endWithALine(run, table.transcript());
}

INSTANTIATE_TEST_SUITE_P(
    Counts, ReadableCountTest,
    testing::Values(
        Seating{"NoArgumentSeatsFive", {}, 5}, Seating{"Two", {"2"}, 2},
        Seating{"Three", {"3"}, 3},
        Seating{"ElevenWithTwoDigitNames", {"11"}, 11},
        Seating{"ArgumentsAfterTheFirstAreIgnored", {"3", "word"}, 3},
        Seating{"BlanksAround", {" 3 "}, 3},
        Seating{"Parentheses", {"((3))"}, 3},
        Seating{"BlanksInsideParentheses", {" ( 3 ) "}, 3},
        Seating{"LowerHex", {"0xb"}, 11}, Seating{"UpperHex", {"0X0B"}, 11},
        Seating{"Octal", {"0o13"}, 11},
        Seating{"LeadingZeroStaysDecimal", {"013"}, 13},
        Seating{"TwoToThe64PlusFiveWrapsToFive", {"18446744073709551621"}, 5}),
    rowName<Seating>);

// --- A count below one: nobody sits down, the program waits for the line. --

struct CountBelowOne {
  std::string name;
  std::string argument;

  friend void PrintTo(const CountBelowOne& row, std::ostream* out) {
    *out << row.name;
  }
};

class CountBelowOneTest : public testing::TestWithParam<CountBelowOne> {};

TEST_P(CountBelowOneTest, StartsNobodyAndEndsOnTheLine) {
  // Through a pipe the program's output is flushed when it ends, so at the
  // end the output holds every line it ever wrote.
  ProgramRun run = start(kSync, {GetParam().argument}, Output::kPipe);
  // Nothing marks "waiting for the line" from outside: the evidence is that
  // it has not ended a while in.
  EXPECT_EQ(run.waitForExit(after(kQuietWindow)), Termination::stillRunning());
  run.writeInput("\n");
  EXPECT_EQ(run.waitForExit(after(kPatience)), Termination::exited(0));
  EXPECT_EQ(run.takeUnreadOutput(), "");
  EXPECT_EQ(run.takeUnreadError(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Counts, CountBelowOneTest,
    testing::Values(CountBelowOne{"Zero", "0"},
                    CountBelowOne{"MinusZero", "-0"},
                    CountBelowOne{"Negative", "-3"},
                    CountBelowOne{"BlankAfterTheMinus", "- 3"},
                    CountBelowOne{"NegativeInParentheses", "(-3)"},
                    CountBelowOne{"BlanksEverywhere", "( - 3 )"},
                    CountBelowOne{"NegativeHex", "-0x10"},
                    CountBelowOne{"TwoToThe63WrapsToTheMostNegative",
                                  "9223372036854775808"}),
    rowName<CountBelowOne>);

// --- A first argument that is no number: refused before anything else. ---

struct UnreadableCount {
  std::string name;
  std::vector<std::string> arguments;

  friend void PrintTo(const UnreadableCount& row, std::ostream* out) {
    *out << row.name;
  }
};

class UnreadableCountTest : public testing::TestWithParam<UnreadableCount> {};

TEST_P(UnreadableCountTest, EndsWithStatusOneAndSaysWhichTextItCouldNotRead) {
  ProgramRun run = start(kSync, GetParam().arguments, Output::kPipe);
  // Input at its end from the start: had the program read it, it would
  // complain about that instead of the argument.
  run.closeInput();
  EXPECT_EQ(run.waitForExit(after(kPatience)), Termination::exited(1));
  EXPECT_EQ(run.takeUnreadError(), kName + ": cannot read \"" +
                                       GetParam().arguments.front() +
                                       "\" as a number\n");
  EXPECT_EQ(run.takeUnreadOutput(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, UnreadableCountTest,
    testing::Values(UnreadableCount{"Empty", {""}},
                    UnreadableCount{"OnlyBlanks", {"   "}},
                    UnreadableCount{"Word", {"abc"}},
                    UnreadableCount{"DigitsThenLetters", {"3abc"}},
                    UnreadableCount{"Fraction", {"2.5"}},
                    UnreadableCount{"Exponent", {"5e0"}},
                    UnreadableCount{"PlusSign", {"+3"}},
                    UnreadableCount{"MinusBeforeParentheses", {"-(3)"}},
                    UnreadableCount{"TwoMinusSigns", {"--3"}},
                    UnreadableCount{"BinaryPrefix", {"0b101"}},
                    UnreadableCount{"HexPrefixWithoutDigits", {"0x"}},
                    UnreadableCount{"UnbalancedParenthesis", {"(3"}},
                    UnreadableCount{"OnlyTheFirstArgumentCounts",
                                    {"abc", "3"}}),
    rowName<UnreadableCount>);

struct StartedAs {
  std::string name;
  std::string argumentZero;
  std::string calledInMessages;

  friend void PrintTo(const StartedAs& row, std::ostream* out) {
    *out << row.name;
  }
};

class StartedAsTest : public testing::TestWithParam<StartedAs> {};

TEST_P(StartedAsTest, MessagesNameTheProgramAsItWasStarted) {
  ProgramRun run({kSync.path, {"abc"}, Output::kPipe, GetParam().argumentZero});
  EXPECT_EQ(run.waitForExit(after(kPatience)), Termination::exited(1));
  EXPECT_EQ(run.takeUnreadError(), GetParam().calledInMessages +
                                       ": cannot read \"abc\" as a number\n");
}

INSTANTIATE_TEST_SUITE_P(
    Names, StartedAsTest,
    testing::Values(
        StartedAs{"LastPartOfThePath", "/no/such/place/diners", "diners"},
        StartedAs{"EmptyNameFallsBackToItsOwn", "", kName},
        // A newline in the name would split the line in two.
        StartedAs{"ControlBytesShownAsHex", "/odd/na\nme\x1b[1m\x7f",
                  "na\\x0ame\\x1b[1m\\x7f"}),
    rowName<StartedAs>);

// --- The line on standard input ends the run, whatever it holds. ---------

struct EndingInput {
  std::string name;
  std::string bytes;
  bool thenEndOfInput;    // the bytes are all there is
  bool whileTheyAreBusy;  // sent once everyone has eaten, else at once

  friend void PrintTo(const EndingInput& row, std::ostream* out) {
    *out << row.name;
  }
};

class EndingInputTest : public testing::TestWithParam<EndingInput> {};

TEST_P(EndingInputTest, EndsTheRunWithStatusZero) {
  const EndingInput& input = GetParam();
  ProgramRun run = start(kSync, {});
  LiveTable table = tableOf(kSync, 5);
  if (input.whileTheyAreBusy) {
    // Now philosophers sleep, wait for forks or hold them: none of that may
    // hold the end back.
    ASSERT_TRUE(table.watch(run, everyoneAte(1), after(kPatience)));
  }
  run.writeInput(input.bytes);
  if (input.thenEndOfInput) run.closeInput();
  EXPECT_EQ(run.waitForExit(after(kPatience)), Termination::exited(0));
  EXPECT_TRUE(judgeRemainingOutput(table.transcript(), run.takeUnreadOutput()));
  EXPECT_EQ(run.takeUnreadError(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, EndingInputTest,
    testing::Values(EndingInput{"EmptyLine", "\n", false, true},
                    EndingInput{"Word", "enough\n", false, true},
                    EndingInput{"CutOffByEndOfInput", "no newline", true, true},
                    EndingInput{"FollowedByEndOfInput", "bye\n", true, true},
                    EndingInput{"TypedAheadBeforeTheTableIsLaid", "\n", false,
                                false}),
    rowName<EndingInput>);

}  // namespace
}  // namespace tests

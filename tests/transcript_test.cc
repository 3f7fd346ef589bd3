/*
 * Checks the status line parser first and then the transcript that is built on it. Small helpers
 * write the lines a philosopher would print, and each test feeds them to a fresh Transcript in the
 * order a run would have produced them. Accepted sequences are asserted line by line, with the
 * fault printed on failure. Broken ones come from a table of cases, each of which names the line
 * that must be refused and part of the reason that must be given.
 */
#include "tests/transcript.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/status_line.h"

namespace tests {
namespace {

// Puts nothing between the number and the suffix, so the suffix has to bring its own leading space
// or punctuation. The text is spelled out here instead of being taken from the code under test.
std::string line(int philosopher, std::string_view suffix) {
  return "Philosopher #" + std::to_string(philosopher) + std::string(suffix);
}
std::string thinks(int i) { return line(i, kThinkingSuffix); }
std::string hungry(int i) { return line(i, kHungrySuffix); }
std::string eats(int i) { return line(i, kEatingSuffix); }
std::string finishes(int i) { return line(i, kFinishedEatingSuffix); }

TableRules tableOf(std::int64_t n) { return {n, kFinishedEatingSuffix}; }

TEST(StatusLineTest, ReadsTheIndexAndWhatTheLineSays) {
  struct Case {
    std::string text;
    std::int64_t philosopher;
    Activity activity;
  };
  for (const Case& c : std::vector<Case>{
           {"Philosopher #0 is thinking.", 0, Activity::kThinking},
           {"Philosopher #7 is hungry.", 7, Activity::kHungry},
           {"Philosopher #10 is eating.", 10, Activity::kEating},
           {"Philosopher #123 finished eating, goes back to thinking.", 123,
            Activity::kPuttingBack},
       }) {
    SCOPED_TRACE(c.text);
    std::optional<StatusLine> read =
        parseStatusLine(c.text, kFinishedEatingSuffix);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->philosopher, c.philosopher);
    EXPECT_EQ(read->activity, c.activity);
  }
}

// Each text is one small step away from a valid line: a missing or extra character, a sign, a
// leading zero, another case. The number of twenty nines does not fit in 64 bits and must be
// refused, not wrapped round to some valid index. The last text is a closing line, but not the one
// the parser was given.
TEST(StatusLineTest, RejectsAnythingButTheExactText) {
  for (std::string text : {
           "",
           "Philosopher #",
           "Philosopher # is thinking.",
           "Philosopher #01 is thinking.",
           "Philosopher #-1 is thinking.",
           "Philosopher #+1 is thinking.",
           "Philosopher #1 is thinking",
           "Philosopher #1 is thinking. ",
           "Philosopher #1 is thinking.\r",
           " Philosopher #1 is thinking.",
           "philosopher #1 is thinking.",
           "Philosopher 1 is thinking.",
           "Philosopher #1  is thinking.",
           "Philosopher #1 is sleeping.",
           "Philosopher #99999999999999999999 is thinking.",
           "Philosopher #1 is done eating. Going back to thinking.",
       }) {
    EXPECT_FALSE(parseStatusLine(text, kFinishedEatingSuffix).has_value())
        << '"' << text << '"';
  }
}

// The same activity is read from a different closing text, and the text that other tests use is
// then refused: the suffix passed in replaces the usual one and is not accepted beside it.
TEST(StatusLineTest, TakesTheClosingSuffixItIsGiven) {
  std::string closing =
      "Philosopher #2 is done eating. Going back to thinking.";
  std::optional<StatusLine> read = parseStatusLine(closing, kDoneEatingSuffix);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->activity, Activity::kPuttingBack);
  EXPECT_FALSE(parseStatusLine(finishes(2), kDoneEatingSuffix).has_value());
}

// Philosopher 3 eats while 1 is still eating, which is allowed because 2 sits between them.
// Philosopher 4 has to wait for 3 to finish, and its other neighbour across the wrap, 0, finished
// long before. The counts come out as 5 lines for philosopher 0, 4 each for 1, 2 and 3, and 3 for
// philosopher 4: 20 in all.
TEST(TranscriptTest, AcceptsMealsOfNonNeighboursAndOfANeighbourAfterwards) {
  Transcript transcript(tableOf(5));
  for (const std::string& text : {
           thinks(0), thinks(1),   thinks(2),   thinks(3),   thinks(4),
           hungry(0), hungry(2),   eats(0),     eats(2),  // not neighbours
           hungry(1), finishes(0), finishes(2),
           eats(1),  // its neighbours have put their forks back
           hungry(4), hungry(3),   eats(3),     finishes(1), finishes(3),
           eats(4),   thinks(0),
       }) {
    ASSERT_TRUE(transcript.add(text)) << transcript.fault();
  }
  EXPECT_TRUE(transcript.clean());
  EXPECT_EQ(transcript.lines(), 20);
  EXPECT_EQ(transcript.fewestMeals(), 1);
  EXPECT_EQ(transcript.fewestLines(), 3);  // philosopher 4, still eating
}

// Three meals of philosopher 0 leave the minimum at 0 until the other one eats; then it is the
// smaller of 3 and 1. A meal counts from its eating line, so philosopher 1 needs no closing line
// here.
TEST(TranscriptTest, CountsMealsUntilTheSlowestHasHadThem) {
  Transcript transcript(tableOf(2));
  for (int meal = 0; meal < 3; ++meal) {
    for (const std::string& text :
         {thinks(0), hungry(0), eats(0), finishes(0)}) {
      ASSERT_TRUE(transcript.add(text)) << transcript.fault();
    }
  }
  EXPECT_EQ(transcript.fewestMeals(), 0);  // philosopher 1 has not spoken
  for (const std::string& text : {thinks(1), hungry(1), eats(1)}) {
    ASSERT_TRUE(transcript.add(text)) << transcript.fault();
  }
  EXPECT_EQ(transcript.fewestMeals(), 1);
}

// Eating straight after thinking is the fault. The line after it would be fine by itself, yet it
// is refused, leaves the fault as it was and is not counted: the total of 2 includes the faulty
// line but nothing later.
TEST(TranscriptTest, KeepsTheFirstFaultAndJudgesNothingAfterIt) {
  Transcript transcript(tableOf(3));
  ASSERT_TRUE(transcript.add(thinks(0)));
  EXPECT_FALSE(transcript.add(eats(0)));
  std::string first = transcript.fault();
  EXPECT_FALSE(transcript.add(thinks(1)));
  EXPECT_EQ(transcript.fault(), first);
  EXPECT_EQ(transcript.lines(), 2);
}

TEST(TranscriptTest, AcceptsTheClosingSuffixOfTheTransactionalTable) {
  Transcript transcript({3, kDoneEatingSuffix});
  for (const std::string& text :
       {thinks(1), hungry(1), eats(1), line(1, kDoneEatingSuffix), thinks(1)}) {
    ASSERT_TRUE(transcript.add(text)) << transcript.fault();
  }
}

// At a table of three everyone is a neighbour of everyone else, so 0 could not eat after 1 unless
// the ending had freed the forks of 1. Philosopher 0 still has to finish before 2 may eat. The
// closing line of 1 would be next in its cycle, so its refusal can only come from the ending.
TEST(TranscriptTest, APhilosopherThatEndsHoldingForksLetsItsNeighboursEat) {
  Transcript transcript(tableOf(3));
  transcript.endsAfterFirst(1, Activity::kEating);
  for (const std::string& text :
       {thinks(1), hungry(1), eats(1), thinks(0), hungry(0), eats(0),
        finishes(0), thinks(2), hungry(2), eats(2)}) {
    ASSERT_TRUE(transcript.add(text)) << transcript.fault();
  }
  EXPECT_FALSE(transcript.add(finishes(1)));
  EXPECT_NE(transcript.fault().find("writes after the line it was to end"),
            std::string::npos)
      << transcript.fault();
}

struct BrokenTranscript {
  std::string name;
  TableRules rules;
  std::vector<std::string> lines;
  int faultyLine;         // 1-based: every line before it is fine
  std::string complaint;  // part of the fault that must be given
};

class BrokenTranscriptTest : public testing::TestWithParam<BrokenTranscript> {};

TEST_P(BrokenTranscriptTest, IsCaughtAtTheLineThatBreaksTheRule) {
  const BrokenTranscript& broken = GetParam();
  Transcript transcript(broken.rules);
  // Feeds the lines before the faulty one, which must all pass; with faultyLine at 1 the loop does
  // not run at all.
  for (int i = 0; i + 1 < broken.faultyLine; ++i) {
    ASSERT_TRUE(transcript.add(broken.lines[i])) << transcript.fault();
  }
  EXPECT_FALSE(transcript.add(broken.lines[broken.faultyLine - 1]));
  EXPECT_FALSE(transcript.clean());
  EXPECT_NE(transcript.fault().find("line " +
                                    std::to_string(broken.faultyLine) + " "),
            std::string::npos)
      << transcript.fault();
  EXPECT_NE(transcript.fault().find(broken.complaint), std::string::npos)
      << transcript.fault();
}

// The last cases cover who sits next to whom. With three seats, 1 finds 0 on its left by (1 + 2)
// mod 3; with four, it finds 2 on its right. With five, 0 reaches 4 across the wrap by (0 + 4) mod
// 5. With two, both sums give the same neighbour, and with one they would give the philosopher
// itself, so that case expects a complaint of its own.
INSTANTIATE_TEST_SUITE_P(
    EveryRule, BrokenTranscriptTest,
    testing::Values(
        BrokenTranscript{"Banner",
                         tableOf(3),
                         {"Dining philosophers"},
                         1,
                         "not a status line"},
        BrokenTranscript{"CarriageReturn",
                         tableOf(3),
                         {thinks(0), thinks(1) + "\r"},
                         2,
                         "not a status line"},
        BrokenTranscript{"PhilosopherBeyondTheTable",
                         tableOf(3),
                         {thinks(0), thinks(3)},
                         2,
                         "no such philosopher"},
        BrokenTranscript{"AnyLineAtAnEmptyTable",
                         tableOf(0),
                         {thinks(0)},
                         1,
                         "no such philosopher"},
        BrokenTranscript{"AnyLineAtANegativeTable",
                         tableOf(-3),
                         {thinks(0)},
                         1,
                         "no such philosopher"},
        BrokenTranscript{"FirstLineIsNotThinking",
                         tableOf(3),
                         {hungry(2)},
                         1,
                         "expected thinking"},
        BrokenTranscript{"HungerLeftOut",
                         tableOf(3),
                         {thinks(1), eats(1)},
                         2,
                         "expected hungry"},
        BrokenTranscript{"LineRepeated",
                         tableOf(3),
                         {thinks(1), hungry(1), hungry(1)},
                         3,
                         "expected eating"},
        BrokenTranscript{"ClosingLeftOut",
                         tableOf(3),
                         {thinks(1), hungry(1), eats(1), thinks(1)},
                         4,
                         "expected putting back"},
        BrokenTranscript{
            "OtherProgramsClosingLine",
            tableOf(3),
            {thinks(1), hungry(1), eats(1), line(1, kDoneEatingSuffix)},
            4,
            "not a status line"},
        BrokenTranscript{
            "RightNeighbourEatsDuringAMeal",
            tableOf(3),
            {thinks(0), thinks(1), hungry(0), hungry(1), eats(0), eats(1)},
            6,
            "neighbour Philosopher #0 is still eating"},
        BrokenTranscript{
            "LeftNeighbourEatsDuringAMeal",
            tableOf(4),
            {thinks(2), thinks(1), hungry(2), hungry(1), eats(2), eats(1)},
            6,
            "neighbour Philosopher #2 is still eating"},
        BrokenTranscript{
            "NeighboursAcrossTheWrapEatTogether",
            tableOf(5),
            {thinks(4), thinks(0), hungry(4), hungry(0), eats(4), eats(0)},
            6,
            "neighbour Philosopher #4 is still eating"},
        BrokenTranscript{
            "BothOfTwoEatTogether",
            tableOf(2),
            {thinks(0), thinks(1), hungry(1), hungry(0), eats(1), eats(0)},
            6,
            "neighbour Philosopher #1 is still eating"},
        BrokenTranscript{"LonePhilosopherEats",
                         tableOf(1),
                         {thinks(0), hungry(0), eats(0)},
                         3,
                         "cannot eat"}),
    [](const testing::TestParamInfo<BrokenTranscript>& info) {
      // GoogleTest makes this part of the test's name, so each case needs a distinct name without
      // spaces or punctuation.
      return info.param.name;
    });

}  // namespace
}  // namespace tests

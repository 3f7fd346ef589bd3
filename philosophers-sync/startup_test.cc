/*
 * Checks how command-line arguments become a philosopher count, by calling philosopherCount() on
 * argument lists and main() once, with a run() that only records what it is given.
 */
#include "philosophers-sync/startup.h"

#include <optional>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/integer_reader.h"

namespace Philosophers {

// This test stands in for a program: main() hands its count to this run().
std::optional<std::int64_t> countGivenToRun;
void run(std::int64_t count) { countGivenToRun = count; }

namespace {

struct CountCase {
  std::vector<std::string_view> arguments;
  std::int64_t count;
};

TEST(PhilosopherCountTest, ComesFromTheFirstArgumentOnly) {
  // The last case is 2^64 + 5, so expecting 5 pins down that a value too large for 64 bits wraps
  // round instead of being refused or clamped.
  const CountCase cases[] = {
      {{}, 5},
      {{"3"}, 3},
      {{"3", "word"}, 3},
      {{"7", "8"}, 7},
      {{" ( 3 ) "}, 3},
      {{"-3"}, -3},
      {{"0x1F", "junk"}, 31},
      {{"18446744073709551621"}, 5},
  };
  for (const CountCase& c : cases) {
    EXPECT_EQ(philosopherCount(c.arguments), c.count)
        << "first argument: "
        << (c.arguments.empty() ? "(none)" : c.arguments[0]);
  }
}

TEST(PhilosopherCountTest, UnreadableFirstArgumentIsAFailureWhateverFollows) {
  const std::vector<std::vector<std::string_view>> cases = {
      {""}, {"word", "3"}, {"2.5"}, {"-(3)"}};
  for (const auto& arguments : cases) {
    EXPECT_THROW(philosopherCount(arguments), platform::NumberFormatError)
        << "first argument: " << arguments[0];
  }
}

TEST(StartupTest, MainHandsTheDefaultCountToRunWithoutArguments) {
  // Emptied first, so that a main() that never reached run() fails the comparison below, since an
  // empty optional never equals 5.
  countGivenToRun.reset();
  main();  // no command line was kept in this test: no arguments
  EXPECT_EQ(countGivenToRun, 5);
}

}  // namespace
}  // namespace Philosophers

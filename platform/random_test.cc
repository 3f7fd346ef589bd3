#include "platform/random.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <latch>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace platform {

// The seeded generator is private to its tests: they reach it through
// this fixture.
class RandomGeneratorTest : public testing::Test {
 protected:
  static std::unique_ptr<RandomGenerator> seeded(std::uint64_t seed) {
    return std::unique_ptr<RandomGenerator>(new RandomGenerator(seed));
  }
  static std::uint64_t next(RandomGenerator& generator) {
    return generator.next();
  }
  static std::int64_t inRange(RandomGenerator& generator, std::int64_t low,
                              std::int64_t high) {
    return generator.inRange(low, high);
  }
};

namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::uint64_t kSeed = 20240601;

struct Range {
  std::int64_t low;
  std::int64_t high;
};

// Small ranges: every value, both ends included, must come up, and nothing
// outside. 64 draws per value leave a value unseen with odds of about
// e^-64, so this never fails by chance.
TEST(RandomInRangeTest, ReachesEveryValueAndNothingElse) {
  const Range kRanges[] = {{0, 1},           {0, 50},         {0, 100},
                           {0, 1000},        {-7, 3},         {42, 42},
                           {kMin, kMin + 2}, {kMax - 2, kMax}};
  for (const Range& range : kRanges) {
    SCOPED_TRACE(testing::Message()
                 << "[" << range.low << ", " << range.high << "]");
    auto count = static_cast<std::size_t>(range.high - range.low) + 1;
    std::vector<bool> seen(count);
    for (std::size_t draw = 0; draw < 64 * count; ++draw) {
      std::int64_t value = randomInRange(range.low, range.high);
      ASSERT_GE(value, range.low);
      ASSERT_LE(value, range.high);
      seen[static_cast<std::size_t>(value - range.low)] = true;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0);
  }
}

// Pearson's chi-square over 101 equally likely values (100 degrees of
// freedom: mean 100, standard deviation 14). The seed is fixed, so the
// result is the same on every run; the bound only has to separate a fair
// mapping from a skewed one.
TEST_F(RandomGeneratorTest, SpreadsEvenlyOverARange) {
  auto generator = seeded(kSeed);
  constexpr int kValues = 101;
  constexpr int kPerValue = 1000;
  std::vector<int> counts(kValues);
  for (int draw = 0; draw < kValues * kPerValue; ++draw) {
    ++counts[static_cast<std::size_t>(inRange(*generator, -50, 50) + 50)];
  }
  double chiSquare = 0;
  for (int count : counts) {
    double diff = count - kPerValue;
    chiSquare += diff * diff / kPerValue;
  }
  EXPECT_LT(chiSquare, 200);
}

// A count of 3 * 2^62 results does not divide 2^64, which is where biased
// mappings show. Taking the raw value modulo the count makes results below
// 2^63 come up 3/4 of the time instead of 2/3; scaling the raw value
// without rejecting any makes multiples of 3 come up 1/2 of the time
// instead of 1/3.
TEST_F(RandomGeneratorTest, NoBiasWhenTheCountDoesNotDivideTwoToThe64) {
  auto generator = seeded(kSeed);
  constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
  // [INT64_MIN, INT64_MIN + 3 * 2^62 - 1]: a count over 2^63 needs
  // negative values.
  constexpr std::int64_t kHigh = (std::int64_t{1} << 62) - 1;
  constexpr int kDraws = 30000;
  int belowHalf = 0;
  int multiplesOfThree = 0;
  for (int draw = 0; draw < kDraws; ++draw) {
    std::int64_t value = inRange(*generator, kMin, kHigh);
    ASSERT_LE(value, kHigh);
    std::uint64_t offset =
        static_cast<std::uint64_t>(value) - static_cast<std::uint64_t>(kMin);
    belowHalf += offset < kHalf ? 1 : 0;
    multiplesOfThree += offset % 3 == 0 ? 1 : 0;
  }
  // One standard deviation is under 0.003 for both.
  EXPECT_NEAR(belowHalf / double{kDraws}, 2.0 / 3, 0.02);
  EXPECT_NEAR(multiplesOfThree / double{kDraws}, 1.0 / 3, 0.02);
}

// Ranges whose width overflows int64_t; UBSan checks the arithmetic.
TEST_F(RandomGeneratorTest, HandlesRangesWiderThanInt64) {
  auto generator = seeded(kSeed);
  const Range kRanges[] = {
      {kMin, kMax}, {kMin, 0}, {-1, kMax}, {kMin + 1, kMax}};
  for (const Range& range : kRanges) {
    SCOPED_TRACE(testing::Message()
                 << "[" << range.low << ", " << range.high << "]");
    // Each half of the range holds about half the results.
    std::int64_t middle = range.low / 2 + range.high / 2;
    int belowMiddle = 0;
    for (int draw = 0; draw < 2000; ++draw) {
      std::int64_t value = inRange(*generator, range.low, range.high);
      ASSERT_GE(value, range.low);
      ASSERT_LE(value, range.high);
      belowMiddle += value < middle ? 1 : 0;
    }
    EXPECT_GT(belowMiddle, 800);
    EXPECT_LT(belowMiddle, 1200);
  }
}

// Runs `draw` from many threads at once (a latch lines them up so the draws
// really overlap) and returns everything drawn.
template <typename Draw>
std::vector<std::uint64_t> drawConcurrently(int threads, int perThread,
                                            Draw draw) {
  std::vector<std::uint64_t> drawn(
      static_cast<std::size_t>(threads * perThread));
  std::latch start(threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int i = 0; i < perThread; ++i) {
        drawn[static_cast<std::size_t>(t * perThread + i)] = draw();
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  std::sort(drawn.begin(), drawn.end());
  return drawn;
}

// The mixing function is a bijection, so a repeated output means two draws
// started from the same state.
TEST(RandomBitsTest, ConcurrentDrawsNeverRepeat) {
  std::vector<std::uint64_t> drawn =
      drawConcurrently(256, 1000, [] { return randomBits(); });
  EXPECT_EQ(std::adjacent_find(drawn.begin(), drawn.end()), drawn.end());
}

// Concurrent draws hand out exactly the outputs a single thread would get,
// in some order: no state is used twice and no step of the state is lost.
TEST_F(RandomGeneratorTest, ConcurrentDrawsTakeEveryStateExactlyOnce) {
  constexpr int kThreads = 64;
  constexpr int kPerThread = 2000;
  auto shared = seeded(kSeed);
  std::vector<std::uint64_t> drawn =
      drawConcurrently(kThreads, kPerThread, [&] { return next(*shared); });

  auto alone = seeded(kSeed);
  std::vector<std::uint64_t> expected(drawn.size());
  for (std::uint64_t& value : expected) value = next(*alone);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(drawn, expected);
  EXPECT_EQ(next(*shared), next(*alone));
}

TEST_F(RandomGeneratorTest, SameSeedSameSequenceOtherSeedOtherSequence) {
  auto first = seeded(kSeed);
  auto second = seeded(kSeed);
  auto other = seeded(kSeed + 1);
  for (int draw = 0; draw < 100; ++draw) {
    std::uint64_t value = next(*first);
    EXPECT_EQ(next(*second), value);
    EXPECT_NE(next(*other), value);
  }
}

// The programs may run with standard input closed, and then no other file
// may take descriptor 0. Seeding happens at the first draw, so this runs in
// a freshly started copy of the test program (the "threadsafe" style
// re-executes it) where nothing has drawn yet.
TEST(RandomBitsDeathTest, FirstDrawLeavesAClosedStandardInputClosed) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        close(STDIN_FILENO);
        randomBits();
        bool stillClosed = fcntl(STDIN_FILENO, F_GETFD) == -1 && errno == EBADF;
        std::_Exit(stillClosed ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace platform

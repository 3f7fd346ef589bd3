#include "philosophers-tx/fork.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "stm/atomically.h"
#include "test_support/committed_value.h"
#include "test_support/watched_threads.h"

namespace Philosophers {
namespace {

using stm::atomically;
using stm::Tx;
using test_support::WatchedThreads;
using test_support::within;
using std::chrono_literals::operator""ms;

static_assert(sizeof(Fork) == sizeof(stm::TVar<FS>),
              "a fork is its variable's handle and nothing else");
static_assert(std::is_trivially_copyable_v<Fork>);

FS stateOf(Fork fork) { return test_support::valueOf(fork.var()); }

TEST(ForkTest, ANewForkIsDownAndEachIsItsOwn) {
  Fork first = newFork();
  Fork second = newFork();
  Fork copy = first;
  EXPECT_EQ(stateOf(first), FS::Down);
  EXPECT_EQ(stateOf(second), FS::Down);
  atomically([&](Tx& tx) { takeFork(tx, copy); });
  EXPECT_EQ(stateOf(first), FS::Taken);  // the copy is the same fork
  EXPECT_EQ(stateOf(second), FS::Down);
}

TEST(ForkTest, ReleaseLeavesTheForkDownWhateverItHeld) {
  for (bool takenFirst : {false, true}) {
    Fork fork = newFork();
    if (takenFirst) atomically([&](Tx& tx) { takeFork(tx, fork); });
    atomically([&](Tx& tx) { releaseFork(tx, fork); });
    EXPECT_EQ(stateOf(fork), FS::Down) << "taken first: " << takenFirst;
  }
}

// The pick-up finds its second fork Taken: it must wait holding nothing
// (the first fork stays Down for everyone else), and take both once the
// second is put back.
TEST(ForkTest, APickUpWaitingForItsSecondForkHoldsNeitherUntilBothAreFree) {
  Fork left = newFork();
  Fork right = newFork();
  atomically([&](Tx& tx) { takeFork(tx, right); });
  std::atomic<bool> pickedUp{false};
  WatchedThreads threads(10'000ms);
  threads.start([&] {
    pickUp(left, right);
    pickedUp = true;
  });
  ASSERT_TRUE(
      within(10'000ms, [&] { return right.var().TEST_waiters() == 1; }));
  EXPECT_EQ(stateOf(left), FS::Down);
  // Another block can take the waiter's first fork meanwhile, and give it
  // back: that wakes the waiter, which finds the right fork still taken.
  atomically([&](Tx& tx) { takeFork(tx, left); });
  atomically([&](Tx& tx) { releaseFork(tx, left); });
  EXPECT_FALSE(pickedUp.load());
  atomically([&](Tx& tx) { releaseFork(tx, right); });
  threads.finish();
  EXPECT_TRUE(pickedUp.load());
  EXPECT_EQ(stateOf(left), FS::Taken);
  EXPECT_EQ(stateOf(right), FS::Taken);
}

// Two threads race for one fork: exactly one gets it, and the other only
// after the winner has put it back.
TEST(ForkTest, OfTwoBlocksTakingTheSameForkExactlyOneWins) {
  constexpr int kRounds = 300;
  Fork fork = newFork();
  std::atomic<int> holders{0};
  std::atomic<int> overlaps{0};
  WatchedThreads threads(10'000ms);
  for (int t = 0; t < 2; ++t) {
    threads.start([&] {
      for (int round = 0; round < kRounds; ++round) {
        atomically([&](Tx& tx) { takeFork(tx, fork); });
        if (holders.fetch_add(1) != 0) overlaps.fetch_add(1);
        holders.fetch_sub(1);
        atomically([&](Tx& tx) { releaseFork(tx, fork); });
        threads.tick();
      }
    });
  }
  threads.finish();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(stateOf(fork), FS::Down);
}

// The table of one philosopher: left and right are one fork, so the block
// finds its own Taken. It must wait parked, not rerun on the processor.
TEST(ForkTest, TakingOneForkTwiceWaitsParkedForEver) {
  Fork only = newFork();
  // Shared with the waiter, which outlives the test, parked.
  auto runCount = std::make_shared<std::atomic<int>>(0);
  std::atomic<int>& runs = *runCount;
  std::thread waiter([only, runCount] {
    atomically([&](Tx& tx) {
      runCount->fetch_add(1);
      takeFork(tx, only);
      takeFork(tx, only);
    });
  });
  clockid_t waiterClock = test_support::cpuClockOf(waiter);
  waiter.detach();  // parked for good, like the one philosopher's thread
  ASSERT_TRUE(within(10'000ms, [&] { return only.var().TEST_waiters() == 1; }));
  auto before = test_support::cpuTime(waiterClock);
  // Processor time can only be judged over a stretch of time: this pause is
  // what is measured, not a wait for another thread.
  std::this_thread::sleep_for(200ms);
  auto used = test_support::cpuTime(waiterClock) - before;
  EXPECT_LT(used, 20ms);
  EXPECT_EQ(runs.load(), 1);
  EXPECT_EQ(stateOf(only), FS::Down);
  // A put-back changes what the block read: it runs once more, finds its
  // own Taken again and parks again.
  atomically([&](Tx& tx) { releaseFork(tx, only); });
  ASSERT_TRUE(within(10'000ms, [&] { return runs.load() == 2; }));
  ASSERT_TRUE(within(10'000ms, [&] { return only.var().TEST_waiters() == 1; }));
  EXPECT_EQ(stateOf(only), FS::Down);
}

// Philosophers round a table, each taking its two neighbouring forks in one
// block and putting both back in another. No fork is ever held twice and
// every philosopher keeps getting its meals.
class ForkRingTest : public ::testing::TestWithParam<int> {};

TEST_P(ForkRingTest, NoForkIsHeldTwiceAndEveryoneEats) {
  const int seats = GetParam();
  constexpr int kMeals = 1500;
  std::vector<Fork> forks;
  for (int i = 0; i < seats; ++i) forks.push_back(newFork());
  std::vector<std::atomic<int>> holders(seats);
  std::vector<int> meals(seats, 0);
  std::atomic<int> doubleHolds{0};
  WatchedThreads threads(10'000ms);
  for (int i = 0; i < seats; ++i) {
    threads.start([&, i] {
      int left = i;
      int right = (i + 1) % seats;
      for (int meal = 0; meal < kMeals; ++meal) {
        pickUp(forks[left], forks[right]);
        if (holders[left].fetch_add(1) != 0) doubleHolds.fetch_add(1);
        if (holders[right].fetch_add(1) != 0) doubleHolds.fetch_add(1);
        ++meals[i];
        holders[left].fetch_sub(1);
        holders[right].fetch_sub(1);
        putBack(forks[left], forks[right]);
        threads.tick();
      }
    });
  }
  threads.finish();
  EXPECT_EQ(doubleHolds.load(), 0);
  for (int i = 0; i < seats; ++i) {
    EXPECT_EQ(meals[i], kMeals) << "philosopher " << i;
    EXPECT_EQ(stateOf(forks[i]), FS::Down) << "fork " << i;
    EXPECT_EQ(forks[i].var().TEST_waiters(), 0u) << "fork " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, ForkRingTest, ::testing::Values(2, 5, 16),
                         [](const auto& info) {
                           return std::to_string(info.param) + "Seats";
                         });

}  // namespace
}  // namespace Philosophers

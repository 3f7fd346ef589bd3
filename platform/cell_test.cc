#include "platform/cell.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace platform {
namespace {

using std::chrono::steady_clock;

// Waits until `cell` has `count` waiters. A thread blocked inside the cell
// cannot signal anything, so the test watches the cell itself; the
// deadline turns a lost thread into a failure instead of a hang.
void awaitWaiters(Cell& cell, std::size_t count) {
  const auto deadline = steady_clock::now() + std::chrono::seconds(10);
  while (cell.waiting() != count) {
    ASSERT_LT(steady_clock::now(), deadline) << "waiters never arrived";
    std::this_thread::yield();
  }
}

// Records the order in which threads got past their blocking call.
class Arrivals {
 public:
  void add(int who) {
    std::lock_guard<std::mutex> hold(mu_);
    order_.push_back(who);
  }
  std::vector<int> order() {
    std::lock_guard<std::mutex> hold(mu_);
    return order_;
  }
  void awaitCount(std::size_t count) {
    const auto deadline = steady_clock::now() + std::chrono::seconds(10);
    while (order().size() < count) {
      ASSERT_LT(steady_clock::now(), deadline) << "a waiter was never served";
      std::this_thread::yield();
    }
  }

 private:
  std::mutex mu_;
  std::vector<int> order_;
};

// Starts waiters 1..count one at a time, each calling `blockingCall`, and
// lets the next start only once the previous one is queued, so the arrival
// order is known.
std::vector<std::thread> queueWaiters(Cell& cell, int count,
                                      std::function<void()> blockingCall,
                                      Arrivals& arrivals) {
  std::vector<std::thread> threads;
  for (int who = 1; who <= count; ++who) {
    threads.emplace_back([&, who, blockingCall] {
      blockingCall();
      arrivals.add(who);
    });
    awaitWaiters(cell, static_cast<std::size_t>(who));
  }
  return threads;
}

TEST(CellTest, PutAndTakeAlternateWithoutWaiting) {
  Cell cell;
  for (int i = 0; i < 3; ++i) {
    cell.put();
    cell.take();
  }
  EXPECT_EQ(cell.waiting(), 0u);
}

TEST(CellTest, PutWaitsWhileFullAndWaitersAreServedInArrivalOrder) {
  Cell cell;
  cell.put();
  Arrivals arrivals;
  auto threads = queueWaiters(cell, 3, [&] { cell.put(); }, arrivals);
  EXPECT_TRUE(arrivals.order().empty()) << "put() went on while the cell was full";

  for (std::size_t served = 1; served <= 3; ++served) {
    cell.take();
    arrivals.awaitCount(served);
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(arrivals.order(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(cell.waiting(), 0u);
  cell.take();  // the last waiter's token is in the cell
}

TEST(CellTest, TakeWaitsWhileEmptyAndWaitersAreServedInArrivalOrder) {
  Cell cell;
  Arrivals arrivals;
  auto threads = queueWaiters(cell, 3, [&] { cell.take(); }, arrivals);
  EXPECT_TRUE(arrivals.order().empty()) << "take() went on while the cell was empty";

  for (std::size_t served = 1; served <= 3; ++served) {
    cell.put();
    arrivals.awaitCount(served);
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(arrivals.order(), (std::vector<int>{1, 2, 3}));
  cell.put();  // every token was taken: the cell is empty again
  cell.take();
}

// The freed slot belongs to the longest waiter at once: a put() that comes
// after the take() but before that waiter has woken must queue behind it.
TEST(CellTest, LateComerCannotOvertakeAWaiterThatWasHandedTheSlot) {
  Cell cell;
  cell.put();
  Arrivals arrivals;
  auto threads = queueWaiters(cell, 1, [&] { cell.put(); }, arrivals);
  cell.take();
  threads.emplace_back([&] {
    cell.put();
    arrivals.add(2);
  });
  arrivals.awaitCount(1);
  awaitWaiters(cell, 1);
  cell.take();
  arrivals.awaitCount(2);
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(arrivals.order(), (std::vector<int>{1, 2}));
  cell.take();
}

// Used as a lock, the cell must give mutual exclusion and make each
// holder's writes visible to the next (checked by ThreadSanitizer too).
TEST(CellTest, ActsAsALockAcrossManyThreads) {
  Cell lock;
  constexpr int kThreads = 8;
  constexpr int kRounds = 2000;
  long counter = 0;  // guarded by `lock` alone
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        lock.put();
        ++counter;
        lock.take();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter, long{kThreads} * kRounds);
}

}  // namespace
}  // namespace platform

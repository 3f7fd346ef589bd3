#include "platform/cell.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "test_support/watched_threads.h"

namespace platform {
namespace {

using std::chrono_literals::operator""ms;
using test_support::WatchedThreads;
using test_support::within;

// Waits until `cell` has `count` waiters. A thread blocked inside the cell
// cannot signal anything, so the test watches the cell itself; the
// deadline turns a lost thread into a failure instead of a hang.
void awaitWaiters(Cell& cell, std::size_t count) {
  ASSERT_TRUE(within(10'000ms, [&] { return cell.TEST_waiting() == count; }))
      << "waiters never arrived";
}

// Records the order in which threads got past their blocking call.
class Arrivals {
 public:
  void add(int who) {
    std::lock_guard<std::mutex> hold(mu_);
    order_.push_back(who);
    added_.notify_all();
  }
  std::vector<int> order() {
    std::lock_guard<std::mutex> hold(mu_);
    return order_;
  }
  void awaitCount(std::size_t count) {
    std::unique_lock<std::mutex> hold(mu_);
    ASSERT_TRUE(added_.wait_for(hold, 10'000ms, [&] {
      return order_.size() >= count;
    })) << "a waiter was never served";
  }

 private:
  std::mutex mu_;
  std::condition_variable added_;
  std::vector<int> order_;
};

// Starts waiters 1..count one at a time, each calling `blockingCall`, and
// lets the next start only once the previous one is queued, so the arrival
// order is known.
void queueWaiters(WatchedThreads& threads, Cell& cell, int count,
                  std::function<void()> blockingCall, Arrivals& arrivals) {
  for (int who = 1; who <= count; ++who) {
    threads.start([&arrivals, who, blockingCall] {
      blockingCall();
      arrivals.add(who);
    });
    awaitWaiters(cell, static_cast<std::size_t>(who));
  }
}

TEST(CellTest, PutAndTakeAlternateWithoutWaiting) {
  Cell cell;
  for (int i = 0; i < 3; ++i) {
    cell.put();
    cell.take();
  }
  EXPECT_EQ(cell.TEST_waiting(), 0u);
}

TEST(CellTest, PutWaitsWhileFullAndWaitersAreServedInArrivalOrder) {
  Cell cell;
  cell.put();
  Arrivals arrivals;
  WatchedThreads threads(10'000ms);
  queueWaiters(
      threads, cell, 3, [&] { cell.put(); }, arrivals);
  EXPECT_TRUE(arrivals.order().empty())
      << "put() went on while the cell was full";

  for (std::size_t served = 1; served <= 3; ++served) {
    cell.take();
    arrivals.awaitCount(served);
  }
  threads.finish();
  EXPECT_EQ(arrivals.order(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(cell.TEST_waiting(), 0u);
  cell.take();  // the last waiter's token is in the cell
}

TEST(CellTest, TakeWaitsWhileEmptyAndWaitersAreServedInArrivalOrder) {
  Cell cell;
  Arrivals arrivals;
  WatchedThreads threads(10'000ms);
  queueWaiters(
      threads, cell, 3, [&] { cell.take(); }, arrivals);
  EXPECT_TRUE(arrivals.order().empty())
      << "take() went on while the cell was empty";

  for (std::size_t served = 1; served <= 3; ++served) {
    cell.put();
    arrivals.awaitCount(served);
  }
  threads.finish();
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
  WatchedThreads threads(10'000ms);
  queueWaiters(
      threads, cell, 1, [&] { cell.put(); }, arrivals);
  cell.take();
  threads.start([&] {
    cell.put();
    arrivals.add(2);
  });
  arrivals.awaitCount(1);
  awaitWaiters(cell, 1);
  cell.take();
  arrivals.awaitCount(2);
  threads.finish();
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
  WatchedThreads threads(10'000ms);
  for (int t = 0; t < kThreads; ++t) {
    threads.start([&] {
      for (int i = 0; i < kRounds; ++i) {
        lock.put();
        ++counter;
        lock.take();
        threads.tick();
      }
    });
  }
  threads.finish();
  EXPECT_EQ(counter, long{kThreads} * kRounds);
}

}  // namespace
}  // namespace platform

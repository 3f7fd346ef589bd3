// retry(): the waiting thread is woken by the commits that change what it
// read, by those only, once each, and leaves no wait list entries behind.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "stm/atomically.h"
#include "test_support/committed_value.h"
#include "test_support/watched_threads.h"

namespace stm {
namespace {

using test_support::valueOf;

using std::chrono_literals::operator""ms;
using test_support::WatchedThreads;
using test_support::within;

template <TxValue T>
void set(TVar<T> var, T value) {
  atomically([&](Tx& tx) { tx.write(var, value); });
}

// Two threads hand a flag back and forth, each waiting by retry for the
// other's commit. The commit regularly lands between the waiter's read and
// its parking; if that wake-up were lost, both would wait for ever and the
// watch would end the run.
TEST(TxRetryTest, NoWakeUpIsLostOverManyRounds) {
  constexpr int kRounds = 3000;
  TVar<bool> flag = newTVar(false);
  WatchedThreads threads(10'000ms);
  int sets = 0;
  int clears = 0;
  threads.start([&] {
    for (int round = 0; round < kRounds; ++round) {
      atomically([&](Tx& tx) {
        if (tx.read(flag)) tx.retry();
        tx.write(flag, true);
      });
      ++sets;
      threads.tick();
    }
  });
  threads.start([&] {
    for (int round = 0; round < kRounds; ++round) {
      atomically([&](Tx& tx) {
        if (!tx.read(flag)) tx.retry();
        tx.write(flag, false);
      });
      ++clears;
      threads.tick();
    }
  });
  threads.finish();
  EXPECT_EQ(sets, kRounds);
  EXPECT_EQ(clears, kRounds);
  EXPECT_FALSE(valueOf(flag));
  EXPECT_EQ(flag.TEST_waiters(), 0u);
}

// Each thread waits on a variable of its own; the variables are then
// written one by one. A commit that woke anyone but the waiter of its own
// variable would make that thread run its block a third time.
TEST(TxRetryTest, ACommitWakesOnlyTheBlocksWaitingOnWhatItWrote) {
  constexpr int kThreads = 24;
  std::vector<TVar<int>> vars;
  for (int i = 0; i < kThreads; ++i) vars.push_back(newTVar(0));
  std::vector<std::atomic<int>> runs(kThreads);
  WatchedThreads threads(10'000ms);
  for (int i = 0; i < kThreads; ++i) {
    threads.start([&, i] {
      atomically([&](Tx& tx) {
        runs[i].fetch_add(1);
        if (tx.read(vars[i]) == 0) tx.retry();
      });
    });
  }
  for (TVar<int> var : vars) {
    ASSERT_TRUE(within(10'000ms, [&] { return var.TEST_waiters() == 1; }));
  }
  for (TVar<int> var : vars) set(var, 1);
  threads.finish();
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(runs[i].load(), 2) << "thread " << i;
    EXPECT_EQ(vars[i].TEST_waiters(), 0u) << "variable " << i;
  }
}

// More waiters on one variable than one batch of wake-ups: one commit must
// wake every one of them, each exactly once.
TEST(TxRetryTest, ACommitWakesEveryBlockWaitingOnWhatItWrote) {
  constexpr int kThreads = 40;
  TVar<int> gate = newTVar(0);
  std::atomic<int> runs{0};
  WatchedThreads threads(10'000ms);
  for (int i = 0; i < kThreads; ++i) {
    threads.start([&] {
      atomically([&](Tx& tx) {
        runs.fetch_add(1);
        if (tx.read(gate) == 0) tx.retry();
      });
    });
  }
  ASSERT_TRUE(
      within(10'000ms, [&] { return gate.TEST_waiters() == kThreads; }));
  set(gate, 1);
  threads.finish();
  EXPECT_EQ(runs.load(), 2 * kThreads);
  EXPECT_EQ(gate.TEST_waiters(), 0u);
}

// A block that read two variables is woken through either; its entry on
// the other one must go, or the lists would grow by one each round.
TEST(TxRetryTest, WaitListsDoNotGrowOverManyWaits) {
  constexpr int kRounds = 500;
  TVar<int> a = newTVar(0);
  TVar<int> b = newTVar(0);
  TVar<int> seen = newTVar(0);
  WatchedThreads threads(10'000ms);
  threads.start([&] {
    int last = 0;
    while (last < kRounds) {
      last = atomically([&](Tx& tx) {
        int newest = std::max(tx.read(a), tx.read(b));
        if (newest <= last) tx.retry();
        tx.write(seen, newest);
        return newest;
      });
      threads.tick();
    }
  });
  std::size_t mostListed = 0;
  for (int round = 1; round <= kRounds; ++round) {
    set(round % 2 == 1 ? a : b, round);
    atomically([&](Tx& tx) {
      if (tx.read(seen) < round) tx.retry();
    });
    mostListed = std::max({mostListed, a.TEST_waiters(), b.TEST_waiters()});
  }
  threads.finish();
  EXPECT_LE(mostListed, 1u);
  EXPECT_EQ(a.TEST_waiters(), 0u);
  EXPECT_EQ(b.TEST_waiters(), 0u);
  EXPECT_EQ(seen.TEST_waiters(), 0u);
}

struct Refused : std::runtime_error {
  Refused() : std::runtime_error("refused") {}
};

// A block that writes the awaited variable and then throws took no effect,
// so it must not wake the waiter; the next real commit must.
TEST(TxRetryTest, AnAbandonedWriteWakesNoOneAndLaterCommitsStillDo) {
  TVar<int> x = newTVar(0);
  std::atomic<int> runs{0};
  int woke = 0;
  WatchedThreads threads(10'000ms);
  threads.start([&] {
    woke = atomically([&](Tx& tx) {
      runs.fetch_add(1);
      int now = tx.read(x);
      if (now == 0) tx.retry();
      return now;
    });
  });
  ASSERT_TRUE(within(10'000ms, [&] { return x.TEST_waiters() == 1; }));
  EXPECT_THROW(atomically([&](Tx& tx) {
                 tx.write(x, 1);
                 throw Refused();
               }),
               Refused);
  set(x, 2);
  threads.finish();
  EXPECT_EQ(woke, 2);
  EXPECT_EQ(runs.load(), 2);
  EXPECT_EQ(x.TEST_waiters(), 0u);
}

// What a block does after it caught the retry and carried on.
enum class AfterSwallowing { kWritesOn, kThrowsItsOwn };

class TxSwallowedRetryTest : public ::testing::TestWithParam<AfterSwallowing> {
};

// A block that catches the retry and carries on must still be abandoned:
// nothing it writes takes effect, a later write throws again, an exception
// of its own from that run is dropped, and it runs again once what it read
// changes.
TEST_P(TxSwallowedRetryTest, TheRunIsAbandonedAllTheSame) {
  const AfterSwallowing after = GetParam();
  TVar<int> flag = newTVar(0);
  TVar<int> out = newTVar(0);
  std::atomic<int> runs{0};
  bool threwAgain = false;
  bool ownEscaped = false;
  WatchedThreads threads(10'000ms);
  threads.start([&] {
    try {
      atomically([&](Tx& tx) {
        runs.fetch_add(1);
        int now = tx.read(flag);
        tx.write(out, 99);
        if (now != 0) {
          tx.write(out, now);
          return;
        }
        try {
          tx.retry();
        } catch (...) {
          // Deliberately swallowed; the run is over all the same.
        }
        if (after == AfterSwallowing::kThrowsItsOwn) throw Refused();
        try {
          tx.write(out, 98);
        } catch (...) {
          threwAgain = true;
        }
      });
    } catch (const Refused&) {
      ownEscaped = true;
    }
  });
  ASSERT_TRUE(within(10'000ms, [&] { return flag.TEST_waiters() == 1; }));
  EXPECT_EQ(valueOf(out), 0);
  set(flag, 7);
  threads.finish();
  EXPECT_EQ(threwAgain, after == AfterSwallowing::kWritesOn);
  EXPECT_FALSE(ownEscaped);
  EXPECT_EQ(runs.load(), 2);
  EXPECT_EQ(valueOf(out), 7);
}

INSTANTIATE_TEST_SUITE_P(Blocks, TxSwallowedRetryTest,
                         ::testing::Values(AfterSwallowing::kWritesOn,
                                           AfterSwallowing::kThrowsItsOwn),
                         [](const auto& info) {
                           return info.param == AfterSwallowing::kWritesOn
                                      ? std::string("WritesOn")
                                      : std::string("ThrowsItsOwn");
                         });

}  // namespace
}  // namespace stm

// Blocks running at the same time on several threads: each one sees a
// single consistent state at every step, and commits all or nothing.
#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdint>
#include <latch>
#include <random>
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

// Writers keep x == y; readers compare them inside the block, after each
// read. Checking only at commit would not do: a block that went on with a
// mixed view could loop, divide by zero or index out of bounds before it
// ever reached its commit.
TEST(TxConsistencyTest, NoBlockSeesHalfOfAnotherBlocksCommit) {
  constexpr int kWriters = 3;
  constexpr int kReaders = 3;
  constexpr int kWrites = 3000;
  constexpr long kMinReads = 1000;
  TVar<std::int64_t> x = newTVar<std::int64_t>(0);
  TVar<std::int64_t> y = newTVar<std::int64_t>(0);
  std::atomic<int> writersLeft{kWriters};
  std::atomic<long> mixedViews{0};
  std::atomic<long> readerRuns{0};
  std::atomic<long> writes{0};
  std::latch started(kWriters + kReaders);  // readers overlap the writes
  WatchedThreads threads(10'000ms);
  for (int w = 0; w < kWriters; ++w) {
    threads.start([&] {
      started.arrive_and_wait();
      // Writing goes on until the readers have had their chance as well.
      for (int i = 0;
           i < kWrites || (readerRuns.load() < kMinReads && i < 100 * kWrites);
           ++i) {
        atomically([&](Tx& tx) {
          std::int64_t next = tx.read(x) + 1;
          tx.write(x, next);
          tx.write(y, next);
        });
        writes.fetch_add(1);
        threads.tick();
      }
      writersLeft.fetch_sub(1);
    });
  }
  for (int r = 0; r < kReaders; ++r) {
    threads.start([&] {
      started.arrive_and_wait();
      while (writersLeft.load() > 0) {
        atomically([&](Tx& tx) {
          readerRuns.fetch_add(1);
          std::int64_t first = tx.read(y);
          if (tx.read(x) != first) mixedViews.fetch_add(1);
        });
        threads.tick();
      }
    });
  }
  threads.finish();
  EXPECT_EQ(mixedViews.load(), 0);
  EXPECT_GE(readerRuns.load(), kMinReads);
  EXPECT_EQ(valueOf(x), writes.load());
  EXPECT_EQ(valueOf(y), writes.load());
}

struct TransferCase {
  int accounts;
  int legs;  // accounts touched by one transfer
};

class TxTransferTest : public ::testing::TestWithParam<TransferCase> {};

// Random transfers among the accounts, while auditors add all of them up
// inside one block. A commit seen in part, or taking effect in part, breaks
// the sum; few accounts make conflicts frequent, many make blocks long.
TEST_P(TxTransferTest, TransfersConserveTheSum) {
  constexpr int kThreads = 4;
  constexpr int kTransfers = 2000;
  constexpr std::int64_t kEach = 1000;
  constexpr long kMinAudits = 200;
  const TransferCase shape = GetParam();
  std::vector<TVar<std::int64_t>> accounts;
  for (int i = 0; i < shape.accounts; ++i) {
    accounts.push_back(newTVar<std::int64_t>(kEach));
  }
  const std::int64_t total = kEach * shape.accounts;
  std::atomic<int> moversLeft{kThreads};
  std::atomic<long> wrongSums{0};
  std::atomic<long> audits{0};
  std::latch started(kThreads + 1);  // the audits overlap the transfers
  WatchedThreads threads(10'000ms);
  for (int t = 0; t < kThreads; ++t) {
    threads.start([&, t] {
      started.arrive_and_wait();
      // Transfers go on until the audits have had their chance as well.
      std::mt19937 random(1234 + t);
      std::uniform_int_distribution<int> pick(0, shape.accounts - 1);
      std::uniform_int_distribution<std::int64_t> amount(-50, 50);
      for (int i = 0; i < kTransfers ||
                      (audits.load() < kMinAudits && i < 100 * kTransfers);
           ++i) {
        std::vector<int> legs(shape.legs);
        for (int& leg : legs) leg = pick(random);
        std::int64_t moved = amount(random);
        atomically([&](Tx& tx) {
          // Each leg passes `moved` on to the next; the last pays the first.
          for (int leg : legs) {
            TVar<std::int64_t> account = accounts[leg];
            tx.write(account, tx.read(account) - moved);
          }
          for (int leg : legs) {
            TVar<std::int64_t> account = accounts[leg];
            tx.write(account, tx.read(account) + moved);
          }
          TVar<std::int64_t> first = accounts[legs.front()];
          TVar<std::int64_t> last = accounts[legs.back()];
          tx.write(first, tx.read(first) + moved);
          tx.write(last, tx.read(last) - moved);
        });
        threads.tick();
      }
      moversLeft.fetch_sub(1);
    });
  }
  threads.start([&] {
    started.arrive_and_wait();
    while (moversLeft.load() > 0) {
      std::int64_t sum = atomically([&](Tx& tx) {
        std::int64_t inBlock = 0;
        for (TVar<std::int64_t> account : accounts) inBlock += tx.read(account);
        return inBlock;
      });
      audits.fetch_add(1);
      if (sum != total) wrongSums.fetch_add(1);
      threads.tick();
    }
  });
  threads.finish();
  EXPECT_EQ(wrongSums.load(), 0);
  EXPECT_GE(audits.load(), kMinAudits);
  std::int64_t sum = 0;
  for (TVar<std::int64_t> account : accounts) sum += valueOf(account);
  EXPECT_EQ(sum, total);
}

INSTANTIATE_TEST_SUITE_P(Shapes, TxTransferTest,
                         ::testing::Values(TransferCase{2, 2},
                                           TransferCase{8, 3},
                                           TransferCase{512, 4}),
                         [](const auto& info) {
                           return std::to_string(info.param.accounts) +
                                  "Accounts" + std::to_string(info.param.legs) +
                                  "Legs";
                         });

// Each of two blocks writes one variable only if both are still 0. Run one
// after the other, exactly one of them writes. A commit that did not check
// its reads again would let both write ("write skew").
TEST(TxConsistencyTest, BlocksThatReadWhatTheOtherWritesAreSerialised) {
  constexpr int kRounds = 1500;
  TVar<int> a = newTVar(0);
  TVar<int> b = newTVar(0);
  int bothWrote = 0;
  int noneWrote = 0;
  auto claim = [&](TVar<int> mine) {
    atomically([&](Tx& tx) {
      if (tx.read(a) + tx.read(b) == 0) tx.write(mine, 1);
    });
  };
  std::barrier roundStart(3);
  std::barrier roundEnd(3);
  WatchedThreads threads(10'000ms);
  for (TVar<int> mine : {a, b}) {
    threads.start([&, mine] {
      for (int round = 0; round < kRounds; ++round) {
        roundStart.arrive_and_wait();
        claim(mine);
        roundEnd.arrive_and_wait();
      }
    });
  }
  threads.start([&] {  // the referee: checks and resets between rounds
    for (int round = 0; round < kRounds; ++round) {
      roundStart.arrive_and_wait();
      roundEnd.arrive_and_wait();
      int written = valueOf(a) + valueOf(b);
      bothWrote += written == 2;
      noneWrote += written == 0;
      atomically([&](Tx& tx) {
        tx.write(a, 0);
        tx.write(b, 0);
      });
      threads.tick();
    }
  });
  threads.finish();
  EXPECT_EQ(bothWrote, 0);
  EXPECT_EQ(noneWrote, 0);
}

}  // namespace
}  // namespace stm

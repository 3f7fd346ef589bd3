// What blocks cost, counted rather than timed: work that must stay linear
// in the size of a block. (Times are for bench/stm_benchmark.)
#include <chrono>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "stm/atomically.h"
#include "test_support/watched_threads.h"

namespace stm {
namespace {

using std::chrono_literals::operator""ms;
using test_support::WatchedThreads;

// Variables made one by one each carry a newer version than the one made
// before. A thread that has run no block knows only the oldest clock value,
// so reading them in that order finds a newer version at every read; if
// each of those checked all earlier reads again, the block would cost the
// square of its reads.
TEST(TxCostTest, AReaderFarBehindTheClockChecksItsReadsAgainOnlyOnce) {
  constexpr int kVars = 2000;
  std::vector<TVar<int>> vars;
  for (int i = 0; i < kVars; ++i) vars.push_back(newTVar(i));
  long sum = 0;
  std::uint64_t rechecked = 0;
  WatchedThreads threads(10'000ms);
  threads.start([&] {  // a new thread: its known clock value is 0
    atomically([&](Tx& tx) {
      std::uint64_t before = tx.TEST_readsRechecked();
      sum = 0;
      for (TVar<int> var : vars) sum += tx.read(var);
      rechecked = tx.TEST_readsRechecked() - before;
    });
  });
  threads.finish();
  EXPECT_EQ(sum, long{kVars} * (kVars - 1) / 2);
  EXPECT_LE(rechecked, std::uint64_t{kVars});
}

}  // namespace
}  // namespace stm

// The progress guarantee: a block that loses every conflict still ends,
// because after a number of lost runs it runs alone and cannot lose.
#include <chrono>
#include <semaphore>

#include <gtest/gtest.h>

#include "stm/atomically.h"
#include "test_support/committed_value.h"
#include "test_support/watched_threads.h"

namespace stm {
namespace {

using test_support::valueOf;

using std::chrono_literals::operator""ms;
using test_support::WatchedThreads;

// The victim reads x, then, in every run that is not alone, lets the rival
// commit to x before it tries to commit itself, so each of those runs loses.
// Without the fallback the victim would never finish; with it, the last run
// is the lone one, and that run takes effect with what it read.
TEST(TxAloneTest, ABlockThatKeepsLosingEndsByRunningAlone) {
  TVar<int> x = newTVar(0);
  TVar<int> copy = newTVar(-1);
  std::binary_semaphore rivalGo(0);
  std::binary_semaphore rivalDone(0);
  bool stop = false;
  int runs = 0;
  int aloneRuns = 0;
  bool lastRunAlone = false;
  WatchedThreads threads(10'000ms);
  threads.start([&] {  // the rival
    for (;;) {
      rivalGo.acquire();
      if (stop) return;
      atomically([&](Tx& tx) { tx.write(x, tx.read(x) + 1); });
      rivalDone.release();
    }
  });
  threads.start([&] {  // the victim
    atomically([&](Tx& tx) {
      ++runs;
      lastRunAlone = tx.TEST_runsAlone();
      aloneRuns += lastRunAlone;
      int seen = tx.read(x);
      if (!tx.TEST_runsAlone()) {
        rivalGo.release();
        rivalDone.acquire();
      }
      tx.write(copy, seen);
    });
    stop = true;
    rivalGo.release();
  });
  threads.finish();
  EXPECT_GT(runs, 1);
  EXPECT_EQ(aloneRuns, 1);
  EXPECT_TRUE(lastRunAlone);
  EXPECT_EQ(valueOf(x), runs - 1);  // one rival commit per lost run
  EXPECT_EQ(valueOf(copy), valueOf(x));
}

}  // namespace
}  // namespace stm

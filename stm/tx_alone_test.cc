// The progress guarantee: a block that loses every conflict still ends,
// because after a number of lost runs it runs alone, and a lone run cannot
// be lost, not even to a commit of a third thread that is under way.
#include <chrono>
#include <ostream>
#include <semaphore>
#include <string>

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

using Stage = Tx::TEST_CommitStage;

// A third thread's commit of z, held up with z locked when the lone run
// comes to z: either before it took its version (it will find the lone
// run and back off, then commit after it) or after (it will finish first).
enum class Third { kNone, kBacksOff, kPastTheClock };

struct LoneRunCase {
  const char* name;
  Third third;
  bool loneRunWritesZ;  // writes z without reading it, else reads it
  int zSeen;            // by the lone run, when it reads z
  int zAtTheEnd;
};

void PrintTo(const LoneRunCase& shape, std::ostream* out) {
  *out << shape.name;
}

class TxAloneTest : public ::testing::TestWithParam<LoneRunCase> {};

// The victim reads x, then, in every run that is not alone, lets the rival
// commit to x before it tries to commit itself, so each of those runs loses.
// Without the fallback the victim would never finish; with it, the last run
// is the lone one, and that run takes effect with what it read. Only the
// lone run touches z, and it must wait for the third thread's lock on z
// rather than give up and run alone a second time.
TEST_P(TxAloneTest, ABlockThatKeepsLosingRunsAloneOnceAndTakesEffect) {
  const LoneRunCase shape = GetParam();
  TVar<int> x = newTVar(0);
  TVar<int> z = newTVar(0);
  TVar<int> copyOfX = newTVar(-1);
  TVar<int> copyOfZ = newTVar(-1);
  std::binary_semaphore rivalGo(0);
  std::binary_semaphore rivalDone(0);
  std::binary_semaphore thirdHolds(0);
  std::binary_semaphore thirdGo(0);
  bool stop = false;
  int runs = 0;
  int aloneRuns = 0;
  bool lastRunAlone = false;
  WatchedThreads threads(10'000ms);
  if (shape.third != Third::kNone) {
    threads.start([&] {
      bool first = true;
      atomically([&](Tx& tx) {
        tx.write(z, 1);
        if (!first) return;  // the commit that backed off, again
        first = false;
        Stage stage = shape.third == Third::kBacksOff ? Stage::kLocked
                                                      : Stage::kVersioned;
        tx.TEST_pauseCommit(stage, [&] {
          thirdHolds.release();
          thirdGo.acquire();
        });
      });
    });
    thirdHolds.acquire();  // z is locked from here on
  }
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
      } else if (shape.loneRunWritesZ) {
        tx.write(z, 2);
      } else {
        tx.write(copyOfZ, tx.read(z));
      }
      tx.write(copyOfX, seen);
    });
    stop = true;
    rivalGo.release();
  });
  if (shape.third != Third::kNone) {
    // The lone run waits for z: only then does the third commit go on.
    EXPECT_TRUE(within(10'000ms, [&] { return z.TEST_waiters() == 1; }));
    thirdGo.release();
  }
  threads.finish();
  EXPECT_GT(runs, 1);
  EXPECT_EQ(aloneRuns, 1);
  EXPECT_TRUE(lastRunAlone);
  EXPECT_EQ(valueOf(x), runs - 1);  // one rival commit per lost run
  EXPECT_EQ(valueOf(copyOfX), valueOf(x));
  EXPECT_EQ(valueOf(copyOfZ), shape.zSeen);
  EXPECT_EQ(valueOf(z), shape.zAtTheEnd);
}

INSTANTIATE_TEST_SUITE_P(
    ThirdCommits, TxAloneTest,
    ::testing::Values(LoneRunCase{"NoThirdCommit", Third::kNone, false, 0, 0},
                      LoneRunCase{"ReadsPastACommitThatBacksOff",
                                  Third::kBacksOff, false, 0, 1},
                      LoneRunCase{"ReadsPastACommitPastTheClock",
                                  Third::kPastTheClock, false, 1, 1},
                      LoneRunCase{"WritesPastACommitThatBacksOff",
                                  Third::kBacksOff, true, -1, 1},
                      LoneRunCase{"WritesPastACommitPastTheClock",
                                  Third::kPastTheClock, true, -1, 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace stm

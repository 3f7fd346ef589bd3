// The end of the version clock: versions have 62 bits, the last one is
// still used like any other, and a commit past it ends the process instead
// of letting versions wrap. The clock is moved near its end by hand (a
// billion commits a second would take 146 years to get there), and only
// ever forwards, so each test leaves the process as it found it for the
// tests after it.
#include <chrono>

#include <gtest/gtest.h>

#include "stm/atomically.h"
#include "stm/internal/clock.h"
#include "test_support/committed_value.h"
#include "test_support/watched_threads.h"

namespace stm {
namespace {

using test_support::valueOf;

using std::chrono_literals::operator""ms;
using internal::kLastVersion;
using test_support::WatchedThreads;

// Death tests run first, in a process of their own, before the other test
// has moved the clock to its last version.
TEST(TxClockDeathTest, ACommitPastTheLastVersionEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TVar<int> a = newTVar(0);
  EXPECT_DEATH(
      {
        internal::TEST_setClock(kLastVersion);
        atomically([&](Tx& tx) { tx.write(a, 1); });
      },
      "version clock of the transactional variables has run out");
}

// A pair written together under the last version is seen whole, also by a
// thread that knows only the oldest clock value.
TEST(TxClockTest, TheLastVersionIsUsedLikeAnyOther) {
  TVar<int> a = newTVar(0);
  TVar<int> b = newTVar(0);
  internal::TEST_setClock(kLastVersion - 1);
  atomically([&](Tx& tx) {
    tx.write(a, 7);
    tx.write(b, 7);
  });
  int seenA = 0;
  int seenB = 0;
  WatchedThreads threads(10'000ms);
  threads.start([&] {
    atomically([&](Tx& tx) {
      seenA = tx.read(a);
      seenB = tx.read(b);
    });
  });
  threads.finish();
  EXPECT_EQ(seenA, 7);
  EXPECT_EQ(seenB, 7);
  EXPECT_EQ(valueOf(a), 7);
}

}  // namespace
}  // namespace stm

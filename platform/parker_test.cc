#include "platform/parker.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(ParkerTest, PermitLeftBeforeParkIsTakenWithoutBlocking) {
  Parker& self = Parker::current();
  self.unpark();
  self.park();  // would block for ever if the permit were lost
  SUCCEED();
}

// Ping-pong between two threads: each round hands a plain int over with
// unpark() and reads it after park(), so a lost wake-up hangs the test and a
// missing memory order shows up as a wrong value (or a ThreadSanitizer
// report).
TEST(ParkerTest, UnparkWakesAParkedThreadAndPublishesItsWrites) {
  constexpr int kRounds = 2000;
  Parker& main = Parker::current();
  std::atomic<Parker*> waiterParker{nullptr};
  int toWaiter = 0;
  int toMain = 0;
  std::thread waiter([&] {
    waiterParker.store(&Parker::current());
    main.unpark();
    for (int round = 1; round <= kRounds; ++round) {
      Parker::current().park();
      toMain = toWaiter;
      main.unpark();
    }
  });
  main.park();  // the waiter's parker is known
  int answered = 0;
  for (int round = 1; round <= kRounds; ++round) {
    toWaiter = round;
    waiterParker.load()->unpark();
    main.park();
    if (toMain == round) ++answered;
  }
  waiter.join();
  EXPECT_EQ(answered, kRounds);
}

TEST(ParkerTest, ManyUnparksLeaveAtMostOnePermit) {
  Parker& self = Parker::current();
  self.unpark();
  self.unpark();
  self.park();
  // A second park must block: show it by having another thread release it.
  std::atomic<bool> released{false};
  std::thread releaser([&] {
    released.store(true);
    self.unpark();
  });
  self.park();
  EXPECT_TRUE(released.load());
  releaser.join();
}

}  // namespace
}  // namespace platform

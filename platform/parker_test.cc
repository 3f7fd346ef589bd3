#include "platform/parker.h"

#include <atomic>
#include <chrono>
#include <future>

#include <gtest/gtest.h>

#include "test_support/watched_threads.h"

namespace platform {
namespace {

using std::chrono_literals::operator""ms;
using test_support::WatchedThreads;

// Every test parks on watched threads only, so a lost wake-up fails the
// run with a message instead of hanging it.

TEST(ParkerTest, PermitLeftBeforeParkIsTakenWithoutBlocking) {
  std::atomic<bool> parked{false};
  WatchedThreads threads(10'000ms);
  threads.start([&] {
    Parker& self = Parker::current();
    self.unpark();
    self.park();  // would block for ever if the permit were lost
    parked = true;
  });
  threads.finish();
  EXPECT_TRUE(parked.load());
}

// Ping-pong between two threads: each round hands a plain int over with
// unpark() and reads it after park(), so a lost wake-up stalls the test and
// a missing memory order shows up as a wrong value (or a ThreadSanitizer
// report).
TEST(ParkerTest, UnparkWakesAParkedThreadAndPublishesItsWrites) {
  constexpr int kRounds = 2000;
  std::promise<Parker*> serverParker;
  std::shared_future<Parker*> server = serverParker.get_future().share();
  Parker* client = nullptr;  // set before the client's first unpark()
  int toServer = 0;
  int toClient = 0;
  int answered = 0;
  WatchedThreads threads(10'000ms);
  threads.start([&] {
    serverParker.set_value(&Parker::current());
    for (int round = 1; round <= kRounds; ++round) {
      Parker::current().park();
      toClient = toServer;
      client->unpark();
    }
  });
  threads.start([&] {
    client = &Parker::current();
    for (int round = 1; round <= kRounds; ++round) {
      toServer = round;
      server.get()->unpark();
      Parker::current().park();
      if (toClient == round) ++answered;
      threads.tick();
    }
  });
  threads.finish();
  EXPECT_EQ(answered, kRounds);
}

TEST(ParkerTest, ManyUnparksLeaveAtMostOnePermit) {
  std::promise<Parker*> parkingAgain;
  std::atomic<bool> released{false};
  bool releasedBeforeWaking = false;
  WatchedThreads threads(10'000ms);
  threads.start([&] {
    Parker& self = Parker::current();
    self.unpark();
    self.unpark();
    self.park();
    // A second park must block until the other thread releases it.
    parkingAgain.set_value(&self);
    self.park();
    releasedBeforeWaking = released.load();
  });
  threads.start([&] {
    Parker* parked = parkingAgain.get_future().get();
    released = true;
    parked->unpark();
  });
  threads.finish();
  EXPECT_TRUE(releasedBeforeWaking);
}

}  // namespace
}  // namespace platform

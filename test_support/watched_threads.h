// Test support for code whose threads block (the cell, the parker, the
// transactional layer and what is built on them): threads watched by a
// deadline, so that a lost wake-up or a deadlock fails the test run with a
// message instead of stalling it.
//
// WatchedThreads starts bodies on threads of its own; each body calls
// tick() whenever it makes progress. finish() waits until every body has
// returned, and ends the process with a message if a whole stall period
// passes without a tick or a finish: a thread stuck for good cannot be
// joined, so there is no way to carry on with the next test.
//
// within() waits for a condition that no event announces (such as "that
// thread is parked now"), looking again every millisecond up to a deadline.
// Only for that: where a hand-off can be built, tests build one.
//
// cpuClockOf() and cpuTime() tell the processor time a thread has used.
#ifndef TEST_SUPPORT_WATCHED_THREADS_H_
#define TEST_SUPPORT_WATCHED_THREADS_H_

#include <pthread.h>
#include <time.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

namespace test_support {

class WatchedThreads {
 public:
  explicit WatchedThreads(
      std::chrono::milliseconds stall = std::chrono::seconds(30))
      : stall_(stall) {}
  WatchedThreads(const WatchedThreads&) = delete;
  WatchedThreads& operator=(const WatchedThreads&) = delete;
  ~WatchedThreads() { finish(); }

  std::thread& start(std::function<void()> body) {
    std::lock_guard<std::mutex> hold(mu_);
    ++running_;
    return threads_.emplace_back([this, body = std::move(body)] {
      body();
      std::lock_guard<std::mutex> done(mu_);
      --running_;
      ++progress_;
      changed_.notify_all();
    });
  }

  void tick() {
    std::lock_guard<std::mutex> hold(mu_);
    ++progress_;
    changed_.notify_all();
  }

  void finish() {
    {
      std::unique_lock<std::mutex> hold(mu_);
      while (running_ > 0) {
        unsigned long seen = progress_;
        if (!changed_.wait_for(hold, stall_,
                               [&] { return progress_ != seen; })) {
          stalled();
        }
      }
    }
    for (std::thread& thread : threads_) {
      if (thread.joinable()) thread.join();
    }
  }

 private:
  [[noreturn]] void stalled() {
    const ::testing::TestInfo* test =
        ::testing::UnitTest::GetInstance()->current_test_info();
    std::fprintf(stderr, "%s.%s: no progress for %lld ms, %d threads stuck\n",
                 test ? test->test_suite_name() : "?",
                 test ? test->name() : "?",
                 static_cast<long long>(stall_.count()), running_);
    std::fflush(stderr);
    std::abort();
  }

  const std::chrono::milliseconds stall_;
  std::mutex mu_;
  std::condition_variable changed_;
  std::list<std::thread> threads_;  // a list: start() hands out references
  int running_ = 0;
  unsigned long progress_ = 0;
};

template <class Condition>
bool within(std::chrono::milliseconds deadline, Condition condition) {
  auto until = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    // Nothing signals the states these tests look for, by design (a parked
    // thread tells no one), so this one place looks again after a pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The processor-time clock of a running thread; it stays valid for as long
// as the thread runs, detached or not.
inline clockid_t cpuClockOf(std::thread& thread) {
  clockid_t clock{};
  if (pthread_getcpuclockid(thread.native_handle(), &clock) != 0) {
    ADD_FAILURE() << "no processor clock for the thread";
  }
  return clock;
}

inline std::chrono::nanoseconds cpuTime(clockid_t clock) {
  timespec used{};
  clock_gettime(clock, &used);
  return std::chrono::seconds(used.tv_sec) +
         std::chrono::nanoseconds(used.tv_nsec);
}

}  // namespace test_support

#endif  // TEST_SUPPORT_WATCHED_THREADS_H_

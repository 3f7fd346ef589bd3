// The cost of the transactional forks, side by side with locks doing the
// same work:
//
// - one thread picking up and putting back two forks, against two
//   std::mutex under std::scoped_lock;
// - 8 and 15 threads doing the same on random pairs out of 1,024 forks,
//   against 1,024 mutexes under std::scoped_lock and against one global
//   mutex;
// - blocks over many variables, N = 1,000, 10,000 and 100,000: reading N
//   variables just made, from a thread that has run no block before, and
//   writing N variables in ascending and in descending variable order; the
//   time per variable should hardly depend on N;
// - a put-back while 10,000 other blocks wait on unrelated forks, against
//   the same with none waiting, and the processor time those waiting
//   blocks use meanwhile.
//
// The waiting blocks are started once and stay parked until the process
// ends, so those cases run last.
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "philosophers-tx/fork.h"
#include "platform/thread.h"
#include "stm/atomically.h"

namespace {

using Philosophers::Fork;
using Philosophers::newFork;
using Philosophers::pickUp;
using Philosophers::putBack;
using Philosophers::takeFork;
using stm::atomically;
using stm::TVar;
using stm::Tx;

constexpr int kTableSize = 1024;
constexpr int kWaitingBlocks = 10'000;

// A mutex on a cache line of its own, as each fork's variable is.
struct alignas(64) PaddedMutex {
  std::mutex mu;
};

// Random distinct pairs of seats, cheap enough not to dominate the work.
class PairPicker {
 public:
  explicit PairPicker(std::uint64_t seed)
      : state_(seed * 0x9E3779B97F4A7C15u + 1) {}

  std::pair<int, int> next() {
    int first = draw();
    int second = draw();
    while (second == first) second = draw();
    return {first, second};
  }

 private:
  int draw() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<int>(state_ % kTableSize);
  }
  std::uint64_t state_;
};

const std::vector<Fork>& table() {
  static const auto* forks = [] {
    auto* made = new std::vector<Fork>;
    for (int i = 0; i < kTableSize; ++i) made->push_back(newFork());
    return made;
  }();
  return *forks;
}

std::array<PaddedMutex, kTableSize>& mutexTable() {
  static auto* mutexes = new std::array<PaddedMutex, kTableSize>;
  return *mutexes;
}

// --- One thread, two forks -------------------------------------------------

void BM_TwoForks_Tx(benchmark::State& state) {
  Fork left = table()[0];
  Fork right = table()[1];
  for (auto _ : state) {
    pickUp(left, right);
    putBack(left, right);
  }
}
BENCHMARK(BM_TwoForks_Tx);

void BM_TwoForks_ScopedLock(benchmark::State& state) {
  std::mutex& left = mutexTable()[0].mu;
  std::mutex& right = mutexTable()[1].mu;
  for (auto _ : state) {
    std::scoped_lock both(left, right);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TwoForks_ScopedLock);

// --- Many threads, random pairs ---------------------------------------------

void countPairs(benchmark::State& state) {
  state.counters["pairs_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RandomPairs_Tx(benchmark::State& state) {
  const std::vector<Fork>& forks = table();
  PairPicker picker(state.thread_index() + 1);
  for (auto _ : state) {
    auto [left, right] = picker.next();
    pickUp(forks[left], forks[right]);
    putBack(forks[left], forks[right]);
  }
  countPairs(state);
}

void BM_RandomPairs_ScopedLock(benchmark::State& state) {
  auto& mutexes = mutexTable();
  PairPicker picker(state.thread_index() + 1);
  for (auto _ : state) {
    auto [left, right] = picker.next();
    std::scoped_lock both(mutexes[left].mu, mutexes[right].mu);
    benchmark::ClobberMemory();
  }
  countPairs(state);
}

void BM_RandomPairs_GlobalMutex(benchmark::State& state) {
  static PaddedMutex global;
  PairPicker picker(state.thread_index() + 1);
  for (auto _ : state) {
    auto pair = picker.next();
    std::scoped_lock whole(global.mu);
    benchmark::DoNotOptimize(pair);
  }
  countPairs(state);
}

BENCHMARK(BM_RandomPairs_Tx)->Threads(8)->Threads(15)->UseRealTime();
BENCHMARK(BM_RandomPairs_ScopedLock)->Threads(8)->Threads(15)->UseRealTime();
BENCHMARK(BM_RandomPairs_GlobalMutex)->Threads(8)->Threads(15)->UseRealTime();

// --- Blocks over many variables -------------------------------------------

using Seconds = std::chrono::duration<double>;

void countPerVariable(benchmark::State& state, Seconds took) {
  double variables = static_cast<double>(state.iterations() * state.range(0));
  state.counters["ns_per_var"] = took.count() * 1e9 / variables;
}

// Each run reads N variables made one by one just before, so each is newer
// than the one read before it, on a new thread, which starts from the
// oldest clock value there is. Only the block is timed. Made variables last
// until the process ends, so every case makes the same number of them
// (kFreshPerCase) rather than as many as the library's timing would.
constexpr int kFreshPerCase = 300'000;

void BM_ReadFresh(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  Seconds total{};
  for (auto _ : state) {
    std::vector<TVar<int>> vars;
    vars.reserve(count);
    for (int i = 0; i < count; ++i) vars.push_back(stm::newTVar(i));
    Seconds took{};
    std::thread reader([&] {
      auto start = std::chrono::steady_clock::now();
      long sum = atomically([&](Tx& tx) {
        long inBlock = 0;
        for (TVar<int> var : vars) inBlock += tx.read(var);
        return inBlock;
      });
      took = std::chrono::steady_clock::now() - start;
      benchmark::DoNotOptimize(sum);
    });
    reader.join();
    state.SetIterationTime(took.count());
    total += took;
  }
  countPerVariable(state, total);
}
BENCHMARK(BM_ReadFresh)
    ->Arg(1'000)
    ->Iterations(kFreshPerCase / 1'000)
    ->UseManualTime();
BENCHMARK(BM_ReadFresh)
    ->Arg(10'000)
    ->Iterations(kFreshPerCase / 10'000)
    ->UseManualTime();
BENCHMARK(BM_ReadFresh)
    ->Arg(100'000)
    ->Iterations(kFreshPerCase / 100'000)
    ->UseManualTime();

enum class Order { kAscending, kDescending };

// N variables in ascending order (TVar's, that of their addresses, which is
// the order a commit locks them in), made once for each N.
std::vector<TVar<int>> varsInOrder(int count, Order order) {
  static auto* made = new std::map<int, std::vector<TVar<int>>>;
  std::vector<TVar<int>>& vars = (*made)[count];
  if (vars.empty()) {
    for (int i = 0; i < count; ++i) vars.push_back(stm::newTVar(0));
    std::sort(vars.begin(), vars.end());
  }
  std::vector<TVar<int>> ordered = vars;
  if (order == Order::kDescending) std::reverse(ordered.begin(), ordered.end());
  return ordered;
}

// One block writing all N variables, one after the other in `order`.
void BM_WriteMany(benchmark::State& state, Order order) {
  const std::vector<TVar<int>> vars =
      varsInOrder(static_cast<int>(state.range(0)), order);
  int round = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    ++round;
    atomically([&](Tx& tx) {
      for (TVar<int> var : vars) tx.write(var, round);
    });
  }
  countPerVariable(state, std::chrono::steady_clock::now() - start);
}
BENCHMARK_CAPTURE(BM_WriteMany, ascending, Order::kAscending)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000);
BENCHMARK_CAPTURE(BM_WriteMany, descending, Order::kDescending)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000);

// --- Put-back with many blocks waiting --------------------------------------

std::chrono::nanoseconds cpuTime(clockid_t clock) {
  timespec used{};
  clock_gettime(clock, &used);
  return std::chrono::seconds(used.tv_sec) +
         std::chrono::nanoseconds(used.tv_nsec);
}

// The waiting blocks, each on a thread of its own, waiting to take a fork
// that is Taken and never put back. Started once, on first use; returned
// once all of them are parked. Each thread leaves its processor-time clock
// behind first, so that what the waiting costs can be read off.
const std::vector<clockid_t>& waitingBlocks() {
  static const auto* clocks = [] {
    auto* made = new std::vector<clockid_t>(kWaitingBlocks);
    std::vector<Fork> held;
    for (int i = 0; i < kWaitingBlocks; ++i) held.push_back(newFork());
    for (Fork fork : held) atomically([&](Tx& tx) { takeFork(tx, fork); });
    for (int i = 0; i < kWaitingBlocks; ++i) {
      clockid_t* slot = &(*made)[i];
      Fork fork = held[i];
      platform::startDetachedThread([slot, fork] {
        pthread_getcpuclockid(pthread_self(), slot);
        atomically([&](Tx& tx) { takeFork(tx, fork); });
      });
    }
    // Parking tells no one, so setup looks until every fork has its waiter.
    for (Fork fork : held) {
      while (fork.var().TEST_waiters() == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    return made;
  }();
  return *clocks;
}

std::chrono::nanoseconds cpuTimeOf(const std::vector<clockid_t>& clocks) {
  std::chrono::nanoseconds total{};
  for (clockid_t clock : clocks) total += cpuTime(clock);
  return total;
}

void BM_PutBack_Tx(benchmark::State& state) {
  static const std::vector<clockid_t> none;
  const std::vector<clockid_t>& waiting =
      state.range(0) > 0 ? waitingBlocks() : none;
  Fork left = table()[2];
  Fork right = table()[3];
  auto waitingBefore = cpuTimeOf(waiting);
  for (auto _ : state) putBack(left, right);
  auto waitingUsed = cpuTimeOf(waiting) - waitingBefore;
  // Processor time that all the parked blocks together used meanwhile;
  // beside it what they had used up to then (starting, parking), which
  // shows that their clocks do count.
  state.counters["waiting_cpu_us"] =
      std::chrono::duration<double, std::micro>(waitingUsed).count();
  state.counters["waiting_cpu_before_us"] =
      std::chrono::duration<double, std::micro>(waitingBefore).count();
  state.counters["waiting"] = static_cast<double>(waiting.size());
}
BENCHMARK(BM_PutBack_Tx)->Arg(0)->Arg(kWaitingBlocks);

// Pick-up and put-back again, now with the waiting blocks parked.
BENCHMARK(BM_TwoForks_Tx)->Name("BM_TwoForks_Tx/with_waiting");

}  // namespace

BENCHMARK_MAIN();

// Running out of memory in an atomic block: std::bad_alloc comes out of
// atomically(), the process goes on, nothing is left listed, and the thread
// runs blocks again once memory is back. In particular nothing may need
// the C library to register a thread's destructor, which ends the whole
// process when it finds no memory for that.
//
// Each case runs in a child process whose address space is limited to a
// little more than it uses; the thread that runs the block then takes all
// the memory there is (a thread allocates from an arena of its own, so it
// must be that thread). The sanitizers' own bookkeeping does not fit under
// such a limit: under them the cases are skipped.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "stm/atomically.h"
#include "test_support/sanitizers.h"

namespace stm {
namespace {

// The address space the process has now, in bytes.
rlim_t addressSpaceInUse() {
  unsigned long pages = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr || std::fscanf(statm, "%lu", &pages) != 1) {
    std::abort();
  }
  std::fclose(statm);
  return static_cast<rlim_t>(pages) *
         static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

// Takes, on the calling thread, all the memory the process may still have
// under a limit of address space a little above what it uses; gives it
// back when it goes. Every chunk size the allocator keeps apart, up to
// 1 KiB, is drained one by one, so that no cached or split chunk is left
// for a small request.
class MemoryTaken {
 public:
  MemoryTaken() {
    held_.reserve(1 << 16);
    getrlimit(RLIMIT_AS, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = addressSpaceInUse() + (16 << 20);
    setrlimit(RLIMIT_AS, &limit);
    for (std::size_t size = 1 << 20; size > 1024; size /= 2) takeAll(size);
    for (std::size_t size = 1024; size >= 16; size -= 16) takeAll(size);
  }
  ~MemoryTaken() {
    for (void* block : held_) std::free(block);
    setrlimit(RLIMIT_AS, &saved_);
  }
  MemoryTaken(const MemoryTaken&) = delete;
  MemoryTaken& operator=(const MemoryTaken&) = delete;

 private:
  void takeAll(std::size_t size) {
    while (held_.size() < held_.capacity()) {
      void* block = std::malloc(size);
      if (block == nullptr) return;
      held_.push_back(block);
    }
  }

  std::vector<void*> held_;
  rlimit saved_{};
};

struct OutOfMemoryCase {
  const char* name;
  bool threadRanABlock;  // before memory ran out: its Tx is made
  bool retries;          // else the block only reads
};

void PrintTo(const OutOfMemoryCase& shape, std::ostream* out) {
  *out << shape.name;
}

class TxMemoryTest : public ::testing::TestWithParam<OutOfMemoryCase> {};

constexpr int kVars = 8;  // more than a wait keeps on the stack

// In the child: ends it with status 0 when every step went as it should,
// else with a line on standard error and status 1.
[[noreturn]] void runOutOfMemory(const OutOfMemoryCase& shape) {
  std::vector<TVar<int>> vars;
  for (int i = 0; i < kVars; ++i) vars.push_back(newTVar(i));
  auto sumOf = [&](Tx& tx) {
    int sum = 0;
    for (TVar<int> var : vars) sum += tx.read(var);
    return sum;
  };
  const char* failure = nullptr;
  std::thread runner([&] {
    if (shape.threadRanABlock) atomically(sumOf);
    {
      MemoryTaken taken;
      try {
        atomically([&](Tx& tx) {
          int sum = sumOf(tx);
          if (shape.retries) tx.retry();
          return sum;
        });
        failure = "the block ran without memory";
      } catch (const std::bad_alloc&) {
      }
    }
    for (TVar<int> var : vars) {
      if (var.TEST_waiters() != 0) failure = "a wait was left listed";
    }
    int sum = atomically([&](Tx& tx) {
      tx.write(vars[0], tx.read(vars[0]) + 1);
      return sumOf(tx);
    });
    if (sum != kVars * (kVars - 1) / 2 + 1)
      failure = "a later block went wrong";
  });
  runner.join();
  if (failure != nullptr) std::fprintf(stderr, "%s\n", failure);
  std::_Exit(failure == nullptr ? 0 : 1);
}

TEST_P(TxMemoryTest, BadAllocComesOutOfTheBlockAndTheThreadGoesOn) {
  if (test_support::kAddressSanitizer || test_support::kThreadSanitizer) {
    GTEST_SKIP() << "a limit of address space leaves the sanitizers no room";
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(runOutOfMemory(GetParam()), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, TxMemoryTest,
    ::testing::Values(OutOfMemoryCase{"AThreadsFirstBlock", false, false},
                      OutOfMemoryCase{"ARetryPreparingItsWait", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace stm

#include "platform/parker.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/mutex.h"

namespace platform {
namespace {

void futexWait(std::atomic<std::uint32_t>& word, std::uint32_t expected) {
  // Returns at once if the word no longer holds `expected`, so a permit
  // left between our check and this call is never slept through.
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word),
          FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void futexWakeOne(std::atomic<std::uint32_t>& word) {
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word),
          FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

}  // namespace

// Hands out Parkers and takes them back when their threads end. Parkers
// are never deleted, which is what makes a late unpark() harmless.
class ParkerPool {
 public:
  static Parker* acquire() {
    MutexLock hold(mu());
    Parker* parker = free_;
    if (parker == nullptr) return new Parker;  // lives until the process ends
    free_ = parker->nextFree_;
    parker->nextFree_ = nullptr;
    return parker;
  }

  static void release(Parker* parker) {
    MutexLock hold(mu());
    parker->nextFree_ = free_;
    free_ = parker;
  }

 private:
  static Mutex& mu() {
    static Mutex* mu = new Mutex;  // never destroyed: threads outlive exit
    return *mu;
  }
  static inline Parker* free_ = nullptr;
};

namespace {

struct ParkerOfThread {
  Parker* parker = ParkerPool::acquire();
  ~ParkerOfThread() { ParkerPool::release(parker); }
};

}  // namespace

Parker& Parker::current() {
  thread_local ParkerOfThread own;
  return *own.parker;
}

// The permit word is kEmpty, kNotified (a permit is there) or kParked (the
// owner sleeps, or is about to, on the word). unpark() only enters the kernel
// when the owner is parked.
namespace {
constexpr std::uint32_t kEmpty = 0;
constexpr std::uint32_t kNotified = 1;
constexpr std::uint32_t kParked = ~std::uint32_t{0};
}  // namespace

void Parker::park() {
  // kNotified -> kEmpty takes the permit; kEmpty -> kParked announces sleep.
  if (permit_.fetch_sub(1, std::memory_order_acquire) == kNotified) return;
  for (;;) {
    futexWait(permit_, kParked);
    std::uint32_t notified = kNotified;
    if (permit_.compare_exchange_strong(notified, kEmpty,
                                        std::memory_order_acquire)) {
      return;
    }
  }
}

void Parker::unpark() {
  if (permit_.exchange(kNotified, std::memory_order_release) == kParked) {
    futexWakeOne(permit_);
  }
}

}  // namespace platform

#include "platform/parker.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/mutex.h"
#include "platform/never_destroyed.h"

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
    static NeverDestroyed<Mutex> mu;  // threads outlive exit
    return mu.get();
  }
  static inline Parker* free_ = nullptr;
};

namespace {

// The thread's Parker, and its return to the pool when the thread ends.
//
// The pointer is a plain thread_local with nothing to destroy: one with a
// destructor would make the C library register that destructor at the
// thread's first use, an allocation that aborts the whole process when it
// fails. A pthread key's destructor gives the Parker back instead; setting
// the key allocates nothing for the first keys of a process, and should it
// ever fail the Parker merely stays with the ended thread.
class ParkerOfThread {
 public:
  static Parker* get() { return own_; }

  static void set(Parker* parker) {
    own_ = parker;
    if (key().made) ::pthread_setspecific(key().key, parker);
  }

 private:
  struct Key {
    pthread_key_t key;
    bool made;
  };

  static const Key& key() {
    static const Key key = [] {
      Key made{};
      made.made = ::pthread_key_create(&made.key, giveBackAtExit) == 0;
      return made;
    }();
    return key;
  }

  static void giveBackAtExit(void* parker) {
    own_ = nullptr;
    ParkerPool::release(static_cast<Parker*>(parker));
  }

  static thread_local inline Parker* own_ = nullptr;
};

}  // namespace

Parker& Parker::current() {
  if (ParkerOfThread::get() == nullptr) adopt(reserve());
  return *ParkerOfThread::get();
}

Parker* Parker::reserve() { return ParkerPool::acquire(); }

void Parker::adopt(Parker* parker) { ParkerOfThread::set(parker); }

void Parker::giveBack(Parker* parker) { ParkerPool::release(parker); }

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

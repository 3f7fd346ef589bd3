// Parker: lets a thread sleep until another thread wakes it.
//
// Every thread owns one Parker, reached through Parker::current(). A Parker
// holds at most one permit. park() blocks the owning thread in the kernel
// (no spinning, no time-out) until a permit is there and then consumes it;
// unpark() leaves a permit and wakes the owner if it is parked.
//
// A permit may be left over from an earlier wake-up, so park() can return
// before the event the caller waits for: callers always park in a loop
// that rechecks their own condition.
//
// Threads: only the owner calls park(); any thread may call unpark(), even
// after the owner has stopped waiting or has exited. Parkers are never
// freed (a thread's Parker goes back to a pool when the thread ends and is
// handed to a later thread), so a late unpark() never touches freed memory;
// at worst it gives that later thread one spurious wake-up.
//
// Memory ordering: what a thread did before unpark() is visible to the owner
// once the park() that consumes that permit returns.
#ifndef PLATFORM_PARKER_H_
#define PLATFORM_PARKER_H_

#include <atomic>
#include <cstdint>

namespace platform {

class Parker {
 public:
  // The calling thread's own Parker.
  static Parker& current();

  // Blocks until a permit is there, then takes it. REQUIRES: called by the
  // owner.
  void park();

  // Leaves a permit (one at most) and wakes the owner if it is parked.
  void unpark();

  Parker() = default;
  Parker(const Parker&) = delete;
  Parker& operator=(const Parker&) = delete;

 private:
  friend class ParkerPool;
  std::atomic<std::uint32_t> permit_{0};
  Parker* nextFree_ = nullptr;  // guarded by the pool's lock
};

}  // namespace platform

#endif  // PLATFORM_PARKER_H_

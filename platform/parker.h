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
// Memory: a thread is given its Parker once, from the pool or, when the
// pool is empty, by a new allocation; that is the only step that can fail
// (std::bad_alloc). A thread started by startDetachedThread() (thread.h)
// is given it before it starts, so it can never fail for want of one; any
// other thread at its first call of current(). Nothing is registered for a
// thread's end beyond a pthread key, whose setting allocates nothing.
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
  // The calling thread's own Parker. The first call of a thread that has
  // none yet takes one for it; throws std::bad_alloc when no memory is
  // left for that.
  static Parker& current();

  // For the code that starts threads: reserve() takes a Parker for a thread
  // about to start (throws std::bad_alloc like current()); the new thread
  // makes it its own with adopt() as its first step, and it goes back to the
  // pool when that thread ends. A reserved Parker whose thread never
  // started goes back with giveBack().
  static Parker* reserve();
  static void adopt(Parker* parker);
  static void giveBack(Parker* parker);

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

// The process's one source of pseudo-random numbers, shared by all threads.
//
// Every pause the programs take is drawn from one generator. It is seeded
// from the kernel's random source (the getrandom system call, which opens
// no file descriptor, so it works with standard input closed and never takes
// its number) the first time anything draws from it.
//
// Threads: any number of threads may draw at once. A draw is one atomic
// fetch-and-add on a 64-bit counter followed by a mixing function, so no two
// draws ever start from the same state and no draw is lost. Draws are
// lock-free and wait-free where the processor has an atomic add, and they
// order no other memory (a draw publishes nothing to other threads). The
// one wait is in the first draws, made before the generator has its seed:
// each of them asks the kernel's random source, which blocks while it is
// not ready yet (early boot).
//
// Quality: the outputs pass for independent and uniform for simulation
// purposes; they are not for cryptography. Ranges are drawn without bias,
// by rejecting the few raw values that would favour some results.
#ifndef PLATFORM_RANDOM_H_
#define PLATFORM_RANDOM_H_

#include <atomic>
#include <cstdint>

namespace platform {

// A uniformly distributed integer in [low, high], both included, from the
// process's one generator.
// REQUIRES: low <= high. Any thread, any number at once; blocks only
// before the generator has its seed, and only while the kernel's random
// source is not ready yet (see above).
std::int64_t randomInRange(std::int64_t low, std::int64_t high);

// 64 uniformly distributed bits from the process's one generator: the raw
// draw that randomInRange is made from.
std::uint64_t randomBits();

// For tests only: the same kind of generator with a seed of the test's
// choosing, so that its results repeat from run to run. Thread-safe and
// lock-free in the same way as the process's generator; it cannot be
// copied, since a copy would hand out the same numbers a second time.
// Private, with the generator's tests as its only friend.
class RandomGenerator {
 private:
  friend class RandomGeneratorTest;

  explicit RandomGenerator(std::uint64_t seed) : state_(seed) {}
  RandomGenerator(const RandomGenerator&) = delete;
  RandomGenerator& operator=(const RandomGenerator&) = delete;

  // 64 uniformly distributed bits.
  std::uint64_t next();

  // A uniformly distributed integer in [low, high], both included.
  // REQUIRES: low <= high.
  std::int64_t inRange(std::int64_t low, std::int64_t high);

  std::atomic<std::uint64_t> state_;
};

}  // namespace platform

#endif  // PLATFORM_RANDOM_H_

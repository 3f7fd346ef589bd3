#include "platform/random.h"

#include <sys/random.h>

#include <cerrno>
#include <chrono>
#include <cstddef>

namespace platform {
namespace {

// Added to the state at every draw. It is odd, so the state runs through
// all 2^64 values before it repeats; its bits are irregular, so
// consecutive states differ in many bits before mixing.
constexpr std::uint64_t kIncrement = 0x9e3779b97f4a7c15;

// Scrambles a state into an output. Each step (xor with a right shift, or
// multiplication by an odd constant) can be undone, so the whole function
// is a bijection: distinct states give distinct outputs.
std::uint64_t mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
  z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
  return z ^ (z >> 31);
}

// The high and low halves of the 128-bit product a * b.
struct Wide {
  std::uint64_t high;
  std::uint64_t low;
};

Wide multiply(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t kHalf = 0xffffffff;
  std::uint64_t aLow = a & kHalf, aHigh = a >> 32;
  std::uint64_t bLow = b & kHalf, bHigh = b >> 32;
  std::uint64_t lowLow = aLow * bLow;
  std::uint64_t highLow = aHigh * bLow;
  std::uint64_t lowHigh = aLow * bHigh;
  std::uint64_t middle = (lowLow >> 32) + (highLow & kHalf) + lowHigh;
  return {aHigh * bHigh + (highLow >> 32) + (middle >> 32),
          (middle << 32) | (lowLow & kHalf)};
}

// Maps raw draws onto [low, high]. The raw value times the number of
// results, divided by 2^64, picks the result; the raw values whose low
// half of the product falls below 2^64 mod count would give some results
// one extra chance, so those are drawn again. Fewer than half of all
// values are ever rejected, so the loop ends after two draws on average.
template <typename Draw>
std::int64_t inRangeFrom(std::int64_t low, std::int64_t high, Draw draw) {
  // Unsigned arithmetic: the span of [INT64_MIN, INT64_MAX] does not fit
  // in a signed integer, and signed overflow is undefined.
  std::uint64_t span =
      static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low);
  if (span == UINT64_MAX) return static_cast<std::int64_t>(draw());
  std::uint64_t count = span + 1;
  Wide product = multiply(draw(), count);
  if (product.low < count) {
    std::uint64_t threshold = (0 - count) % count;  // 2^64 mod count
    while (product.low < threshold) product = multiply(draw(), count);
  }
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(low) +
                                   product.high);
}

// Only reached if the kernel has no getrandom (older than Linux 3.17) or
// refuses it: pauses drawn from a clock-seeded generator still vary from
// run to run, which is all the programs need.
std::uint64_t fallbackSeed() {
  auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  return mix(static_cast<std::uint64_t>(now));
}

std::uint64_t seedFromKernel() {
  std::uint64_t seed = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&seed);
  std::size_t have = 0;
  while (have < sizeof seed) {
    ssize_t got = getrandom(bytes + have, sizeof seed - have, 0);
    if (got > 0) {
      have += static_cast<std::size_t>(got);
    } else if (errno != EINTR) {
      return fallbackSeed();
    }
  }
  return seed;
}

// The process's generator is an offset advanced at every draw plus a seed
// fetched at the first draw. Both start out as constants, so it needs no
// initialisation guard that could make an early caller wait.
constinit std::atomic<std::uint64_t> processOffset{0};
constinit std::atomic<std::uint64_t> processSeed{0};  // 0: not fetched yet

// Several threads may fetch a seed at once; the first to store one wins
// and every other thread adopts it, so all draws share one seed and the
// offset alone keeps them apart.
std::uint64_t processSeedValue() {
  std::uint64_t seed = processSeed.load(std::memory_order_relaxed);
  if (seed != 0) return seed;
  std::uint64_t fresh = seedFromKernel() | 1;  // never the "not yet" zero
  if (processSeed.compare_exchange_strong(seed, fresh,
                                          std::memory_order_relaxed)) {
    return fresh;
  }
  return seed;  // the winner's seed, loaded by the failed exchange
}

}  // namespace

std::uint64_t RandomGenerator::next() {
  // Relaxed is enough: read-modify-write operations on one atomic never
  // see the same value twice, whatever the memory order.
  return mix(state_.fetch_add(kIncrement, std::memory_order_relaxed) +
             kIncrement);
}

std::int64_t RandomGenerator::inRange(std::int64_t low, std::int64_t high) {
  return inRangeFrom(low, high, [this] { return next(); });
}

std::uint64_t randomBits() {
  std::uint64_t offset =
      processOffset.fetch_add(kIncrement, std::memory_order_relaxed);
  return mix(processSeedValue() + offset + kIncrement);
}

std::int64_t randomInRange(std::int64_t low, std::int64_t high) {
  return inRangeFrom(low, high, randomBits);
}

}  // namespace platform

#include "stm/internal/write_index.h"

#include <algorithm>
#include <bit>

namespace stm::internal {
namespace {

constexpr std::size_t kFilterBitsPerKey = 16;
constexpr std::size_t kFewestFilterWords = 16;  // 1,024 bits
constexpr std::size_t kFewestSlots = 128;

// Cores are 64-byte aligned, so the low six bits say nothing; the
// multiplication (Fibonacci hashing) spreads the rest into the top bits,
// which pick a filter bit and a slot.
std::uint64_t mix(const TVarCore* core) {
  return (reinterpret_cast<std::uintptr_t>(core) >> 6) * 0x9E3779B97F4A7C15u;
}

// The table is kept at most half full.
std::size_t slotsFor(std::size_t count) {
  return std::max(kFewestSlots, std::bit_ceil(2 * count));
}

}  // namespace

// Everything that can run out of memory comes first, and each growth is
// complete before it replaces what it grows, so a failure changes nothing
// that find() relies on.
void WriteIndex::add(const TVarCore* core) {
  std::size_t count = keys_.size() + 1;
  if (count * kFilterBitsPerKey > 64 * filter_.size()) growFilter(count);
  // Only room here: find() builds the table in it without allocating.
  std::size_t slots = slotsFor(count);
  if (slots > slots_.capacity()) slots_.reserve(slots);
  keys_.push_back(core);
  mark(core);
}

std::size_t WriteIndex::find(const TVarCore* core) {
  if (!mayHold(core)) return kAbsent;
  catchUp();
  std::size_t mask = slots_.size() - 1;
  for (std::size_t at = mix(core) >> slotShift_;
       slots_[at].generation == generation_; at = (at + 1) & mask) {
    if (slots_[at].core == core) return slots_[at].position;
  }
  return kAbsent;
}

bool WriteIndex::mayHold(const TVarCore* core) const {
  std::uint64_t bit = mix(core) >> filterShift_;
  return (filter_[bit / 64] >> (bit % 64) & 1) != 0;
}

void WriteIndex::mark(const TVarCore* core) {
  std::uint64_t bit = mix(core) >> filterShift_;
  filter_[bit / 64] |= std::uint64_t{1} << (bit % 64);
}

// Doubles the filter until it has its bits for `count` keys, and marks the
// keys there are in it again.
void WriteIndex::growFilter(std::size_t count) {
  std::size_t words = std::max(kFewestFilterWords, filter_.size());
  while (64 * words < count * kFilterBitsPerKey) words *= 2;
  if (words > filter_.capacity()) {
    std::vector<std::uint64_t> room;
    room.reserve(words);
    filter_.swap(room);
  }
  filter_.assign(words, 0);  // within capacity: cannot fail
  filterShift_ = 64 - std::countr_zero(64 * words);
  for (const TVarCore* key : keys_) mark(key);
}

// Hashes the keys added since the last look-up; first makes the table as
// large as the keys ask (within the capacity add() made), hashing every key
// again.
void WriteIndex::catchUp() {
  std::size_t size = slotsFor(keys_.size());
  if (slots_.size() < size) {
    slots_.assign(size, Slot{});
    slotShift_ = 64 - std::countr_zero(size);
    generation_ = 1;
    hashed_ = 0;
  }
  for (; hashed_ < keys_.size(); ++hashed_) hash(keys_[hashed_], hashed_);
}

void WriteIndex::hash(const TVarCore* core, std::size_t position) {
  std::size_t mask = slots_.size() - 1;
  std::size_t at = mix(core) >> slotShift_;
  while (slots_[at].generation == generation_) at = (at + 1) & mask;
  slots_[at] = {core, position, generation_};
}

// The filter goes back to its smallest size, so clearing costs no more
// than the block's own entries did.
void WriteIndex::forgetAll() {
  keys_.clear();
  filter_.assign(kFewestFilterWords, 0);
  filterShift_ = 64 - std::countr_zero(64 * kFewestFilterWords);
  if (hashed_ != 0) ++generation_;  // 64 bits: never wraps
  hashed_ = 0;
}

}  // namespace stm::internal

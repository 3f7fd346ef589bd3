// WriteIndex: where in a running block's write list a variable's entry is,
// for blocks that write too many variables to scan the list at each step.
//
// Entries are added in the list's order, so a variable's position is the
// count of entries added before it. Tx (tx.cc) starts the index once the
// list outgrows a scan; a block that writes a handful of variables never
// touches it.
//
// Cost: a filter of 16 bits an entry answers most questions about a
// variable that is not there, as a new write asks, without touching the
// hash table, which would take a cache miss for each once the block is
// large. The table takes in the entries added since the last look-up only
// when a look-up passes the filter. Adding, finding and clearing cost a
// constant on average; clear() a constant too, whatever the sizes that
// earlier blocks left. Memory is kept for the thread's later blocks, like
// the lists'.
//
// Threads: owned by one thread's Tx and used by that thread alone.
#ifndef STM_INTERNAL_WRITE_INDEX_H_
#define STM_INTERNAL_WRITE_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "stm/internal/tvar_core.h"

namespace stm::internal {

class WriteIndex {
 public:
  static constexpr std::size_t kAbsent = ~std::size_t{0};

  bool empty() const { return keys_.empty(); }
  std::size_t size() const { return keys_.size(); }

  // Records `core` at the next position, size(). REQUIRES: no entry for
  // `core` yet. Throws std::bad_alloc, leaving the index as it was, when
  // memory runs out; the only call that allocates.
  void add(const TVarCore* core);

  // The position of `core`, or kAbsent.
  std::size_t find(const TVarCore* core);

  // Forgets every entry.
  void clear() {
    if (!keys_.empty()) forgetAll();
  }

 private:
  // A slot is taken only when its generation is the table's current one,
  // which is how clear() empties every slot at once.
  struct Slot {
    const TVarCore* core = nullptr;
    std::size_t position = 0;
    std::uint64_t generation = 0;
  };

  bool mayHold(const TVarCore* core) const;
  void mark(const TVarCore* core);
  void growFilter(std::size_t count);
  void catchUp();
  void hash(const TVarCore* core, std::size_t position);
  void forgetAll();

  std::vector<const TVarCore*> keys_;  // by position
  std::vector<std::uint64_t> filter_;  // a power of two of words
  int filterShift_ = 64;               // 64 - log2(bits in the filter)
  std::vector<Slot> slots_;  // a power of two of them; capacity made by add()
  int slotShift_ = 64;       // 64 - log2(slots)
  std::size_t hashed_ = 0;   // keys_[0, hashed_) are in the table
  std::uint64_t generation_ = 1;
};

}  // namespace stm::internal

#endif  // STM_INTERNAL_WRITE_INDEX_H_

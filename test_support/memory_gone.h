// MemoryGone: while one exists, every allocation through operator new, on
// any thread, fails with std::bad_alloc, as when the process has run out
// of memory. For proving that a piece of code allocates nothing.
//
// Only in a test executable that links test_support/memory_gone.cc, which
// replaces the global operator new and delete (by malloc and free). Memory
// taken by malloc() directly is not affected. ThreadSanitizer brings its own
// operator new, which cannot be replaced: there kMemoryCanGo is false and
// a MemoryGone changes nothing.
//
// Threads: the effect is process-wide, so nothing else in the test may
// allocate while one exists; objects do not nest.
#ifndef TEST_SUPPORT_MEMORY_GONE_H_
#define TEST_SUPPORT_MEMORY_GONE_H_

#include "test_support/sanitizers.h"

namespace test_support {

inline constexpr bool kMemoryCanGo = !kThreadSanitizer;

class MemoryGone {
 public:
  MemoryGone();
  ~MemoryGone();
  MemoryGone(const MemoryGone&) = delete;
  MemoryGone& operator=(const MemoryGone&) = delete;
};

}  // namespace test_support

#endif  // TEST_SUPPORT_MEMORY_GONE_H_
